#include "app/platform/file_names.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
qsizetype suffix_dot(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file_name.size() - 1) return -1;
    return dot;
}
}  // namespace

QString file_suffix(const QString& file_name) {
    const qsizetype dot = suffix_dot(file_name);
    return dot < 0 ? QString() : file_name.mid(dot);
}

QString file_stem(const QString& file_name) {
    const qsizetype dot = suffix_dot(file_name);
    return dot < 0 ? file_name : file_name.left(dot);
}

QString file_suffix_lower(const QString& file_name) {
    return file_suffix(file_name).toLower();
}

QString canonical_or_clean(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace platform
