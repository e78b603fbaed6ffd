#include "app/platform/safe_files.h"

#include "app/platform/file_kind.h"
#include "app/platform/flushes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/sendfile.h>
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

Error os_error_for(int err, const QString& path) {
    return Error::worded(os_error_message(err, path), path, QString::fromLocal8Bit(std::strerror(err)));
}

}  // namespace

QString last_os_error() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString os_error_message(int err, const QString& path) {
    return QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(": '") + path + QLatin1Char('\'');
}

Status make_dirs(const QString& path) {
    QFileInfo info(path);
    if (info.isDir()) return {};
    if (QDir().mkpath(path)) return {};
    // Find the reason: usually a plain file standing where a folder should be.
    QString probe = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe) break;
        probe = parent;
    }
    if (QFileInfo(probe).exists() && !QFileInfo(probe).isDir()) {
        const Error exists = os_error_for(EEXIST, probe);
        return Error::worded(exists.text() + QStringLiteral(" is not a folder"), probe, exists.cause());
    }
    // The system's own reason (a read-only file system, a full disk, no
    // right): make the first missing folder once more by itself.
    const QString whole = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString below = whole.mid(probe.size()).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    const QString first = probe.endsWith(QLatin1Char('/')) ? probe + below : probe + QLatin1Char('/') + below;
    int err = EACCES;
    if (!below.isEmpty() && ::mkdir(QFile::encodeName(first).constData(), 0777) != 0 && errno != EEXIST) err = errno;
    else if (QDir().mkpath(path)) return {};
    return os_error_for(err, path);
}

Status commit_file(const QString& path, const QByteArray& data, CommitMode mode) {
    PendingFile file(path);
    if (!file.is_open() || !file.write(data)) return file.failure();
    return file.commit(mode);
}

// ---- PendingFile ----

