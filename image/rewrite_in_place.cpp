/*
 * Replaces a file's contents under one lock, in a fixed order: check, backup, check again, write,
 * record. An early return before the write leaves the picture's file untouched, and an Error
 * thrown by the commit is turned into a returned one.
 */
#include "image/rewrite_in_place.h"

#include "app/platform/console.h"
#include "app/platform/rewrite_lock.h"
#include "image/image_encode.h"

namespace image_io {

platform::Status unchanged_since(const QString& path, const std::optional<platform::FileStamp>& before) {
    const std::optional<platform::FileStamp> now = platform::file_stamp(path);
    // Without a stamp on either side there is nothing to compare, and the check passes.
    if (!before || !now || *now == *before) return {};
    return platform::Error(
        path, QStringLiteral("the file was changed on disk while it was processed; it was left as it is"));
}

platform::Result<std::optional<platform::FileStamp>> rewrite_in_place(const QString& path, const QByteArray& bytes,
                                                                      const Rewrite& how) {
    platform::RewriteLock lock(path);
    if (how.unchanged)
        if (const platform::Status same = how.unchanged(); !same) return same.error();
    if (how.backup != Backup::Skipped) {
        if (const platform::Result<QString> kept = platform::backup_once_into(path, how.backup_folder); !kept) {
            if (how.backup == Backup::Once) {
                if (how.backup_refused) return how.backup_refused(kept.error());
                return platform::Error(path, QStringLiteral("could not back up: ") + kept.error().text());
            }
            // Only Backup::Tried gets here: the failure is reported and the write goes on.
            platform::print_error_line(QStringLiteral("Could not back up '%1': %2")
                                           .arg(how.shown.isEmpty() ? path : how.shown, kept.error().text()));
        }
    }
    // Asked again because the file may have changed while the backup was being made.
    if (how.unchanged)
        if (const platform::Status same = how.unchanged(); !same) return same.error();
    try {
        commit(lock, bytes);
    } catch (const Error& e) {
        return e.error();
    }
    // Reached only after a successful commit, so the record never describes bytes that were not
    // written.
    return platform::note_rewritten(path, how.backup_folder, bytes);
}

}  // namespace image_io
