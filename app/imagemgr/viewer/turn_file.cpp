#include "app/imagemgr/viewer/turn_file.h"

#include "app/imagemgr/viewer/file_ops.h"
#include "app/platform/backups.h"
#include "app/platform/console.h"
#include "app/platform/file_names.h"
#include "app/platform/file_identity.h"
#include "app/platform/file_kind.h"
#include "app/platform/rewrite_lock.h"
#include "app/platform/safe_files.h"
#include "image/image_io.h"
#include "image/image_turn.h"

#include <QFileInfo>

#include <exception>

namespace imagemgr::actions {

namespace {

const QString kOriginalsDir = QStringLiteral(".morel_originals");

platform::Error turn_failed(const QString& path, const QString& sentence) {
    return platform::Error::worded(path + QStringLiteral("\n\n") + sentence, path, sentence);
}

QString without_path(const QString& text, const QString& path) {
    return text.startsWith(path + QStringLiteral(": ")) ? text.mid(path.size() + 2) : text;
}

}  // namespace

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
    const auto failed = [&](const QString&, const QString& sentence) { return turn_failed(listed, sentence); };
    if (!platform::is_regular_file(path))
        return failed(path, QFileInfo::exists(path) ? platform::not_regular_cause(path)
                                                    : QStringLiteral("It no longer exists."));
    // Taken before the file is read: a picture saved anew while it is turned is kept.
    if (!read_at) read_at = platform::file_stamp(path);
    QByteArray bytes;
    try {
        bytes = image_io::turned_file(path, steps);
    } catch (const image_io::TurnRefused& e) {
        return failed(path, QStringLiteral("It was not rotated: ") + e.cause() + QLatin1Char('.'));
    } catch (const image_io::Error& e) {
        return failed(path, QStringLiteral("It cannot be read as a picture (") + e.cause() +
                                QStringLiteral("), so it was not rotated."));
    } catch (const std::exception& e) {
        return failed(path, QStringLiteral("It was not rotated: ") + QString::fromUtf8(e.what()));
    }
    if (bytes.isEmpty()) return failed(path, QStringLiteral("It was not rotated: the encoder wrote nothing."));
    if (const auto& hook = testing::after_encode_hook()) hook(path);
    // From the check to the record, another rewrite of this file (another
    // process's, another window's) waits, and then finds it changed.
    platform::RewriteLock lock(path);
    try {
        ops::refuse_if_changed(path, read_at);
        if (backup == Backup::Once) ops::back_up_before_rewrite(path, kOriginalsDir);
        if (backup == Backup::Tried)
            if (const platform::Result<QString> kept = platform::backup_once_into(path, kOriginalsDir); !kept)
                platform::print_error_line(QStringLiteral("Could not back up '%1': %2").arg(listed, kept.error().text()));
        ops::refuse_if_changed(path, read_at);
    } catch (const image_io::Error& e) {
        return failed(path, QStringLiteral("It was not rotated: ") + without_path(e.text(), path));
    }
    if (const platform::Status written = lock.commit(bytes); !written)
        return failed(path, QStringLiteral("It was not rotated: ") + without_path(written.text(), path));
    // Beside the backup: this program wrote the file, so its first state stays the one kept.
    return platform::note_rewritten(path, kOriginalsDir, bytes);
}

namespace testing {
std::function<void(const QString&)>& after_encode_hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
}  // namespace testing

}  // namespace imagemgr::actions
