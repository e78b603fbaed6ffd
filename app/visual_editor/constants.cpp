/*
 * Computes one folder path on the first call and returns the stored result afterwards.
 */
#include "app/visual_editor/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace visual_editor {

QString ROOT_DIR() {
    static const QString root = [] {
        const QString joined = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("app/visual_editor"));
        const QString resolved = QFileInfo(joined).canonicalFilePath();
        // canonicalFilePath is empty when nothing exists there, hence the second form.
        return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(joined).absoluteFilePath()) : resolved;
    }();
    return root;
}

}  // namespace visual_editor
