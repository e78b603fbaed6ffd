#pragma once
#include "app/platform/error.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <time.h>

namespace platform {

// Keeps the file now at `path` (if any; links are not followed, nothing is
// opened for reading) referenced while the hold lives. A file replaced by a
// rename is then released where the hold is dropped instead of inside the
// rename: freeing a replaced file's blocks costs about a millisecond, which a
// run of many replacements can spend on other threads.
class FileHold {
public:
    FileHold() = default;
    explicit FileHold(const QString& path);
    ~FileHold();
    FileHold(FileHold&& other) noexcept : _fd(other._fd) { other._fd = -1; }
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

// Whether committing a file may replace one already at its path.
enum class CommitMode { Replace, NoReplace };

// The one way a user's file is created or replaced with whole contents in
// memory: the bytes go to a temporary sibling, are flushed to disk, the file
// is renamed into place (replacing or not, as `mode` says) and the folder is
// flushed. After a crash the file is the old one or the new one, never empty
// or partial. On failure nothing at `path` changed and the error names the
// file and the system's cause.
Status commit_file(const QString& path, const QByteArray& data, CommitMode mode);

// The streaming form of commit_file, for contents written in parts (a copy,
// an archive): the bytes go to a temporary file in the target's folder and
// appear at the target only on commit(). The temporary is unnamed where the
// file system allows (nothing is left behind even after a kill); elsewhere it
// is a hidden sibling with a short name (whatever the target's length), held
// locked while it lives, which a later write in that folder removes once
// its writer is gone (remove_stale_temporaries). Destroyed without commit(), it leaves nothing behind.
class PendingFile {
public:
    explicit PendingFile(const QString& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False when the temporary file could not be made; error() says why.
    bool is_open() const { return _fd >= 0; }
    // The last failure: the system's cause and the path it concerns.
    const QString& error() const { return _error; }
    // The system's cause of the last failure alone ("No space left on device").
    const QString& cause() const { return _cause; }
    // The system's error number of the last failure (0 when none).
    int os_error() const { return _errno; }
    // The path the last failure concerns: the target, or a copy's source.
    const QString& failed_path() const { return _failed_path; }
    // The kind of a last failure that is no system error ("NotARegularFile",
    // "SourceChanged"), else empty; cause() then says it in words.
    const QString& fault() const { return _fault; }
    const QString& target() const { return _target; }
    // The last failure as an Error: error() its text, cause() and
    // failed_path() its parts.
    Error failure() const { return Error::worded(_error, _failed_path, _cause); }
    // The open descriptor (read and write), for writers that take one; what
    // they write there bypasses the check above, so they write through write().
    int handle() const { return _fd; }
    // True once a write or fill failed: nothing of this file will be committed.
    bool broken() const { return _broken; }

    // Appends bytes; false (with error()) on a short write. A failed write
    // (or fill) is remembered: the file is broken from then on, whatever the
    // writer does next, and flush(), place() and commit() refuse it with that
    // first failure, so a file with bytes missing is never put in place.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }

    // Fills the temporary with the whole of `source` (a kernel-side copy where
    // possible), keeping its permissions and modification time; false (with
    // error() naming the file at fault) when it cannot be read whole, the copy
    // comes out short, the source is no regular file (a FIFO is never waited
    // on, a device never read) or it changed while it was read.
    bool fill_from(const QString& source);

    // After fill_from: true while `source` still names the very file that was
    // copied, unchanged since (not rewritten, not replaced by another file).
    // A move removes its source only then.
    bool source_unchanged(const QString& source) const;

    // Flushes the file, puts it at the target (replacing it or not, as `mode`
    // says) and flushes the folder. With NoReplace an existing target makes
    // this fail with `*target_existed` set (when given). Either way the
    // temporary is gone afterwards.
    Status commit(CommitMode mode, bool* target_existed = nullptr);

    // The parts of commit(), for a group of files committed together: the
    // data flushed (or the whole file system flushed once by the caller),
    // then each file put in place, then each folder flushed once.
    bool flush();
    Status place(CommitMode mode, bool* target_existed = nullptr);

    // Drops the temporary file; the target is untouched.
    void discard();

private:
    bool _fail(int err, const QString& path = QString());
    bool _fail_fault(const QString& fault, const QString& cause, const QString& path);

    QString _target;
    QString _named_temp;  // empty while the temporary is unnamed
    QString _error;
    QString _cause;
    QString _failed_path;
    QString _fault;
    int _errno = 0;
    int _fd = -1;
    bool _broken = false;
    // What fill_from copied: its identity and its last change.
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        qint64 size = -1;
        struct timespec mtime {};
        struct timespec ctime {};
    } _source;
};

// Copies `source` to `target` the way commit_file writes (the copy appears
// whole or not at all), keeping the source's permissions and modification
// time. The error names the file that failed and the cause.
Status copy_file(const QString& source, const QString& target, CommitMode mode);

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

// Removes the hidden temporaries a killed process left in `folder`: only
// names of this program's temporaries that no live writer holds locked and
// that nothing wrote to for a minute; nothing else is ever removed. Returns
// how many went. Runs on a process's first write into a folder; a batch or a
// save runs it on its folders at its start.
int remove_stale_temporaries(const QString& folder);

// remove_stale_temporaries on the folders holding `files` (each folder
// once): what a batch or a save runs at its start on the folders it writes in.
void remove_stale_temporaries_beside(const QStringList& files);

// True for the name of one of PendingFile's hidden temporaries.
bool is_pending_temporary_name(const QString& file_name);

namespace testing {
// Makes every commit fail after the bytes are written and before the rename,
// as a crash there would; for tests of the callers.
void fail_before_rename(bool on);
// Forces the named temporary even where unnamed ones work.
void force_named_temporaries(bool on);
// Makes the `nth` call of PendingFile::write from now on (1 the next one)
// fail with `err` once, as a full disk does; later writes succeed again, as
// they may once a little room is freed. 0 turns it off.
void fail_write(int nth, int err);
}  // namespace testing

// Renames `from` to `to` without ever replacing an existing `to`: the check and
// the rename are one step (renameat2; where a file system lacks it, a link
// then the removal of `from`, undone when that removal fails). Fails when `to`
// exists; the error's text is os_error_message's, `err` (when given) gets the
// error number.
Status rename_no_replace(const QString& from, const QString& to, int* err = nullptr);

// Moves `from` over `to` in one step, replacing an existing `to`. Used to put
// a completed temporary file in place. On failure `cause` (when given) holds
// the system's reason alone, so the caller can name the file its own way.
bool rename_replace(const QString& from, const QString& to, QString* cause = nullptr);

// Creates `path` and every missing parent. An existing folder is no error.
Status make_dirs(const QString& path);

// Text of the last operating-system error, for messages.
QString last_os_error();

// The one form of a failure's message: the system's text and the file it
// concerns ("No space left on device: '/photos/a.jpg'").
QString os_error_message(int err, const QString& path);

}  // namespace platform
