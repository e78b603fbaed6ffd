/*
 * Reads modification times with lstat and, for a folder, takes the maximum over a recursive walk,
 * where an unreadable entry's -1 loses to any later time.
 */
#include "app/platform/file_times.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace platform {

qint64 modified_secs_no_follow(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<qint64>(st.st_mtim.tv_sec);
}

qint64 newest_modified_secs(const QString& path) {
    qint64 newest = modified_secs_no_follow(path);
    struct stat st {};
    // A link to a folder is no folder to lstat, so it yields its own time.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return newest;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) newest = std::max(newest, modified_secs_no_follow(it.next()));
    return newest;
}

}  // namespace platform
