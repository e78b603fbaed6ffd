#pragma once
// Listing one folder and reading one entry's metadata, for walks that must be
// fast on large trees. Paths are the file system's bytes (local 8-bit), so a
// name that is not valid UTF-8 can still be read back.
#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {

// The outcome of one reader call. PermissionDenied (EACCES, EPERM) is kept
// apart because walks give up a folder they may not read, and Missing (ENOENT,
// ENOTDIR) because an entry may vanish or a link may point nowhere while a
// walk runs; every other failure is Failed. Each failure has the cause and the
// path in the error text.
enum class FsStatus { Ok, PermissionDenied, Missing, Failed };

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
    // the listing does not say. `out` is replaced.
    virtual FsStatus list(const QByteArray& dir, std::vector<DirListEntry>& out, QString* error) const;

    // One statx of `path`, following links: a link reports its target. An
    // entry directly in the folder this thread listed last is looked up
    // relative to that listing's open folder (as walks read the entries they
    // just listed); any other path is resolved whole.
    virtual FsStatus stat(const QByteArray& path, EntryStat& out, QString* error) const;

    // As stat, without following a link: a link reports itself.
    virtual FsStatus lstat(const QByteArray& path, EntryStat& out, QString* error) const;
};

// The shared real reader.
const DirReader& system_dir_reader();

}  // namespace platform
