#pragma once
// Splitting file names and forming the one path under which a file is kept.
#include <QString>

namespace platform {

// The last extension of a file name with its dot ("photo.JPG" -> ".JPG"); none
// when the only dot is the first or the last character (".jpg", "name.").
QString file_suffix(const QString& file_name);

// The name without file_suffix ("a.b.jpg" -> "a.b", ".jpg" -> ".jpg").
QString file_stem(const QString& file_name);

// file_suffix lower-cased, for lookups in extension sets.
QString file_suffix_lower(const QString& file_name);

// The canonical path (links resolved) when the file exists, else the cleaned
// absolute path.
QString canonical_or_clean(const QString& path);

}  // namespace platform
