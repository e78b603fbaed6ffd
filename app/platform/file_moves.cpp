#include "app/platform/file_moves.h"

#include "app/platform/file_kind.h"
#include "app/platform/flushes.h"
#include "app/platform/safe_files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_fail_copies{false};
std::atomic<int> g_refuse_removal{0};
std::atomic<bool> g_refuse_at_check{false};

// A group is committed together: at most this many files, or about this many
// bytes, are written before their common flush.
constexpr int kGroupFiles = 256;
constexpr qint64 kGroupBytes = qint64(256) << 20;
constexpr int kMaxWorkers = 8;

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
    case EFBIG: return "FileTooLarge";
    default: return "OSError";
    }
}

Status fail(const QString& path, int err) { return Error(path, os_error_text(err)); }

// How one item of a run went, while the run goes on.
struct ItemState {
    bool started = false;
    bool ok = false;
    QString error;
};

QByteArray name(const QString& path) { return QFile::encodeName(path); }

QString folder_of(const QString& path) { return QFileInfo(path).absolutePath(); }

// Why the source of a move could not be removed, checked before anything is
// copied or replaced (0 when it may be): the folder must be writable (a
// read-only medium answers EROFS) and, when sticky, ours or the file's.
int removal_refused(const QString& path) {
    if (g_refuse_removal.load() && g_refuse_at_check.load()) return g_refuse_removal.load();
    const QByteArray folder = name(folder_of(path));
    if (::access(folder.constData(), W_OK | X_OK) != 0) return errno;
    struct stat dir {};
    struct stat file {};
    if (::stat(folder.constData(), &dir) != 0) return errno;
    if (::lstat(name(path).constData(), &file) != 0) return errno;
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && me != dir.st_uid && me != file.st_uid) return EPERM;
    return 0;
}

int remove_source(const QString& path) {
    if (g_refuse_removal.load() && !g_refuse_at_check.load()) return g_refuse_removal.load();
    if (::unlink(name(path).constData()) != 0) return errno;
    testing::note_disk_step(testing::DiskStep::RemoveSource);
    return 0;
}

QString removal_failure(int err) {
    return QStringLiteral("copied; the original could not be removed: ") + os_error_text(err);
}

QString fault_text(const QString& kind, const QString& cause) {
    QString text = cause;
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return kind + QStringLiteral("('") + text + QStringLiteral("')");
}

// Why a move or copy did not go through to a target already there, naming it.
QString target_exists_failure(const QString& to, bool moving) {
    return (moving ? QStringLiteral("a different file already exists at '") : QStringLiteral("a file already exists at '")) +
           to + (moving ? QStringLiteral("'; both were kept") : QStringLiteral("'"));
}

}  // namespace

bool same_content(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    if (::lstat(QFile::encodeName(a).constData(), &sa) != 0 || ::lstat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return false;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const QByteArray x = fa.read(kChunk), y = fb.read(kChunk);
        if (x != y) return false;
        if (x.isEmpty()) return fa.error() == QFileDevice::NoError && fb.error() == QFileDevice::NoError;
    }
}

