#pragma once
// The batch commands' one-time backup of a file they write beside the one
// they read (resize and compress's PNG turned JPEG); a rewrite of a picture
// over itself goes through image_io::rewrite_in_place instead.
#include <QString>

namespace imagemgr {

// The one rule before an image is rewritten in place: backup_once_into, and
// when that fails an image_io::Error "<src>: could not back up: <cause>", so
// the image is left untouched and counted as failed.
void back_up_before_rewrite(const QString& src, const QString& folder_name);

}  // namespace imagemgr
