#include "app/visual_editor/opened_file.h"

namespace visual_editor {

void OpenedFile::remember(const QString& path) {
    _path = path;
    _stamp = platform::file_stamp(path);
}

bool OpenedFile::changed_on_disk(const QString& path) const {
    if (!_stamp || path != _path) return false;
    const std::optional<platform::FileStamp> now = platform::file_stamp(path);
    return now && *now != *_stamp;
}

}  // namespace visual_editor
