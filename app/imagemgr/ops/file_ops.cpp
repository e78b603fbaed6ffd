#include "app/imagemgr/ops/file_ops.h"

#include "app/platform/file_kind.h"
#include "app/platform/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace imagemgr::ops {

namespace {

void set_error(QString* error, const QString& text) {
    if (error) *error = text;
}

QString quoted(const QString& path) { return QStringLiteral("'") + path + QLatin1Char('\''); }

}  // namespace

bool copy_once(const QString& src, const QString& dst, QString* error) {
    if (platform::exists_or_link(dst)) return true;
    // Whole or not at all, never over anything (a link at `dst` included),
    // with the source's bytes, permissions and modification time.
    if (platform::copy_file(src, dst, platform::CommitMode::NoReplace, error)) return true;
    return platform::exists_or_link(dst);  // made meanwhile by someone else
}

QString backup_once_into(const QString& src, const QString& folder_name, QString* error) {
    const QFileInfo info(src);
    const QString folder = info.dir().filePath(folder_name);
    if (QFileInfo(folder).isSymLink()) {
        set_error(error, QStringLiteral("backup folder is a symbolic link: ") + quoted(folder));
        return {};
    }
    if (!platform::make_dirs(folder, error)) return {};
    const QString backup = QDir(folder).filePath(info.fileName());
    if (!copy_once(src, backup, error)) return {};
    return backup;
}

QString ensure_original_backup(const QString& image_path, QString* error) {
    return backup_once_into(image_path, MOREL_ORIGINALS_VISIBLE_DIRNAME, error);
}

bool restore_original_backup(const QString& image_path, QString* error) {
    set_error(error, QString());
    const QFileInfo info(image_path);
    const QString backup = info.dir().filePath(MOREL_ORIGINALS_VISIBLE_DIRNAME + QLatin1Char('/') + info.fileName());
    if (!platform::exists_or_link(backup)) return false;
    return platform::copy_file(backup, image_path, platform::CommitMode::Replace, error);
}

}  // namespace imagemgr::ops
