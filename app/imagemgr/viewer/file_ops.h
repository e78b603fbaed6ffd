#pragma once
// The batch commands' rules before an image is rewritten in place: its
// one-time backup (platform::backup_once_into) and the changed-on-disk check.
#include "app/platform/file_identity.h"

#include <QString>

#include <optional>

namespace imagemgr::ops {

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
