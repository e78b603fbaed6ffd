#pragma once
// One-time backups of a picture's first state, kept in a folder beside it
// before the picture is rewritten in place (the viewer's save, the in-place
// batch commands).
//
// A backup is created exclusively (never over anything, never through a
// symbolic link) with the file's exact bytes and modification time. Beside
// each backup lies its record: the stamp and the content hash of the file as
// this program last wrote it (or as it was when backed up). A file that no
// longer matches its record is another picture under the old name (a shoot
// copied over, a file saved by another program): it gets a fresh backup, and
// the older one is kept under a numbered name ("IMG_1.older-1.JPG"), never
// removed. A crash at any step leaves either a matching record or one that
// does not match, and a mismatch only ever costs an extra backup.
//
// Errors come back as text naming the file and the cause.
#include "app/platform/error.h"
#include "app/platform/file_identity.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The folder beside a picture that keeps its first state before it is
// rewritten in place: the viewer's save, Revert and Rotate, the in-place
// resize, the visual editor's save over the photo it opened.
inline const QString ORIGINALS_DIRNAME = QStringLiteral(".morel_originals");

// Where the backup of `file` lies: "<its folder>/<folder_name>/<its name>".
QString backup_path(const QString& file, const QString& folder_name);

// The record kept beside the backup at `backup`.
QString backup_record_path(const QString& backup);

// Makes sure `folder_name` beside `file` (created with its parents; a link
// there is refused) holds the backup that belongs to `file` as it is now:
// kept when its record matches, else a fresh copy (the older one renamed to
// its numbered name first). Returns the backup's path, or the failure;
// anything but a regular file at the backup's place is refused and left as
// it is.
Result<QString> backup_once_into(const QString& file, const QString& folder_name);

// After this program wrote `bytes` over `file` (its backup made before):
// records the file's new stamp and hash beside its backup, so the backup
// stays its first state (nothing to record when it has none). Returns the
// file's stamp as it holds exactly `bytes`; none, and no record, when another
// program saved it right after. A record that cannot be written only costs a
// fresh backup at the next rewrite, so nothing is lost.
std::optional<FileStamp> note_rewritten(const QString& file, const QString& folder_name, const QByteArray& bytes);

// The backup that belongs to `file` as it is now (a regular file, neither it
// nor its folder a link, its record matching the file); empty when none.
QString matching_backup(const QString& file, const QString& folder_name);

}  // namespace platform