namespace {

// Plain constants: scripts may run before main() (tests start them from a
// static initializer), before any QString at namespace scope is made.
constexpr char PENDING_SUFFIX_TEXT[] = ".morel.tmp";
constexpr QLatin1String PENDING_SUFFIX(PENDING_SUFFIX_TEXT);
// A temporary untouched this long is stale once no writer holds it.
constexpr qint64 kStaleAfterSeconds = 60;
std::atomic<bool> g_fail_before_rename{false};
std::atomic<bool> g_force_named{false};
std::atomic<int> g_fail_write_countdown{0};
std::atomic<int> g_fail_write_err{0};

// The seam of testing::fail_write: the error this write must fail with, or 0.
int injected_write_error() {
    if (g_fail_write_countdown.load() <= 0) return 0;
    return g_fail_write_countdown.fetch_sub(1) == 1 ? g_fail_write_err.load() : 0;
}

// A short hidden name whatever the target's length (a name of 255 bytes
// still has a temporary): a digest of the name, then a random part.
QString pending_name(const QString& folder, const QString& file_name) {
    const QByteArray digest = QCryptographicHash::hash(file_name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return folder + QStringLiteral("/.") + QLatin1String(digest) + QLatin1Char('.') +
           QString::number(QRandomGenerator::global()->generate64(), 36) + PENDING_SUFFIX;
}

// Each folder is swept of stale temporaries once per process, the first time
// a file is written there; batches and saves sweep their folders besides.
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
        // A writer holds its temporary locked for its whole life; one written
        // to within the last minute is left besides (a writer whose lock this
        // file system does not share, one just made and not yet locked).
        struct stat st {};
        const bool old_enough = ::fstat(fd, &st) == 0 && ::time(nullptr) - st.st_mtim.tv_sec >= kStaleAfterSeconds;
        if (old_enough && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_inode(fd, path) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

void remove_stale_temporaries_beside(const QStringList& files) {
    QSet<QString> folders;
    for (const QString& file : files) {
        if (file.isEmpty()) continue;
        const QString folder = QFileInfo(file).absolutePath();
        if (folders.contains(folder)) continue;
        folders.insert(folder);
        if (QFileInfo(folder).isDir()) remove_stale_temporaries(folder);
    }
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

bool PendingFile::_fail(int err, const QString& path) {
    // Whatever failed, this file holds less than its writer meant: it is
    // never committed, even when the writer goes on as if nothing happened.
    _broken = true;
    _errno = err;
    _fault.clear();
    _failed_path = path.isEmpty() ? _target : path;
    _cause = QString::fromLocal8Bit(std::strerror(err));
    _error = os_error_message(err, _failed_path);
    return false;
}

bool PendingFile::write(const char* data, qint64 size) {
    if (_fd < 0) return false;
    if (_broken) return false;  // the first failure stands; the file is lost anyway
    if (const int err = injected_write_error()) return _fail(err);
    while (size > 0) {
        const ssize_t n = ::write(_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return _fail(errno);
        }
        if (n == 0) return _fail(EIO);
        data += n;
        size -= n;
    }
    return true;
}

namespace {

// Kernel-side copy of everything up to the end of `in`; falls back to reads
// and writes where copy_file_range cannot. Returns 0 or the error number;
// `copied` says how far it came.
int copy_bytes(int in, int out, qint64& copied) {
    copied = 0;
    bool range_ok = true;
    QByteArray buffer;
    for (;;) {
        ssize_t n = -1;
        if (range_ok) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) && copied == 0) {
                range_ok = false;
                continue;
            }
        } else {
            if (buffer.isEmpty()) buffer.resize(1 << 20);
            n = ::read(in, buffer.data(), size_t(buffer.size()));
            if (n > 0) {
                for (ssize_t put = 0; put < n;) {
                    const ssize_t w = ::write(out, buffer.constData() + put, size_t(n - put));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) return w < 0 ? errno : EIO;
                    put += w;
                }
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        copied += n;
    }
}

}  // namespace

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool PendingFile::_fail_fault(const QString& fault, const QString& cause, const QString& path) {
    _fail(EIO, path);
    _fault = fault;
    _cause = cause;
    _error = cause + QStringLiteral(": '") + _failed_path + QLatin1Char('\'');
    return false;
}

bool PendingFile::fill_from(const QString& source) {
    if (_fd < 0) return false;
    // Never blocks: a FIFO without a writer would hold the copy for ever.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return _fail(errno, source);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return _fail(err, source);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(in);
        return _fail(EISDIR, source);
    }
    if (!S_ISREG(st.st_mode)) {
        // A FIFO, a device or a socket named like a picture: read, it would
        // give nothing or never end.
        ::close(in);
        return _fail_fault(QStringLiteral("NotARegularFile"), QStringLiteral("not a regular file"), source);
    }
    qint64 copied = 0;
    const int err = copy_bytes(in, _fd, copied);
    struct stat after {};
    const bool changed = ::fstat(in, &after) != 0 || after.st_size != st.st_size ||
                         !same_time(after.st_mtim, st.st_mtim) || !same_time(after.st_ctim, st.st_ctim);
    ::close(in);
    // The copy's own side fails for want of room or a write limit; the rest is the source's.
    const bool writing_failed = err == ENOSPC || err == EFBIG || err == EDQUOT || err == EROFS;
    if (err) return _fail(err, writing_failed ? QString() : source);
    // Written to while it was read, the copy may hold parts of two versions.
    if (changed)
        return _fail_fault(QStringLiteral("SourceChanged"), QStringLiteral("the file changed while it was copied"),
                           source);
    // A copy that came out short is a failure, whatever the calls said: the
    // source shrank meanwhile, or the copy holds less than was read.
    if (copied < st.st_size) return _fail(EIO, source);
    struct stat done {};
    if (::fstat(_fd, &done) != 0) return _fail(errno);
    if (done.st_size != copied) return _fail(EIO);
    if (::fchmod(_fd, st.st_mode & 07777) != 0) return _fail(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(_fd, times) != 0) return _fail(errno);
    _source = {st.st_dev, st.st_ino, qint64(st.st_size), st.st_mtim, st.st_ctim};
    return true;
}

bool PendingFile::source_unchanged(const QString& source) const {
    if (_source.size < 0) return false;
    struct stat now {};
    if (::stat(QFile::encodeName(source).constData(), &now) != 0) return false;
    return now.st_dev == _source.dev && now.st_ino == _source.ino && qint64(now.st_size) == _source.size &&
           same_time(now.st_mtim, _source.mtime) && same_time(now.st_ctim, _source.ctime);
}

void PendingFile::discard() {
    if (!_named_temp.isEmpty()) ::unlink(QFile::encodeName(_named_temp).constData());
    _named_temp.clear();
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

bool PendingFile::flush() {
    if (_fd < 0) return false;
    if (_broken) {
        discard();
        return false;
    }
    if (const int err = flush_data(_fd)) {
        _fail(err);
        discard();
        return false;
    }
    return true;
}

Status PendingFile::commit(CommitMode mode, bool* target_existed) {
    if (target_existed) *target_existed = false;
    if (_fd >= 0 && !flush()) return failure();
    if (const Status placed = place(mode, target_existed); !placed) return placed;
    flush_folder(QFileInfo(_target).absolutePath());
    return {};
}

Status PendingFile::place(CommitMode mode, bool* target_existed) {
    if (target_existed) *target_existed = false;
    const auto fail = [&](int err) {
        _fail(err);
        if (target_existed && err == EEXIST) *target_existed = true;
        discard();
        return failure();
    };
    if (_fd < 0) {
        if (_error.isEmpty()) _fail(EBADF);
        return failure();
    }
    if (_broken) {
        // A write failed earlier (the writer may not have said so): the first
        // failure, with its cause, is the file's.
        if (target_existed) *target_existed = false;
        discard();
        return failure();
    }
    const QByteArray target = QFile::encodeName(_target);
    if (mode == CommitMode::Replace) {
        // A replaced file keeps its permissions.
        struct stat old {};
        if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(_fd, old.st_mode & 07777);
    }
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
            int err = 0;
            if (!rename_no_replace(_named_temp, _target, &err)) return fail(err);
        } else if (::rename(temp.constData(), target.constData()) != 0) {
            return fail(errno);
        }
        _named_temp.clear();
    }
    testing::note_disk_step(testing::DiskStep::Place);
    ::close(_fd);
    _fd = -1;
    return {};
}

