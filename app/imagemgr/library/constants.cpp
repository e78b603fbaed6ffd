/*
 * Decides by suffix whether a file is a picture, a video or either, and by name whether a folder
 * holds backups. Each set is built at its first use and then shared by reference.
 */
#include "app/imagemgr/library/constants.h"

#include "app/platform/backups.h"
#include "app/platform/file_names.h"

namespace imagemgr {

const QSet<QString>& IMAGE_EXTS() {
    static const QSet<QString> exts{".jpg", ".jpeg", ".png", ".webp", ".gif",
                                    ".bmp", ".tif",  ".tiff", ".heic", ".heif"};
    return exts;
}

const QSet<QString>& VIDEO_EXTS() {
    static const QSet<QString> exts{".mp4", ".m4v", ".mov", ".avi", ".wmv"};
    return exts;
}

const QSet<QString>& MEDIA_EXTS() {
    static const QSet<QString> exts = IMAGE_EXTS() | VIDEO_EXTS();
    return exts;
}

namespace {
// Cuts off the folders first, so a dot in a folder name is not taken for a suffix: "/a.jpg/notes"
// is tested as "notes".
QString suffix_of(const QString& name_or_path) {
    const qsizetype slash = name_or_path.lastIndexOf(QLatin1Char('/'));
    return platform::file_suffix_lower(slash < 0 ? name_or_path : name_or_path.mid(slash + 1));
}
}  // namespace

bool is_image_file(const QString& name_or_path) { return IMAGE_EXTS().contains(suffix_of(name_or_path)); }
bool is_video_file(const QString& name_or_path) { return VIDEO_EXTS().contains(suffix_of(name_or_path)); }
bool is_media_file(const QString& name_or_path) { return MEDIA_EXTS().contains(suffix_of(name_or_path)); }

bool is_backup_folder_name(const QString& name) {
    // The argument is lower-cased before the lookup, so names added here must be lower case. A
    // whole path does not match; pass the last part.
    static const QSet<QString> names{platform::ORIGINALS_DIRNAME, QStringLiteral("morel_originals"),
                                     QStringLiteral(".morel_orig_compress")};
    return names.contains(name.toLower());
}

}  // namespace imagemgr
