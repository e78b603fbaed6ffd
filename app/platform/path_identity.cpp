/*
 * Compares paths and names as text, so symbolic links are not resolved.
 */
#include "app/platform/path_identity.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString path_key(const QString& path) {
    // With current directory /p, "a/../x.jpg" becomes "/p/x.jpg"; the file need not exist.
    QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (file_names_fold_case()) key = key.toLower();
    return key;
}

bool same_path(const QString& a, const QString& b) {
    return path_key(a) == path_key(b);
}

bool same_file_name(const QString& a, const QString& b) {
    return file_names_fold_case() ? a.toLower() == b.toLower() : a == b;
}

}  // namespace platform
