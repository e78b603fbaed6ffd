#include "app/platform/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <atomic>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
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
        return false;
    }
    // The system's own reason (a read-only file system, a full disk, no
    // right): make the first missing folder once more by itself.
    const QString whole = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString below = whole.mid(probe.size()).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    const QString first = probe.endsWith(QLatin1Char('/')) ? probe + below : probe + QLatin1Char('/') + below;
    int err = EACCES;
    if (!below.isEmpty() && ::mkdir(QFile::encodeName(first).constData(), 0777) != 0 && errno != EEXIST) err = errno;
    else if (QDir().mkpath(path)) return true;
    set_error(error, os_error_for(err, path));
    return false;
}

bool write_file_atomic(const QString& path, const QByteArray& data, QString* error) {
    return commit_file(path, data, CommitMode::Replace, error);
}

bool write_file_via_temp(const QString& path, const QString& /*tmp_path*/, const QByteArray& data,
                         QString* error) {
    return commit_file(path, data, CommitMode::Replace, error);
}

bool commit_file(const QString& path, const QByteArray& data, CommitMode mode, QString* error) {
    PendingFile file(path);
    if (!file.is_open() || !file.write(data)) {
        set_error(error, file.error());
        return false;
    }
    return file.commit(mode, error);
}

// ---- PendingFile ----

namespace {

// Plain constants: scripts may run before main() (tests start them from a
// static initializer), before any QString at namespace scope is made.
constexpr char PENDING_SUFFIX_TEXT[] = ".morel.tmp";
constexpr QLatin1String PENDING_SUFFIX(PENDING_SUFFIX_TEXT);
std::atomic<bool> g_fail_before_rename{false};
std::atomic<bool> g_force_named{false};

QString pending_name(const QString& folder, const QString& file_name) {
    return folder + QStringLiteral("/.") + file_name + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 36) + PENDING_SUFFIX;
}

// Each folder is swept of stale temporaries once per process, the first time
// a file is written there.
void sweep_once(const QString& folder) {
    static QMutex mutex;
    static QSet<QString> swept;
    {
        const QMutexLocker lock(&mutex);
        if (swept.contains(folder)) return;
        swept.insert(folder);
    }
    remove_stale_temporaries(folder);
}

bool same_inode(int fd, const QByteArray& path) {
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::lstat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void sync_folder(const QString& folder) {
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    // Some file systems refuse to flush a folder; the rename itself is done.
    (void)::fsync(dir);
    ::close(dir);
}

}  // namespace

bool is_pending_temporary_name(const QString& file_name) {
    return file_name.startsWith(QLatin1Char('.')) && file_name.endsWith(PENDING_SUFFIX) &&
           file_name.size() > qsizetype(PENDING_SUFFIX.size()) + 1;
}

int remove_stale_temporaries(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + PENDING_SUFFIX}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        if (!is_pending_temporary_name(name)) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        // A writer holds its temporary locked for its whole life.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_inode(fd, path) && ::unlink(path.constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

PendingFile::PendingFile(const QString& target) : _target(target) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    sweep_once(folder);
    const QByteArray dir = QFile::encodeName(folder);
    if (!g_force_named.load()) {
        _fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            _fail(errno);
            return;
        }
        if (_fd >= 0) {
            ::flock(_fd, LOCK_EX);
            return;
        }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = pending_name(folder, info.fileName());
        const QByteArray path = QFile::encodeName(name);
        _fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (_fd < 0) {
            if (errno == EEXIST) continue;
            _fail(errno);
            return;
        }
        // Locked before anyone may take it for stale; a sweep that slipped in
        // between removed the name, so start again under another.
        ::flock(_fd, LOCK_EX);
        if (!same_inode(_fd, path)) {
            ::close(_fd);
            _fd = -1;
            continue;
        }
        _named_temp = name;
        return;
    }
    _fail(EEXIST);
}

PendingFile::~PendingFile() {
    discard();
}

