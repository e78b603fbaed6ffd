#pragma once
// The image extensions each part of the program accepts, in one place. Lower
// case with the dot; look a name up with is_image_name.
#include "app/platform/file_names.h"

#include <QString>
#include <QStringList>

namespace image_exts {

// What the launcher gathers into a project (added files and folders).
inline const QStringList PROJECT = {
    QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".webp"),
    QStringLiteral(".bmp"), QStringLiteral(".tif"),  QStringLiteral(".tiff"), QStringLiteral(".heic"),
};

// What a run needs in `input` before it starts, and what the ZIP export packs.
inline const QStringList RUN_INPUT = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                      QStringLiteral(".webp")};

// What the batch scripts read.
inline const QStringList SCRIPT_INPUT = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png")};

// What the advanced rename tool's "images only" keeps.
inline const QStringList RENAME = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                   QStringLiteral(".webp"), QStringLiteral(".bmp"),  QStringLiteral(".tif"),
                                   QStringLiteral(".tiff")};

// True when the last extension of `file_name`, lower-cased, is in `exts`.
inline bool is_image_name(const QString& file_name, const QStringList& exts) {
    const QString ext = platform::file_suffix_lower(file_name);
    return !ext.isEmpty() && exts.contains(ext);
}

}  // namespace image_exts
