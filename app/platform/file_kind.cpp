/*
 * Answers each question about a path with a fresh status call, keeping nothing between calls.
 */
#include "app/platform/file_kind.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform {

bool is_regular_file(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString not_regular_cause(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return QStringLiteral("is a folder");
    // Also reached when the path has become a regular file since is_regular_file refused it, as
    // the status is read anew.
    return QStringLiteral("not a regular file");
}

bool exists_or_link(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace platform
