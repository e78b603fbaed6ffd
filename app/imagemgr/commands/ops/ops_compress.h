#pragma once
// Batch compress: a compressed copy of each image in a folder inside the
// image's own folder. Sources are never written. Synchronous; the images are
// worked on in parallel inside the call, results in list order.
#include "app/imagemgr/commands/ops/batch_runner.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace imagemgr::ops {

struct CompressSettings {
    int quality = 85;
    QString subfolder_name = QStringLiteral("compressed");
    bool strip_metadata = false;
    bool convert_png_to_jpeg = false;
    int png_to_jpeg_quality = 85;
    int limit_longest_side = 0;
};

// (source path, message naming the file and the cause)
using PathErrors = QList<QPair<QString, QString>>;

struct BatchOutcome {
    int ok = 0;
    int fail = 0;
    int cancelled = 0;           // not started: the batch was cancelled first
    QStringList output_folders;  // each once, ascending by code unit
    PathErrors errors;           // in list order
};

// The output folder name: trimmed; "compressed" when it is empty or is not one
// plain name ("." or "..", a separator or NUL inside, an absolute path).
QString compress_folder_name(const QString& subfolder_name);

BatchOutcome compress_images(const QStringList& paths, const CompressSettings& settings,
                             const BatchControl* control = nullptr);

}  // namespace imagemgr::ops
