#include "app/platform/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform {

namespace {

void set_error(QString* error, const QString& text) {
    if (error) *error = text;
}

QString os_error_for(int err, const QString& path) {
    return QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(": '") + path + QLatin1Char('\'');
}

bool write_all(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

}  // namespace

QString last_os_error() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool make_dirs(const QString& path, QString* error) {
    QFileInfo info(path);
    if (info.isDir()) return true;
    if (QDir().mkpath(path)) return true;
    // Find the reason: usually a plain file standing where a folder should be.
    QString probe = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe) break;
        probe = parent;
    }
    if (QFileInfo(probe).exists() && !QFileInfo(probe).isDir()) {
        set_error(error, os_error_for(EEXIST, probe) + QStringLiteral(" is not a folder"));
    } else {
        set_error(error, os_error_for(EACCES, path));
    }
    return false;
}

bool write_file_atomic(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        set_error(error, file.errorString() + QStringLiteral(": '") + path + QLatin1Char('\''));
        return false;
    }
    if (file.write(data) != data.size()) {
        set_error(error, file.errorString() + QStringLiteral(": '") + path + QLatin1Char('\''));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        set_error(error, file.errorString() + QStringLiteral(": '") + path + QLatin1Char('\''));
        return false;
    }
    return true;
}

bool commit_file(const QString& path, const QByteArray& data, CommitMode mode, QString* error) {
    if (mode == CommitMode::Replace) return write_file_atomic(path, data, error);
    const QFileInfo target(path);
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX.tmp"));
    if (!tmp.open()) {
        set_error(error, tmp.errorString() + QStringLiteral(": '") + path + QLatin1Char('\''));
        return false;
    }
    if (!write_all(tmp.handle(), data) || ::fsync(tmp.handle()) != 0) {
        set_error(error, os_error_for(errno, path));
        return false;
    }
    tmp.close();
    if (!rename_no_replace(tmp.fileName(), path, error)) return false;
    tmp.setAutoRemove(false);
    return true;
}

bool write_file_via_temp(const QString& path, const QString& tmp_path, const QByteArray& data,
                         QString* error) {
    const QByteArray tmp = QFile::encodeName(tmp_path);
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        set_error(error, os_error_for(errno, tmp_path));
        return false;
    }
    if (!write_all(fd, data) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        set_error(error, os_error_for(err, tmp_path));
        return false;
    }
    if (::close(fd) != 0) {
        set_error(error, os_error_for(errno, tmp_path));
        return false;
    }
    QString cause;
    if (rename_replace(tmp_path, path, &cause)) return true;
    set_error(error, cause + QStringLiteral(": '") + path + QLatin1Char('\''));
    return false;
}

bool rename_replace(const QString& from, const QString& to, QString* cause) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    set_error(cause, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool rename_no_replace(const QString& from, const QString& to, QString* error) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::syscall(SYS_renameat2, AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) {
        set_error(error, os_error_for(err, err == EEXIST ? to : from));
        return false;
    }
    // File systems without renameat2 support: link then unlink never replaces,
    // since link fails when the target exists.
    if (::link(src.constData(), dst.constData()) != 0) {
        set_error(error, os_error_for(errno, errno == EEXIST ? to : from));
        return false;
    }
    if (::unlink(src.constData()) != 0) {
        const int unlink_err = errno;
        ::unlink(dst.constData());
        set_error(error, os_error_for(unlink_err, from));
        return false;
    }
    return true;
}

}  // namespace platform
