#include "app/imagemgr/ops/file_ops.h"

#include "app/platform/file_kind.h"
#include "app/platform/safe_files.h"
#include "tools/image_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace imagemgr::ops {

namespace {

void set_error(QString* error, const QString& text) {
    if (error) *error = text;
}

QString quoted(const QString& path) { return QStringLiteral("'") + path + QLatin1Char('\''); }

// Whether what lies at `dst` is a backup: a regular file, not a link (whose
// target could be anything, or nothing).
bool is_backup_at(const QString& dst, QString* error) {
    const QFileInfo info(dst);
    if (info.isSymLink()) {
        set_error(error, QStringLiteral("backup is a symbolic link: ") + quoted(dst));
        return false;
    }
    if (!info.isFile()) {
        set_error(error, QStringLiteral("backup is not a regular file: ") + quoted(dst));
        return false;
    }
    return true;
}

}  // namespace

bool copy_once(const QString& src, const QString& dst, QString* error) {
    if (platform::exists_or_link(dst)) return is_backup_at(dst, error);
    // Whole or not at all, never over anything (a link at `dst` included),
    // with the source's bytes, permissions and modification time.
    if (platform::copy_file(src, dst, platform::CommitMode::NoReplace, error)) return true;
    QString meanwhile;
    // Made meanwhile by someone else; otherwise the copy's own cause stands.
    return platform::exists_or_link(dst) && is_backup_at(dst, &meanwhile);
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

void back_up_before_rewrite(const QString& src, const QString& folder_name) {
    QString error;
    if (!backup_once_into(src, folder_name, &error).isEmpty()) return;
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
