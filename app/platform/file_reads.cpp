/*
 * Thin wrappers over open, read and close that work on a raw descriptor, which the caller owns and
 * must hand to close_file when done.
 */
#include "app/platform/file_reads.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

int open_for_reading(const QString& path) { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); }

long long read_some(int fd, void* buffer, std::size_t bytes) {
    ssize_t got;
    do {
        got = ::read(fd, buffer, bytes);
    } while (got < 0 && errno == EINTR);
    return got;
}

void close_file(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace platform
