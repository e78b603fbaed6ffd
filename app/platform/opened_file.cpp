/*
 * Stores a path with its file stamp and, when asked, compares a fresh stamp against it.
 */
#include "app/platform/opened_file.h"

namespace platform {

void OpenedFile::remember(const QString& path) { remember(path, path.isEmpty() ? std::nullopt : file_stamp(path)); }

void OpenedFile::remember(const QString& path, std::optional<FileStamp> stamp) {
    _path = path;
    _stamp = std::move(stamp);
}

void OpenedFile::forget() {
    _path.clear();
    _stamp.reset();
}

bool OpenedFile::changed_on_disk(const QString& path) const {
    // With no stamp to compare, the answer is false: unknown counts as unchanged.
    if (!_stamp || path.isEmpty() || path != _path) return false;
    const std::optional<FileStamp> now = file_stamp(path);
    return now && *now != *_stamp;
}

}  // namespace platform