bool PendingFile::_fail(int err) {
    _cause = QString::fromLocal8Bit(std::strerror(err));
    _error = os_error_for(err, _target);
    return false;
}

bool PendingFile::write(const char* data, qint64 size) {
    if (_fd < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return _fail(errno);
        }
        data += n;
        size -= n;
    }
    return true;
}

void PendingFile::discard() {
    if (!_named_temp.isEmpty()) ::unlink(QFile::encodeName(_named_temp).constData());
    _named_temp.clear();
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

bool PendingFile::commit(CommitMode mode, QString* error, bool* target_existed) {
    if (target_existed) *target_existed = false;
    const auto fail = [&](int err) {
        _fail(err);
        if (target_existed && err == EEXIST) *target_existed = true;
        set_error(error, _error);
        discard();
        return false;
    };
    if (_fd < 0) {
        if (_error.isEmpty()) _fail(EBADF);
        set_error(error, _error);
        return false;
    }
    const QByteArray target = QFile::encodeName(_target);
    if (mode == CommitMode::Replace) {
        // A replaced file keeps its permissions.
        struct stat old {};
        if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(_fd, old.st_mode & 07777);
    }
    if (::fsync(_fd) != 0) return fail(errno);
    if (g_fail_before_rename.load()) return fail(EIO);

    const QString folder = QFileInfo(_target).absolutePath();
    if (_named_temp.isEmpty()) {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(_fd);
        const auto link_to = [&](const QByteArray& name) {
            if (::linkat(_fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0) return 0;
            if (errno == EEXIST) return EEXIST;
            return ::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        };
        if (mode == CommitMode::NoReplace) {
            if (const int err = link_to(target)) return fail(err);
        } else {
            // Linked under a hidden name first, then renamed over the target in one step.
            int err = EEXIST;
            QByteArray staged;
            for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
                staged = QFile::encodeName(pending_name(folder, QFileInfo(_target).fileName()));
                err = link_to(staged);
            }
            if (err) return fail(err);
            if (::rename(staged.constData(), target.constData()) != 0) {
                const int rename_err = errno;
                ::unlink(staged.constData());
                return fail(rename_err);
            }
        }
    } else {
        const QByteArray temp = QFile::encodeName(_named_temp);
        if (mode == CommitMode::NoReplace) {
            if (!rename_no_replace(_named_temp, _target)) {
                const int err = errno;
                const bool exists = QFileInfo::exists(_target) || QFileInfo(_target).isSymLink();
                return fail(exists ? EEXIST : err);
            }
        } else if (::rename(temp.constData(), target.constData()) != 0) {
            return fail(errno);
        }
        _named_temp.clear();
    }
    ::close(_fd);
    _fd = -1;
    sync_folder(folder);
    return true;
}

bool copy_file(const QString& source, const QString& target, CommitMode mode, QString* error) {
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        set_error(error, os_error_for(errno, source));
        return false;
    }
    struct stat st {};
    PendingFile out(target);
    bool ok = ::fstat(in, &st) == 0;
    if (!ok) set_error(error, os_error_for(errno, source));
    if (ok && !out.is_open()) {
        set_error(error, out.error());
        ok = false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), static_cast<size_t>(buffer.size()));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            set_error(error, os_error_for(errno, source));
            ok = false;
        } else if (!out.write(buffer.constData(), n)) {
            set_error(error, out.error());
            ok = false;
        }
    }
    ::close(in);
    if (!ok) return false;
    (void)::fchmod(out.handle(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(out.handle(), times);
    return out.commit(mode, error);
}

FolderLock::FolderLock(const QString& folder) {
    _fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_fd < 0) return;
    while (::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderLock::~FolderLock() {
    if (_fd >= 0) ::close(_fd);
}

namespace testing {
void fail_before_rename(bool on) {
    g_fail_before_rename.store(on);
}
void force_named_temporaries(bool on) {
    g_force_named.store(on);
}
}  // namespace testing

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