Status copy_file(const QString& source, const QString& target, CommitMode mode) {
    PendingFile out(target);
    if (!out.is_open() || !out.fill_from(source)) return out.failure();
    return out.commit(mode);
}

FileHold::FileHold(const QString& path)
    : _fd(::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) {}

FileHold::~FileHold() {
    if (_fd >= 0) ::close(_fd);
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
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
void fail_write(int nth, int err) {
    g_fail_write_err.store(err);
    g_fail_write_countdown.store(nth > 0 ? nth : 0);
}
}  // namespace testing

bool rename_replace(const QString& from, const QString& to, QString* cause) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    set_error(cause, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

Status rename_no_replace(const QString& from, const QString& to, int* err_out) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    const auto fail = [&](int err, const QString& path) {
        if (err_out) *err_out = err;
        return os_error_for(err, path);
    };
    if (::syscall(SYS_renameat2, AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) return fail(err, err == EEXIST ? to : from);
    // File systems without renameat2 support: link then unlink never replaces,
    // since link fails when the target exists.
    if (::link(src.constData(), dst.constData()) != 0) {
        const int link_err = errno;
        return fail(link_err, link_err == EEXIST ? to : from);
    }
    if (::unlink(src.constData()) != 0) {
        // Two names for one file: take the new one back, so nothing was renamed.
        const int unlink_err = errno;
        ::unlink(dst.constData());
        return fail(unlink_err, from);
    }
    return {};
}

}  // namespace platform
