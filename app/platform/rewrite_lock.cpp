#include "app/platform/rewrite_lock.h"

#include "app/platform/safe_files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The locked descriptor of the file now at `path`, or -1.
int lock_file_at(const QByteArray& path) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return -1;
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return -1;
        }
        int rc = 0;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(fd);
            return -1;
        }
        // Replaced while we waited: the file at `path` is another one now.
        struct stat now {};
        if (::stat(path.constData(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

RewriteLock::RewriteLock(const QString& path) : _path(path) {
    const int fd = lock_file_at(QFile::encodeName(path));
    if (fd >= 0) _fds.push_back(fd);
}

RewriteLock::~RewriteLock() {
    for (const int fd : _fds) ::close(fd);
}

Status RewriteLock::commit(const QByteArray& bytes) {
    PendingFile file(_path);
    if (!file.is_open() || !file.write(bytes)) return file.failure();
    // The temporary is locked by its writer from its creation; a second
    // descriptor of it keeps that lock once the file is in place.
    const int kept = ::dup(file.handle());
    const Status placed = file.commit(CommitMode::Replace);
    if (kept >= 0) {
        if (placed) _fds.push_back(kept);
        else ::close(kept);
    }
    return placed;
}

}  // namespace platform
