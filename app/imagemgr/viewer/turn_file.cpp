/*
 * Rotates a picture file by a list of turns. The turned bytes are made in full in memory and
 * checked before the write step, so an earlier failure returns without reaching it. The resolved
 * path is the one read, stamped and written, while error messages carry the listed one.
 */
#include "app/imagemgr/viewer/turn_file.h"

#include "app/platform/file_names.h"
#include "app/platform/file_kind.h"
#include "image/over_file.h"

#include <QFileInfo>

#include <exception>

namespace imagemgr {

namespace {

platform::Error turn_failed(const QString& path, const QString& sentence) {
    return platform::Error::worded(path + QStringLiteral("\n\n") + sentence, path, sentence);
}

// Turns "<path>: cause" into "cause", since turn_failed already puts the listed path above the
// sentence; text that does not begin with the path passes unchanged.
QString without_path(const QString& text, const QString& path) {
    return text.startsWith(path + QStringLiteral(": ")) ? text.mid(path.size() + 2) : text;
}

}  // namespace

// The single-turn form has no earlier stamp to offer, so the longer form takes its own; the stamp
// that one returns is dropped here.
platform::Status turn_file(const QString& path, image_io::Turn turn, Backup backup) {
    const auto turned = turn_file(path, std::vector<image_io::Turn>{turn}, backup, std::nullopt);
    if (!turned) return turned.error();
    return {};
}

platform::Result<std::optional<platform::FileStamp>> turn_file(const QString& listed,
                                                               const std::vector<image_io::Turn>& steps,
                                                               Backup backup,
                                                               std::optional<platform::FileStamp> read_at) {
    // Through a link the picture it leads to is turned, its backup and change
    // check taken on it; the link stays a link. Messages name what was listed.
    const QString path = platform::canonical_or_clean(listed);
    const auto failed = [&](const QString& sentence) { return turn_failed(listed, sentence); };
    if (!platform::is_regular_file(path))
        return failed(QFileInfo::exists(path) ? platform::not_regular_cause(path)
                                              : QStringLiteral("It no longer exists."));
    // Taken before the file is read: a picture saved anew while it is turned is kept.
    if (!read_at) read_at = platform::file_stamp(path);
    // Tells a refused turn from a picture that cannot be read, which get different messages below.
    bool refused = false;
    platform::Result<QByteArray> bytes = QByteArray();
    try {
        bytes = image_io::try_turned_file(path, steps, &refused);
    } catch (const std::exception& e) {
        return failed(QStringLiteral("It was not rotated: ") + QString::fromUtf8(e.what()));
    }
    if (!bytes) {
        if (refused) return failed(QStringLiteral("It was not rotated: ") + bytes.error().cause() + QLatin1Char('.'));
        return failed(QStringLiteral("It cannot be read as a picture (") + bytes.error().cause() +
                      QStringLiteral("), so it was not rotated."));
    }
    // Stop here, or the picture would be replaced by an empty file.
    if (bytes.value().isEmpty()) return failed(QStringLiteral("It was not rotated: the encoder wrote nothing."));
    // Runs between encoding and writing, so a test can change the file in just the gap the stamp
    // check covers.
    if (const auto& hook = testing::after_encode_hook()) hook(path);
    image_io::Rewrite how;
    how.backup = backup;
    how.shown = listed;
    // The lambda holds references to locals, so `how` must not outlive this call. A stamp passed
    // in by the caller makes the check reach back to when that was taken.
    how.unchanged = [&] { return image_io::unchanged_since(path, read_at); };
    const auto written = image_io::rewrite_in_place(path, bytes.value(), how);
    if (!written) return failed(QStringLiteral("It was not rotated: ") + without_path(written.error().text(), path));
    return written;
}

namespace testing {
// Returned by reference so that a test can assign it; it starts empty, and turn_file then skips
// it.
std::function<void(const QString&)>& after_encode_hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
}  // namespace testing

}  // namespace imagemgr
