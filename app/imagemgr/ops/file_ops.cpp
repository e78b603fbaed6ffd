#include "app/imagemgr/ops/file_ops.h"

#include "app/platform/safe_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace imagemgr::ops {

namespace {

void set_error(QString* error, const QString& text) {
    if (error) *error = text;
}

QString quoted(const QString& path) { return QStringLiteral("'") + path + QLatin1Char('\''); }

bool something_at(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool read_whole(const QString& path, QByteArray* bytes, QDateTime* mtime, QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        set_error(error, in.errorString() + QStringLiteral(": ") + quoted(path));
        return false;
    }
    *bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        set_error(error, in.errorString() + QStringLiteral(": ") + quoted(path));
        return false;
    }
    *mtime = in.fileTime(QFileDevice::FileModificationTime);
    return true;
}

}  // namespace

bool copy_once(const QString& src, const QString& dst, QString* error) {
    if (something_at(dst)) return true;
    QByteArray bytes;
    QDateTime mtime;
    if (!read_whole(src, &bytes, &mtime, error)) return false;
    QFile out(dst);
    // NewOnly is O_EXCL: it neither replaces nor follows a link at `dst`.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (something_at(dst)) return true;  // made meanwhile by someone else
        set_error(error, out.errorString() + QStringLiteral(": ") + quoted(dst));
        return false;
    }
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    const bool timed = written && out.setFileTime(mtime, QFileDevice::FileModificationTime);
    const QString cause = out.errorString();
    out.close();
    if (!timed) {
        // A partial backup would pass for the first state later: never keep one.
        QFile::remove(dst);
        set_error(error, cause + QStringLiteral(": ") + quoted(dst));
        return false;
    }
    return true;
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
    if (!something_at(backup)) return false;
    QByteArray bytes;
    QDateTime mtime;
    if (!read_whole(backup, &bytes, &mtime, error)) return false;
    if (!platform::commit_file(image_path, bytes, platform::CommitMode::Replace, error)) return false;
    QFile restored(image_path);
    if (!restored.open(QIODevice::ReadWrite) || !restored.setFileTime(mtime, QFileDevice::FileModificationTime)) {
        set_error(error, restored.errorString() + QStringLiteral(": ") + quoted(image_path));
        return false;
    }
    return true;
}

}  // namespace imagemgr::ops

#include "app/platform/file_names.h"

namespace imagemgr::ops {

QString temp_sibling(const QString& path, const QString& tag) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    return info.dir().filePath(platform::file_stem(name) + tag + platform::file_suffix(name));
}

}  // namespace imagemgr::ops
