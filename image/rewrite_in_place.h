#pragma once
// The one rewrite of a picture in place: the change check, the one-time
// backup of the file's first state, the durable write and its record beside
// the backup, under the rewrite lock. Every window and command that writes a
// picture back over its own file goes through it (the viewer's save, Revert
// and Rotate, the in-place batch commands, the visual editor's save over the
// photo it opened). Failures come back as results, never exceptions. Safe to
// call from several threads at once; light enough for any header.
#include "app/platform/backups.h"
#include "app/platform/error.h"
#include "app/platform/file_identity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace image_io {

// How a rewrite in place keeps the file's first state: Once refuses the
// write when the backup cannot be made; Tried writes anyway, with the
// failure on standard error (the viewer has asked about the backup before);
// Skipped makes none (a revert, which writes the backup itself back; a save
// the user asked for without one; a file not there).
enum class Backup { Once, Tried, Skipped };

struct Rewrite {
    // The folder beside the file that keeps its first state.
    QString backup_folder = platform::ORIGINALS_DIRNAME;
    Backup backup = Backup::Once;
    // Whether the file is still the picture that was read: asked under the
    // lock before the backup and again before the write; its Error refuses
    // the rewrite. None: not asked.
    std::function<platform::Status()> unchanged;
    // The name a Tried backup's failure line gives the file (the path as the
    // user chose it); the path written when empty.
    QString shown;
    // The Error a failed Once backup refuses the write with, made from the
    // backup's own; unset: "<path>: could not back up: <its text>".
    std::function<platform::Error(const platform::Error&)> backup_refused;
};

// The change check of a file read at `before` (its stamp then; none: no
// check): when it was saved anew meanwhile (by another program, or another
// run), "<path>: the file was changed on disk while it was processed; it was
// left as it is", so the newer picture is kept.
platform::Status unchanged_since(const QString& path, const std::optional<platform::FileStamp>& before);

// Writes `bytes` over the file at `path` (links resolved by the caller), in
// place. Encode first: a picture that cannot be encoded leaves its file
// alone, backup included. Under platform::RewriteLock, from the first check
// to the record (another rewrite of the file, another process's or another
// window's, waits, and then finds it changed): `how.unchanged`, the backup
// as `how.backup` says into `how.backup_folder` (platform::backup_once_into),
// `how.unchanged` again, the durable commit (a few at once in the process, as
// commit's), and the record beside the backup (platform::note_rewritten), so
// the backup stays the file's first state. On failure the file is as it was
// and the error names the file and the cause (a failed write: the platform's
// whole text). On success the file's stamp as written, none when it could
// not be taken (another program saved it right after).
platform::Result<std::optional<platform::FileStamp>> rewrite_in_place(const QString& path, const QByteArray& bytes,
                                                                      const Rewrite& how = {});

}  // namespace image_io
