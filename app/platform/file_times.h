#pragma once
#include <QString>

namespace platform {

// Seconds since the epoch of the last change to `path` itself (a link's own
// time, never its target's); -1 when it cannot be read.
qint64 modified_secs_no_follow(const QString& path);

// The newest such time of `path` and, for a real folder, of everything below
// it (links inside are not followed); -1 when none can be read.
qint64 newest_modified_secs(const QString& path);

}  // namespace platform
