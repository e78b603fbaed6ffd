/*
 * Turns a failed platform backup result into an image_io::Error that names the source, so a
 * caller's rewrite stops by exception.
 */
#include "app/imagemgr/viewer/file_ops.h"

#include "app/platform/backups.h"
#include "image/image_io.h"

namespace imagemgr {

void back_up_before_rewrite(const QString& src, const QString& folder_name) {
    const platform::Result<QString> backup = platform::backup_once_into(src, folder_name);
    if (backup) return;
    throw image_io::Error(src, QStringLiteral("could not back up: ") + backup.error().text());
}

}  // namespace imagemgr
