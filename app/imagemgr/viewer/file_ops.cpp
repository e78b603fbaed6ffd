#include "app/imagemgr/viewer/file_ops.h"

#include "app/platform/backups.h"
#include "image/image_io.h"

namespace imagemgr::ops {

void back_up_before_rewrite(const QString& src, const QString& folder_name) {
    QString error;
    if (!platform::backup_once_into(src, folder_name, &error).isEmpty()) return;
    const QString cause = QStringLiteral("could not back up: ") + error;
    throw image_io::Error(src + QStringLiteral(": ") + cause, cause);
}

void refuse_if_changed(const QString& path, const std::optional<platform::FileStamp>& before) {
    const std::optional<platform::FileStamp> now = platform::file_stamp(path);
    if (!before || !now || *now == *before) return;
    const QString cause = QStringLiteral("the file was changed on disk while it was processed; it was left as it is");
    throw image_io::Error(path + QStringLiteral(": ") + cause, cause);
}

}  // namespace imagemgr::ops
