#pragma once
// Listing one folder and reading one entry's metadata, for walks that must be
// fast on large trees. Paths are the file system's bytes (local 8-bit), so a
// name that is not valid UTF-8 can still be read back.
#include "app/platform/error.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace platform {

// The kind of a reader call's outcome. PermissionDenied (EACCES, EPERM) is
// kept apart because walks give up a folder they may not read, and Missing
// (ENOENT, ENOTDIR) because an entry may vanish or a link may point nowhere
// while a walk runs; every other failure is Failed.
enum class FsStatus { Ok, PermissionDenied, Missing, Failed };

// A reader call's value, or its Error ("<cause>: '<path>'", the cause alone
// in cause()) together with the kind of failure, which walks act on.
template <typename T>
class FsResult : public Result<T> {
public:
    FsResult(T value) : Result<T>(std::move(value)) {}
    // `status` is a failure kind, never Ok.
    FsResult(FsStatus status, Error error) : Result<T>(std::move(error)), _status(status) {}
    FsStatus status() const { return _status; }

private:
    FsStatus _status = FsStatus::Ok;
};

struct DirListEntry {
    QByteArray name;
    bool is_dir = false;  // a real folder, links never followed
};

struct EntryStat {
    qint64 size = 0;
    qint64 created = 0;   // seconds since the epoch: birth time, or ctime where none is kept
    qint64 modified = 0;  // seconds since the epoch
};

// The real reader over readdir/statx. Tests derive from it to slow it down or
// to make a folder unreadable (CI runs as root, where permission bits do not
// bite). Calls may come from any thread; the reader keeps no state.
class DirReader {
public:
    virtual ~DirReader() = default;

    // The entries of `dir` in the order the system lists them, without "." and
    // "..". The type comes from the listing (d_type); an lstat is made only when
    // the listing does not say.
    virtual FsResult<std::vector<DirListEntry>> list(const QByteArray& dir) const;

    // One statx of `path`, following links: a link reports its target. An
    // entry directly in the folder this thread listed last is looked up
    // relative to that listing's open folder (as walks read the entries they
    // just listed); any other path is resolved whole.
    virtual FsResult<EntryStat> stat(const QByteArray& path) const;

    // As stat, without following a link: a link reports itself.
    virtual FsResult<EntryStat> lstat(const QByteArray& path) const;
};

// The shared real reader.
const DirReader& system_dir_reader();

}  // namespace platform
