#pragma once
// The lock a rewrite in place holds, so that two of this program's processes
// (or two threads) rewriting one picture take turns: the second waits until
// the first has checked the file, backed it up, put its result in place and
// recorded it beside the backup, then finds the file changed and refuses it.
// Its backup thus always holds the file's first state.
#include "app/platform/error.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {

// An advisory lock (flock) on the file at `path`, links followed, held while
// the object lives; taking it waits for whoever holds it. When the file was
// replaced while we waited (the other rewrite put its result in place), the
// lock moves to the file now at `path`. Nothing that is no regular file is
// opened (a FIFO is never waited on); a file that cannot be opened gives no
// lock, and the rewrite's own checks then stand alone.
class RewriteLock {
public:
    explicit RewriteLock(const QString& path);
    ~RewriteLock();
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;

    bool held() const { return !_fds.empty(); }
    const QString& path() const { return _path; }

    // Puts `bytes` at the locked path as commit_file does (replacing it), the
    // new file locked before it appears and until this lock ends: no other
    // rewrite reads it before its record is written.
    Status commit(const QByteArray& bytes);

private:
    QString _path;
    std::vector<int> _fds;
};

}  // namespace platform
