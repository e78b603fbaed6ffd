#pragma once
// The image extensions each part of the program accepts, in one place. Lower
// case with the dot; look a name up with is_image_name. Functions, so that
// they are ready even for code that runs before main().
#include <QString>
#include <QStringList>

#include "app/platform/file_names.h"

namespace image_exts {

// What the launcher gathers into a project (added files and folders).
inline const QStringList& PROJECT() {
    static const QStringList exts = {
        QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),  QStringLiteral(".webp"),
        QStringLiteral(".bmp"), QStringLiteral(".tif"),  QStringLiteral(".tiff"), QStringLiteral(".heic"),
    };
    return exts;
}

// Pictures that a project does not take: named when an added folder holds
// them, rather than left out without a word.
inline const QStringList& NOT_PROJECT() {
    static const QStringList exts = {QStringLiteral(".gif"), QStringLiteral(".heif"), QStringLiteral(".avif"),
                                     QStringLiteral(".jxl")};
    return exts;
}

// What a run needs in `input` before it starts, and what the ZIP export packs.
inline const QStringList& RUN_INPUT() {
    static const QStringList exts = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                     QStringLiteral(".webp")};
    return exts;
}

// What the batch scripts read.
inline const QStringList& SCRIPT_INPUT() {
    static const QStringList exts = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png")};
    return exts;
}

// What the advanced rename tool's "images only" keeps.
inline const QStringList& RENAME() {
    static const QStringList exts = {QStringLiteral(".jpg"),  QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                     QStringLiteral(".webp"), QStringLiteral(".bmp"),  QStringLiteral(".tif"),
                                     QStringLiteral(".tiff")};
    return exts;
}

// True when the last extension of `file_name`, lower-cased, is in `exts`.
inline bool is_image_name(const QString& file_name, const QStringList& exts) {
    const QString ext = platform::file_suffix_lower(file_name);
    return !ext.isEmpty() && exts.contains(ext);
}

}  // namespace image_exts
