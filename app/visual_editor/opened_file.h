#pragma once
// The document's file as the editor last read or wrote it, so that a Save
// can tell whether something else has written the file since (another
// program, or another run of ours) and not silently put the older picture
// over the newer one.
#include "app/platform/file_identity.h"

#include <QString>

#include <optional>

namespace visual_editor {

class OpenedFile {
public:
    // Takes `path`'s stamp as it is now: after opening it, and after each
    // save to it.
    void remember(const QString& path);
    // The same with the stamp `path` had when it was read (a read off the
    // interface thread takes it before the pixels).
    void remember(const QString& path, std::optional<platform::FileStamp> stamp);
    // Whether `path` is the remembered file and it was rewritten or replaced
    // since. A file gone since is no change: there is nothing on disk to lose.
    bool changed_on_disk(const QString& path) const;

private:
    QString _path;
    std::optional<platform::FileStamp> _stamp;
};

}  // namespace visual_editor
