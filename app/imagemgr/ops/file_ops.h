#pragma once
// One-time backups of an image's first state in a folder beside it, and their
// restore. A backup is created exclusively (never over anything, never through
// a symbolic link) with the image's exact bytes and modification time, and is
// never refreshed. Errors come back as text naming the file and the cause.
#include <QString>

namespace imagemgr::ops {

inline const QString MOREL_ORIGINALS_VISIBLE_DIRNAME = QStringLiteral("morel_originals");

// Copies `src` to `dst` (bytes and modification time) unless something already
// lies at `dst`. True when the copy is there afterwards, made now or before.
bool copy_once(const QString& src, const QString& dst, QString* error = nullptr);

// The backup rule for one image: folder `folder_name` beside `src` (created with
// its parents; a link there is refused), then copy_once under src's own name.
// Returns the backup's path, or an empty text on failure.
QString backup_once_into(const QString& src, const QString& folder_name, QString* error = nullptr);

// Backup of `image_path` into "morel_originals" beside it. The folder is made
// first, even when the copy then fails. Empty result on failure.
QString ensure_original_backup(const QString& image_path, QString* error = nullptr);

// Copies the backup back over the image (bytes and modification time, in one
// replacing rename). False with an empty `error` when there is no backup;
// false with the cause when the copy fails. Never creates a folder.
bool restore_original_backup(const QString& image_path, QString* error = nullptr);

}  // namespace imagemgr::ops
