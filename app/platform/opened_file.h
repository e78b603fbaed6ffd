#pragma once
// A file as this program last read or wrote it: its path and its stamp
// kept together, so that a later write can tell whether something else has
// written the file since (another program, or another run of ours) and not
// silently put an older picture over the newer one. A stamp is only ever
// compared with the file it was taken from.
#include "app/platform/file_identity.h"

#include <QString>

#include <optional>

namespace platform {

class OpenedFile {
public:
    OpenedFile() = default;
    // `path` with its stamp as it is now.
    explicit OpenedFile(const QString& path) { remember(path); }

    // Takes `path`'s stamp as it is now: after opening it, and after each
    // save to it.
    void remember(const QString& path);
    // `path` with a stamp taken earlier: before its bytes were read, so that
    // a change while they were read counts as a change.
    void remember(const QString& path, std::optional<FileStamp> stamp);
    // The same file under a new name (a rename keeps what it holds).
    void renamed(const QString& path) { _path = path; }
    // No file.
    void forget();

    const QString& path() const { return _path; }
    const std::optional<FileStamp>& stamp() const { return _stamp; }

    // Whether `path` is the remembered file and it was rewritten or replaced
    // since. A file gone since is no change: there is nothing on disk to lose.
    bool changed_on_disk(const QString& path) const;
    // The same for the remembered file itself.
    bool changed_on_disk() const { return changed_on_disk(_path); }

private:
    QString _path;
    std::optional<FileStamp> _stamp;
};

}  // namespace platform
