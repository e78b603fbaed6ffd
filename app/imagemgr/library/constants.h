#pragma once
// The suffix sets that decide which files count as pictures, videos or media
// anywhere in the image manager (folder view, feed, folder tree, search).
// Members are lower case with their leading dot; a file is tested by its last
// extension, lower-cased (platform::file_suffix_lower).
#include <QSet>
#include <QString>

namespace imagemgr {

const QSet<QString>& IMAGE_EXTS();
const QSet<QString>& VIDEO_EXTS();
// The union of the two, built once.
const QSet<QString>& MEDIA_EXTS();

// Tests of a file name or path by its last extension.
bool is_image_file(const QString& name_or_path);
bool is_video_file(const QString& name_or_path);
bool is_media_file(const QString& name_or_path);

// The folders where edits keep each file's first state (".morel_originals",
// its spelling without the dot, ".morel_orig_compress"), by name in any case:
// never listed as library folders in the feed, the tree or the search.
bool is_backup_folder_name(const QString& name);

}  // namespace imagemgr
