#pragma once
// Whether a path may be opened as a picture: only a regular file (links
// followed) is, so a FIFO, a device or a folder named like an image is never
// opened (an open on a FIFO would wait for a writer for ever).
#include <QString>

namespace platform {

// True when `path` leads (links followed) to a regular file. Reads the file's
// status only; never opens it.
bool is_regular_file(const QString& path);

// The cause to report for a path that is_regular_file refuses: "is a
// folder" (also through a link), "not a regular file", or the system's
// reason when its status cannot be read (a dangling or looping link).
QString not_regular_cause(const QString& path);

// True when anything is at `path`: a file, a folder, or a link, a dangling
// one included (a rename or copy onto it must not go ahead).
bool exists_or_link(const QString& path);

}  // namespace platform
