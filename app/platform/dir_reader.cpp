#include "app/platform/dir_reader.h"

#include "app/platform/file_names.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The system's wording: "<cause>: '<path>'".
Error error_of(int err, const QByteArray& path) {
    const QString cause = QString::fromLocal8Bit(std::strerror(err));
    return Error::worded(cause + QStringLiteral(": '") + escaped_file_name(path) + QLatin1Char('\''),
                         QFile::decodeName(path), cause);
}

FsStatus kind_of(int err) {
    if (err == EACCES || err == EPERM) return FsStatus::PermissionDenied;
    if (err == ENOENT || err == ENOTDIR) return FsStatus::Missing;
    return FsStatus::Failed;
}

// A failure, as the result of any reader call; errno is read where it is made.
struct Fail {
    int err;
    const QByteArray& path;
    template <typename T>
    operator FsResult<T>() const {
        return FsResult<T>(kind_of(err), error_of(err, path));
    }
};

struct DirCloser {
    DIR* d;
    ~DirCloser() { closedir(d); }
};

}  // namespace

namespace {

// The folder listed last on this thread, kept open: a walk reads the entries
// of the folder it just listed, and a lookup relative to that open folder
// skips resolving the whole path again for every entry. Other folders are
// looked up by their whole path, so nothing is read through a handle older
// than the last listing.
class FolderHandle {
public:
    ~FolderHandle() { reset(); }
    int fd_for(const QByteArray& dir) const { return _fd >= 0 && dir == _dir ? _fd : -1; }
    int reopen(const QByteArray& dir) {
        reset();
        _fd = open(dir.isEmpty() ? "/" : dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (_fd >= 0) _dir = dir;
        return _fd;
    }

private:
    void reset() {
        if (_fd >= 0) close(_fd);
        _fd = -1;
        _dir.clear();
    }
    QByteArray _dir;
    int _fd = -1;
};

thread_local FolderHandle t_folder;

}  // namespace

FsResult<std::vector<DirListEntry>> DirReader::list(const QByteArray& dir) const {
    std::vector<DirListEntry> out;
    t_folder.reopen(dir);
    DIR* d = opendir(dir.constData());
    if (!d) return Fail{errno, dir};
    const DirCloser closer{d};
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            if (errno != 0) return Fail{errno, dir};
            break;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        DirListEntry entry;
        entry.name = QByteArray(n);
        if (e->d_type != DT_UNKNOWN) {
            entry.is_dir = e->d_type == DT_DIR;
        } else {
            // Some file systems leave the type out of the listing.
            struct stat st;
            if (fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                const int err = errno;
                QByteArray path = dir;
                if (!path.endsWith('/')) path += '/';
                path += entry.name;
                return Fail{err, path};
            }
            entry.is_dir = S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

namespace {

FsResult<EntryStat> stat_entry(const QByteArray& path, int flags) {
    struct statx sx;
    const qsizetype slash = path.lastIndexOf('/');
    int dir_fd = -1;
    if (slash >= 0 && slash + 1 < path.size()) dir_fd = t_folder.fd_for(path.left(slash));
    flags |= AT_STATX_SYNC_AS_STAT;
    // Fall back to the whole path when the folder cannot be opened (no read right, say).
    const int rc = dir_fd >= 0
                       ? statx(dir_fd, path.constData() + slash + 1, flags, STATX_BASIC_STATS | STATX_BTIME, &sx)
                       : statx(AT_FDCWD, path.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx);
    if (rc != 0) return Fail{errno, path};
    EntryStat out;
    out.size = static_cast<qint64>(sx.stx_size);
    out.modified = sx.stx_mtime.tv_sec;
    out.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    return out;
}

}  // namespace

FsResult<EntryStat> DirReader::stat(const QByteArray& path) const { return stat_entry(path, 0); }

FsResult<EntryStat> DirReader::lstat(const QByteArray& path) const {
    return stat_entry(path, AT_SYMLINK_NOFOLLOW);
}

const DirReader& system_dir_reader() {
    static const DirReader reader;
    return reader;
}

}  // namespace platform
