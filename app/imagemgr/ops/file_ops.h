#pragma once
// One-time backups of an image's first state in a folder beside it, kept
// before an image is rewritten in place. A backup is created exclusively
// (never over anything, never through a symbolic link) with the image's exact
// bytes and modification time, and is never refreshed. Errors come back as
// text naming the file and the cause.
#include "app/platform/file_identity.h"

#include <QString>

#include <optional>

namespace imagemgr::ops {

// Copies `src` to `dst` (bytes and modification time) unless a regular file
// already lies at `dst`. True when the copy is there afterwards, made now or
// before; a link or anything else at `dst` is an error.
bool copy_once(const QString& src, const QString& dst, QString* error = nullptr);

// The backup rule for one image: folder `folder_name` beside `src` (created with
// its parents; a link there is refused), then copy_once under src's own name.
// Returns the backup's path, or an empty text on failure.
QString backup_once_into(const QString& src, const QString& folder_name, QString* error = nullptr);

// The one rule before an image is rewritten in place: backup_once_into, and
// when that fails an image_io::Error "<src>: could not back up: <cause>", so
// the image is left untouched and counted as failed.
void back_up_before_rewrite(const QString& src, const QString& folder_name);

// The last check before an image read at `before` (its stamp then) is
// written back over itself: when the file was saved anew meanwhile (by
// another program, or another run), an image_io::Error "<path>: the file was
// changed on disk while it was processed; it was left as it is", so the
// newer picture is kept.
void refuse_if_changed(const QString& path, const std::optional<platform::FileStamp>& before);

}  // namespace imagemgr::ops
