#include "app/platform/file_moves.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_fail_copies{false};
std::atomic<bool> g_skip_sync{false};

const char* kind_of(int err) {
    switch (err) {
    case EEXIST: return "FileExists";
    case ENOENT: return "FileNotFound";
    case EISDIR: return "IsADirectory";
    case ENOTDIR: return "NotADirectory";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case ENAMETOOLONG: return "NameTooLong";
    case EXDEV: return "CrossDevice";
    case ENOSPC: return "NoSpace";
    case EIO: return "IOError";
    case EBUSY: return "Busy";
    case EROFS: return "ReadOnlyFileSystem";
    default: return "OSError";
    }
}

bool fail(QString* error, int err) {
    if (error) *error = os_error_text(err);
    return false;
}

QByteArray name(const QString& path) { return QFile::encodeName(path); }

// The same hidden form as the platform's other temporaries, so stale ones are swept.
QString temp_beside(const QString& target) {
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".morel.tmp");
}

void sync_folder_of(const QString& path) {
    const int fd = ::open(name(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Kernel-side copy of `size` bytes; falls back where copy_file_range cannot.
int copy_bytes(int in, int out, off_t size) {
    off_t left = size;
    bool range_ok = true;
    while (left > 0) {
        ssize_t n = -1;
        if (range_ok) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                range_ok = false;
                continue;
            }
        } else {
            n = ::sendfile(out, in, nullptr, size_t(std::min<off_t>(left, off_t(1) << 30)));
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // the source shrank meanwhile
        left -= n;
    }
    return 0;
}

// Copies into a new temporary beside `to`; returns its path, or empty with `err`.
QString copy_to_temp(const QString& from, const QString& to, int& err) {
    const int in = ::open(name(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        err = errno;
        return {};
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        err = errno;
        ::close(in);
        return {};
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(in);
        err = EISDIR;
        return {};
    }
    const QString temp = temp_beside(to);
    const int out = ::open(name(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        err = errno;
        ::close(in);
        return {};
    }
    err = copy_bytes(in, out, st.st_size);
    struct stat done {};
    if (!err && ::fchmod(out, st.st_mode & 07777) != 0) err = errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!err && ::futimens(out, times) != 0) err = errno;
    if (!err && !g_skip_sync && ::fdatasync(out) != 0) err = errno;
    if (!err && (::fstat(out, &done) != 0 || done.st_size != st.st_size)) err = EIO;
    if (!err && g_fail_copies.load()) err = EIO;
    ::close(out);
    ::close(in);
    if (err) {
        ::unlink(name(temp).constData());
        return {};
    }
    return temp;
}

bool renameat2_noreplace(const QString& from, const QString& to, int& err) {
    if (::syscall(SYS_renameat2, AT_FDCWD, name(from).constData(), AT_FDCWD, name(to).constData(),
                  RENAME_NOREPLACE) == 0)
        return true;
    err = errno;
    if (err != EINVAL && err != ENOSYS) return false;
    // Without renameat2: link fails when the target exists, so nothing is replaced.
    if (::link(name(from).constData(), name(to).constData()) != 0) {
        err = errno;
        return false;
    }
    ::unlink(name(from).constData());
    return true;
}

}  // namespace

QString os_error_text(int err) {
    QString text = QString::fromLocal8Bit(std::strerror(err));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QString::fromLatin1(kind_of(err)) + QLatin1Char('(') + QString::number(err) + QStringLiteral(", '") +
           text + QStringLiteral("')");
}

bool remove_file(const QString& path, QString* error) {
    struct stat st {};
    if (::lstat(name(path).constData(), &st) != 0) return fail(error, errno);
    if (S_ISDIR(st.st_mode)) return fail(error, EISDIR);
    if (::unlink(name(path).constData()) != 0) return fail(error, errno);
    return true;
}

bool rename_file_no_replace(const QString& from, const QString& to, QString* error) {
    int err = 0;
    if (renameat2_noreplace(from, to, err)) return true;
    return fail(error, err);
}

bool copy_file_keep(const QString& from, const QString& to, TargetMode mode, QString* error) {
    int err = 0;
    const QString temp = copy_to_temp(from, to, err);
    if (temp.isEmpty()) return fail(error, err);
    bool placed = false;
    if (mode == TargetMode::NoReplace) {
        placed = renameat2_noreplace(temp, to, err);
    } else {
        struct stat st {};
        // A folder in the target's place is never replaced.
        if (::stat(name(to).constData(), &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
        else if (::rename(name(temp).constData(), name(to).constData()) == 0) placed = true;
        else err = errno;
    }
    if (!placed) {
        ::unlink(name(temp).constData());
        return fail(error, err);
    }
    if (!g_skip_sync) sync_folder_of(to);
    return true;
}

bool move_file(const QString& from, const QString& to, TargetMode mode, QString* error) {
    struct stat st {};
    if (::lstat(name(from).constData(), &st) != 0) return fail(error, errno);
    if (S_ISDIR(st.st_mode)) return fail(error, EISDIR);
    int err = 0;
    if (mode == TargetMode::NoReplace) {
        if (renameat2_noreplace(from, to, err)) return true;
    } else {
        struct stat target {};
        if (::stat(name(to).constData(), &target) == 0 && S_ISDIR(target.st_mode)) return fail(error, EISDIR);
        if (::rename(name(from).constData(), name(to).constData()) == 0) return true;
        err = errno;
    }
    if (err != EXDEV) return fail(error, err);
    // Another volume: a complete copy first, then the source goes.
    if (!copy_file_keep(from, to, mode, error)) return false;
    if (::unlink(name(from).constData()) != 0) {
        const int unlink_err = errno;
        ::unlink(name(to).constData());  // the source stays; no second copy is left
        return fail(error, unlink_err);
    }
    return true;
}

bool same_file(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    if (::stat(name(a).constData(), &sa) != 0 || ::stat(name(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_volume(const QString& path, const QString& folder) {
    struct stat sa {}, sb {};
    if (::lstat(name(path).constData(), &sa) != 0 || ::stat(name(folder).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev;
}

namespace testing {
void fail_copies(bool on) { g_fail_copies.store(on); }
void skip_flush(bool on) { g_skip_sync.store(on); }
}  // namespace testing

}  // namespace platform
