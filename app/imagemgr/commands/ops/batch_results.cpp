/*
 * Common steps for running an operation over many image files and summing up the outcome.
 * guard_item runs the work on one file and turns what goes wrong into an ItemResult;
 * OutputFolders, SourceSet and give_free_names settle where output may go; gather then counts the
 * results and lists the errors. guard_item and gather work as a pair: the first marks errors whose
 * cause came from a shared buffer, and the second reads those files again to find a cause that
 * belongs to them.
 */
#include "app/imagemgr/commands/ops/batch_results.h"

#include "app/platform/error.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "image/image_io.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace imagemgr::ops {

namespace {

const QString kFolderGone = QStringLiteral("the folder was moved or renamed");

}  // namespace

void guard_item(ItemResult& result, const QString& path, const std::function<void()>& work) {
    // Taken before the work starts, so that it can be compared after a failure. If either stamp is
    // missing, the file does not count as changed and the error keeps its own cause.
    const std::optional<platform::FileStamp> before = platform::file_stamp(path);
    // A source read while another program saved it fails part-way, and the
    // encoder words that as its own failure.
    const auto changed_meanwhile = [&] {
        const std::optional<platform::FileStamp> now = platform::file_stamp(path);
        return before && now && *now != *before;
    };
    try {
        bool from_shared_buffer = false;
        const platform::Status done = image_io::attempt(path, work, &from_shared_buffer);
        if (done) {
            result.ok = true;
            return;
        }
        if (from_shared_buffer && changed_meanwhile()) {
            result.error = platform::Error(path, QStringLiteral("the file was changed on disk while it was read"));
            return;
        }
        result.error = done.error();
        // Tells gather that this cause may belong to another file.
        result.cause_from_shared_buffer = from_shared_buffer;
    } catch (const std::exception& e) {
        result.error = platform::Error(path, QString::fromLocal8Bit(e.what()));
    }
}

platform::Status OutputFolders::make(const QString& folder) {
    // Held for the whole call, so when two threads want the same folder, one makes it and the
    // other finds it in _made.
    const QMutexLocker lock(&_mutex);
    if (const auto it = _made.constFind(folder); it != _made.constEnd()) {
        // The name alone is not enough: a folder that was removed and replaced by another of the
        // same name has a different identity and is refused, so a batch's output is not split
        // between two folders.
        if (platform::file_identity(folder) == *it && QFileInfo(folder).isDir()) return {};
        return platform::Error(folder, kFolderGone);
    }
    // Only the last level: a batch never makes the source's folder again.
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo(parent).isDir()) return platform::Error(folder, kFolderGone);
    if (const platform::Status made = platform::make_dirs(folder); !made) return made;
    const std::optional<platform::FileIdentity> id = platform::file_identity(folder);
    if (!id) return platform::Error(folder, kFolderGone);
    // Only a success is recorded; after a failure the next item tries again from the start.
    _made.insert(folder, *id);
    return {};
}

// True means the item is refused and its error is set, so the caller should go no further with it.
bool refuse_non_regular(ItemResult& result, const QString& path) {
    if (platform::is_regular_file(path)) return false;
    result.error = platform::Error(path, platform::not_regular_cause(path));
    return true;
}

SourceSet::SourceSet(const QStringList& paths) {
    // Sources and destinations go through the same two calls before they are compared, so two
    // spellings that lead to one key count as one file.
    for (const QString& p : paths) _keys.insert(platform::path_key(platform::canonical_or_clean(p)));
}

void SourceSet::refuse_overwrite(const QString& dst) const {
    if (_keys.contains(platform::path_key(platform::canonical_or_clean(dst))))
        throw image_io::Error(dst, QStringLiteral("the output would replace a source image"));
}

// `outputs` runs parallel to `sources` and is changed in place; an empty output is skipped. If
// three different sources all want x.jpg, they get "x.jpg", "x (2).jpg" and "x (3).jpg". A source
// listed twice gets the same output both times. `taken` is a copy, so the caller's set does not
// grow, and the disk is consulted for numbered names only.
void give_free_names(const QStringList& sources, std::vector<QString>& outputs, QSet<QString> taken,
                     bool free_on_disk) {
    QHash<QString, QString> output_of_source;
    for (size_t i = 0; i < outputs.size(); ++i) {
        QString& out = outputs[i];
        if (out.isEmpty()) continue;
        const QString source = platform::path_key(platform::canonical_or_clean(sources[qsizetype(i)]));
        if (const auto it = output_of_source.constFind(source); it != output_of_source.constEnd()) {
            out = *it;
            continue;
        }
        if (taken.contains(platform::path_key(out))) {
            const QFileInfo info(out);
            const QString stem = platform::file_stem(info.fileName());
            const QString suffix = platform::file_suffix(info.fileName());
            for (int n = 2;; ++n) {
                const QString candidate = info.dir().filePath(stem + QStringLiteral(" (%1)").arg(n) + suffix);
                if (taken.contains(platform::path_key(candidate))) continue;
                // exists() follows links and is false for a broken one, so links are tested
                // separately.
                if (free_on_disk && (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())) continue;
                out = candidate;
                break;
            }
        }
        taken.insert(platform::path_key(out));
        output_of_source.insert(source, out);
    }
}

// The vectors run parallel to `paths`; a null `started` means that each item ran. Of five items
// with one failed and one not started, the outcome is ok 3, fail 1, cancelled 1. A failure without
// an error is counted but adds no line to the list.
BatchOutcome gather(const QStringList& paths, const std::vector<ItemResult>& results, bool list_folder_on_failure,
                    const std::vector<char>* started) {
    BatchOutcome out;
    QSet<QString> folders;
    for (size_t i = 0; i < results.size(); ++i) {
        // A copy, since its error may be replaced below while `results` stays as it was.
        ItemResult r = results[i];
        if (!r.ok && r.error && r.cause_from_shared_buffer && !(started && !(*started)[i])) {
            // Other files' failures may have filled the shared buffer while
            // this one failed: the file read again on its own names its cause.
            // A file that reads well failed in the encoder or the write, and
            // keeps the cause it had.
            if (const platform::Result<image_io::Image> decoded = image_io::try_open(paths[qsizetype(i)]); !decoded)
                r.error = decoded.error();
        }
        if (started && !(*started)[i]) {
            // Not started is neither success nor failure, so the item adds no folder and no error.
            ++out.cancelled;
            continue;
        }
        (r.ok ? out.ok : out.fail) += 1;
        if (!r.folder.isEmpty() && (r.ok || list_folder_on_failure)) folders.insert(r.folder);
        // Listed under the item's source, whatever file the failure concerned.
        if (!r.ok && r.error)
            out.errors.append(platform::Error::worded(r.error->text(), paths[qsizetype(i)], r.error->cause()));
    }
    // A QSet has no fixed order; sorting makes the list the same from run to run.
    out.output_folders = QStringList(folders.begin(), folders.end());
    std::sort(out.output_folders.begin(), out.output_folders.end());
    return out;
}

}  // namespace imagemgr::ops
