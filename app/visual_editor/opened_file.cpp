/*
 * Keeps one path with the file stamp taken for it, and reports a change only when both stamps
 * exist and differ; another path never counts as changed.
 */
#include "app/visual_editor/opened_file.h"

namespace visual_editor {

void OpenedFile::remember(const QString& path) { remember(path, platform::file_stamp(path)); }

void OpenedFile::remember(const QString& path, std::optional<platform::FileStamp> stamp) {
    _path = path;
    _stamp = std::move(stamp);
}

bool OpenedFile::changed_on_disk(const QString& path) const {
    if (!_stamp || path != _path) return false;
    const std::optional<platform::FileStamp> now = platform::file_stamp(path);
    return now && *now != *_stamp;
}

}  // namespace visual_editor