namespace {

QString source_changed_failure() {
    return QStringLiteral("copied; the original was kept: ") +
           fault_text(QStringLiteral("SourceChanged"), QStringLiteral("it changed after it was copied"));
}

bool is_folder(const QString& path) {
    struct stat st {};
    return ::stat(name(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs job(i) for i in [0, count) on at most kMaxWorkers threads: a pool of
// this run's own (the layers above hold the program's job pools), all ended
// on return.
void on_workers(int count, const std::function<void(int)>& job) {
    const int workers = std::clamp(std::min(QThread::idealThreadCount(), kMaxWorkers), 1, std::max(count, 1));
    if (workers <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) job(i);
        return;
    }
    std::atomic<int> next{0};
    QThreadPool pool;
    pool.setObjectName(QStringLiteral("file transfers"));
    pool.setMaxThreadCount(workers);
    for (int w = 0; w < workers; ++w) {
        pool.start([&] {
            for (int i = next++; i < count; i = next++) job(i);
        });
    }
    pool.waitForDone();
}

// One run of the transfer: the items of `items` named by `indices`, whose
// sources and targets are all distinct.
class Group {
public:
    Group(const std::vector<FileTransfer>& items, bool moving, std::vector<ItemState>& out)
        : _items(items), _moving(moving), _out(out) {}

    void run(const std::vector<int>& indices, const std::atomic<bool>* cancel) {
        std::vector<int> copies;
        for (const int i : indices) {
            if (cancel && cancel->load()) return;
            _out[size_t(i)].started = true;
            if (!_moving || !_rename(i)) {
                if (_out[size_t(i)].error.isEmpty()) copies.push_back(i);
            }
        }
        if (!copies.empty()) _copy(copies, cancel);
    }

private:
    bool _failed(int i, int err) {
        _out[size_t(i)].ok = false;
        _out[size_t(i)].error = os_error_text(err);
        return false;
    }

    // A move or copy whose target is already there. A move whose target
    // holds the source's very bytes (a run killed between its copy and the
    // removal of the source) is finished: the source goes, after the check.
    // Anything else fails naming the target.
    bool _target_exists(int i) {
        const FileTransfer& item = _items[size_t(i)];
        if (_moving && same_content(item.from, item.to)) {
            if (const int err = remove_source(item.from)) {
                _out[size_t(i)].ok = false;
                _out[size_t(i)].error = removal_failure(err);
                return false;
            }
            flush_folder(folder_of(item.from));
            _out[size_t(i)].ok = true;
            return true;
        }
        _out[size_t(i)].ok = false;
        _out[size_t(i)].error = target_exists_failure(item.to, _moving);
        return false;
    }

    // A failure of the copy: a system error, or one of its own (a source
    // that is no regular file or changed while it was read).
    void _failed(int i, const PendingFile& temp) {
        if (temp.fault().isEmpty()) {
            _failed(i, temp.os_error());
            return;
        }
        _out[size_t(i)].ok = false;
        _out[size_t(i)].error = fault_text(temp.fault(), temp.cause());
    }

    // A move on one volume: true when done or failed for good; false (no
    // error) when it must be copied across volumes.
    bool _rename(int i) {
        const FileTransfer& item = _items[size_t(i)];
        struct stat st {};
        if (::lstat(name(item.from).constData(), &st) != 0) return !_failed(i, errno);
        if (S_ISDIR(st.st_mode)) return !_failed(i, EISDIR);
        int err = 0;
        if (item.mode == TargetMode::NoReplace) {
            if (rename_no_replace(item.from, item.to, &err)) return _out[size_t(i)].ok = true;
            if (err == EEXIST) {
                (void)_target_exists(i);
                return true;
            }
        } else {
            if (is_folder(item.to)) return !_failed(i, EISDIR);
            if (::rename(name(item.from).constData(), name(item.to).constData()) == 0)
                return _out[size_t(i)].ok = true;
            err = errno;
        }
        if (err != EXDEV) return !_failed(i, err);
        return false;
    }

    void _copy(const std::vector<int>& copies, const std::atomic<bool>* cancel) {
        // Each slice is written, flushed and put in place before the next.
        size_t start = 0;
        while (start < copies.size()) {
            size_t end = start;
            qint64 bytes = 0;
            while (end < copies.size() && int(end - start) < kGroupFiles && (bytes < kGroupBytes || end == start)) {
                bytes += QFileInfo(_items[size_t(copies[end])].from).size();
                ++end;
            }
            if (start > 0 && cancel && cancel->load()) {
                for (size_t k = start; k < copies.size(); ++k) _out[size_t(copies[k])].started = false;
                return;
            }
            _commit_slice(std::vector<int>(copies.begin() + qsizetype(start), copies.begin() + qsizetype(end)));
            start = end;
        }
    }

    void _commit_slice(const std::vector<int>& slice) {
        const int n = int(slice.size());
        std::vector<std::unique_ptr<PendingFile>> temps(static_cast<size_t>(n));
        // 1. Every temporary written, by a few workers.
        on_workers(n, [&](int k) {
            const int i = slice[size_t(k)];
            const FileTransfer& item = _items[size_t(i)];
            if (item.mode == TargetMode::Overwrite && is_folder(item.to)) {
                _failed(i, EISDIR);  // a folder in the target's place is never replaced
                return;
            }
            if (_moving) {
                if (const int err = removal_refused(item.from)) {
                    _failed(i, err);
                    return;
                }
            }
            auto temp = std::make_unique<PendingFile>(item.to);
            if (!temp->is_open() || !temp->fill_from(item.from)) {
                _failed(i, *temp);
                return;
            }
            if (g_fail_copies.load()) {
                _failed(i, EIO);
                return;
            }
            testing::note_disk_step(testing::DiskStep::Written);
            temps[size_t(k)] = std::move(temp);
        });
        // 2. Flushed together: one flush of each target file system, or the
        // file's own flush when it is alone.
        int written = 0;
        for (const auto& t : temps) written += t != nullptr;
        if (written == 1) {
            for (int k = 0; k < n; ++k) {
                if (temps[size_t(k)] && !temps[size_t(k)]->flush()) {
                    _failed(slice[size_t(k)], *temps[size_t(k)]);
                    temps[size_t(k)].reset();
                }
            }
        } else if (written > 1) {
            QHash<dev_t, int> devices;  // device -> the first error of its flush
            for (int k = 0; k < n; ++k) {
                if (!temps[size_t(k)]) continue;
                struct stat st {};
                const int fd = temps[size_t(k)]->handle();
                if (::fstat(fd, &st) != 0) st.st_dev = 0;
                if (!devices.contains(st.st_dev)) devices.insert(st.st_dev, flush_file_system(fd));
                if (const int err = devices.value(st.st_dev)) {
                    _failed(slice[size_t(k)], err);
                    temps[size_t(k)].reset();
                }
            }
        }
        // 3. Put in place one by one, in list order.
        QSet<QString> target_folders;
        for (int k = 0; k < n; ++k) {
            PendingFile* temp = temps[size_t(k)].get();
            if (!temp) continue;
            const FileTransfer& item = _items[size_t(slice[size_t(k)])];
            const CommitMode mode = item.mode == TargetMode::Overwrite ? CommitMode::Replace : CommitMode::NoReplace;
            bool existed = false;
            if (!temp->place(mode, &existed)) {
                if (existed) (void)_target_exists(slice[size_t(k)]);
                else _failed(slice[size_t(k)], *temp);
                temps[size_t(k)].reset();
                continue;
            }
            target_folders.insert(folder_of(item.to));
        }
        // 4. Each target folder flushed once; only then are sources removed.
        for (const QString& folder : target_folders) flush_folder(folder);
        QSet<QString> source_folders;
        for (int k = 0; k < n; ++k) {
            if (!temps[size_t(k)]) continue;
            const int i = slice[size_t(k)];
            _out[size_t(i)].ok = true;
            if (!_moving) continue;
            const FileTransfer& item = _items[size_t(i)];
            // Rewritten or replaced since it was copied, the source holds
            // what the copy lacks: it stays.
            if (exists_or_link(item.from) && !temps[size_t(k)]->source_unchanged(item.from)) {
                _out[size_t(i)].ok = false;
                _out[size_t(i)].error = source_changed_failure();
                continue;
            }
            if (const int err = remove_source(item.from)) {
                _out[size_t(i)].ok = false;
                _out[size_t(i)].error = removal_failure(err);
                continue;
            }
            source_folders.insert(folder_of(item.from));
        }
        for (const QString& folder : source_folders) flush_folder(folder);
    }

    const std::vector<FileTransfer>& _items;
    bool _moving;
    std::vector<ItemState>& _out;
};

QString key_of(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

QString os_error_text(int err) {
    QString text = QString::fromLocal8Bit(std::strerror(err));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QString::fromLatin1(kind_of(err)) + QLatin1Char('(') + QString::number(err) + QStringLiteral(", '") +
           text + QStringLiteral("')");
}

Status remove_file(const QString& path) {
    struct stat st {};
    if (::lstat(name(path).constData(), &st) != 0) return fail(path, errno);
    if (S_ISDIR(st.st_mode)) return fail(path, EISDIR);
    if (::unlink(name(path).constData()) != 0) return fail(path, errno);
    return {};
}

Status rename_file_no_replace(const QString& from, const QString& to) {
    int err = 0;
    if (rename_no_replace(from, to, &err)) return {};
    return fail(from, err);
}

std::vector<TransferOutcome> transfer_files(const std::vector<FileTransfer>& items, bool moving,
                                            const TransferControl& control) {
    std::vector<ItemState> states(items.size());
    {
        // What a killed run left in the target folders goes; nothing else.
        QStringList targets;
        for (const FileTransfer& item : items) targets << item.to;
        remove_stale_temporaries_beside(targets);
    }
    Group group(items, moving, states);
    const int total = int(items.size());
    int done = 0;
    // Runs of items whose sources and targets are all distinct; an item that
    // meets one already in the run starts the next, so order is kept.
    std::vector<int> run;
    QSet<QString> keys;
    const auto flush_run = [&] {
        group.run(run, control.cancel);
        done += int(run.size());
        if (control.progress && !run.empty()) control.progress(done, total);
        run.clear();
        keys.clear();
    };
    for (int i = 0; i < total; ++i) {
        const QString from = key_of(items[size_t(i)].from), to = key_of(items[size_t(i)].to);
        if (keys.contains(from) || keys.contains(to) || int(run.size()) >= kGroupFiles) flush_run();
        if (control.cancel && control.cancel->load()) break;
        run.push_back(i);
        keys.insert(from);
        keys.insert(to);
    }
    flush_run();
    std::vector<TransferOutcome> out(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemState& state = states[i];
        if (!state.started) continue;
        out[i] = state.ok ? Status() : Status(Error(items[i].from, state.error));
    }
    return out;
}

Status copy_file_keep(const QString& from, const QString& to, TargetMode mode) {
    return *transfer_files({{from, to, mode}}, false).front();
}

Status move_file(const QString& from, const QString& to, TargetMode mode) {
    return *transfer_files({{from, to, mode}}, true).front();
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
void refuse_source_removal(int err, bool at_check) {
    g_refuse_at_check.store(at_check);
    g_refuse_removal.store(err);
}
}  // namespace testing

}  // namespace platform
