#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Whether committing a file may replace one already at its path.
enum class CommitMode { Replace, NoReplace };

// The one way a user's file is created or replaced with whole contents in
// memory: the bytes go to a temporary sibling, are flushed to disk, the file
// is renamed into place (replacing or not, as `mode` says) and the folder is
// flushed. After a crash the file is the old one or the new one, never empty
// or partial. On failure nothing at `path` changed and `error` names the file
// and the system's cause.
bool commit_file(const QString& path, const QByteArray& data, CommitMode mode, QString* error = nullptr);

// The streaming form of commit_file, for contents written in parts (a copy,
// an archive): the bytes go to a temporary file in the target's folder and
// appear at the target only on commit(). The temporary is unnamed where the
// file system allows (nothing is left behind even after a kill); elsewhere it
// is a hidden sibling, which the next run in that folder removes. Destroyed
// without commit(), it leaves nothing behind.
class PendingFile {
public:
    explicit PendingFile(const QString& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False when the temporary file could not be made; error() says why.
    bool is_open() const { return _fd >= 0; }
    // The last failure: the system's cause and the target's path.
    const QString& error() const { return _error; }
    // The system's cause of the last failure alone ("No space left on device").
    const QString& cause() const { return _cause; }
    const QString& target() const { return _target; }
    // The open descriptor (read and write), for writers that take one.
    int handle() const { return _fd; }

    // Appends bytes; false (with error()) on a short write.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }

    // Flushes the file, puts it at the target (replacing it or not, as `mode`
    // says) and flushes the folder. With NoReplace an existing target makes
    // this fail with `*target_existed` set (when given). Either way the
    // temporary is gone afterwards.
    bool commit(CommitMode mode, QString* error = nullptr, bool* target_existed = nullptr);

    // Drops the temporary file; the target is untouched.
    void discard();

private:
    bool _fail(int err);

    QString _target;
    QString _named_temp;  // empty while the temporary is unnamed
    QString _error;
    QString _cause;
    int _fd = -1;
};

// Copies `source` to `target` the way commit_file writes (the copy appears
// whole or not at all), keeping the source's permissions and modification
// time. `error` names the file that failed and the cause.
bool copy_file(const QString& source, const QString& target, CommitMode mode, QString* error = nullptr);

// Holds an advisory lock on a folder while alive, so that processes sharing a
// file in it (settings, recent projects) read, merge and write in turn. A
// folder that cannot be opened gives no lock and no error: the write still
// goes through commit_file.
class FolderLock {
public:
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int _fd = -1;
};

// Removes the hidden temporaries a killed process left in `folder` (those of
// files no running process is still writing). Returns how many went.
int remove_stale_temporaries(const QString& folder);

// True for the name of one of PendingFile's hidden temporaries.
bool is_pending_temporary_name(const QString& file_name);

namespace testing {
// Makes every commit fail after the bytes are written and before the rename,
// as a crash there would; for tests of the callers.
void fail_before_rename(bool on);
// Forces the named temporary even where unnamed ones work.
void force_named_temporaries(bool on);
}  // namespace testing

// commit_file with CommitMode::Replace (kept for existing callers).
bool write_file_atomic(const QString& path, const QByteArray& data, QString* error = nullptr);

// Kept for existing callers: a fixed temporary name lets two writers clobber
// each other, so `tmp_path` is ignored and this is commit_file(Replace).
bool write_file_via_temp(const QString& path, const QString& tmp_path, const QByteArray& data,
                         QString* error = nullptr);

// Renames `from` to `to` without ever replacing an existing `to`: the check and
// the rename are one step. Fails (with the cause in `error`) when `to` exists.
bool rename_no_replace(const QString& from, const QString& to, QString* error = nullptr);

// Moves `from` over `to` in one step, replacing an existing `to`. Used to put
// a completed temporary file in place. On failure `cause` (when given) holds
// the system's reason alone, so the caller can name the file its own way.
bool rename_replace(const QString& from, const QString& to, QString* cause = nullptr);

// Creates `path` and every missing parent. An existing folder is no error.
bool make_dirs(const QString& path, QString* error = nullptr);

// Text of the last operating-system error, for messages.
QString last_os_error();

}  // namespace platform
