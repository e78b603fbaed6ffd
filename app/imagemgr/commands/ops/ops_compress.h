#pragma once
// Batch compress: a compressed copy of each image in a folder inside the
// image's own folder. Sources are never written. Synchronous; the images are
// worked on in parallel inside the call, results in list order.
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/platform/error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace imagemgr::ops {

struct CompressSettings {
    int quality = 85;
    QString subfolder_name = QStringLiteral("compressed");
    bool strip_metadata = false;
    bool convert_png_to_jpeg = false;
    int png_to_jpeg_quality = 85;
    int limit_longest_side = 0;
};

// How a batch command went, for every batch over the selected images.
struct BatchOutcome {
    struct Counts {
        int ok = 0;
        int fail = 0;
        int cancelled = 0;  // not started: the batch was cancelled first
        bool operator==(const Counts&) const = default;
    };

    int ok = 0;
    int fail = 0;
    int cancelled = 0;
    QStringList output_folders;  // each once, ascending by code unit; none for in-place work
    // The failures that name a cause, in list order: each error's path is the
    // item's source, its text names the file and the cause.
    QList<platform::Error> errors;
    // The outputs written under a numbered name ("photo (2).jpg") because an
    // earlier item of the run took the plain one: (source, output) in list order.
    QList<std::pair<QString, QString>> renamed;

    Counts counts() const { return {ok, fail, cancelled}; }
};

// The output folder name: trimmed; "compressed" when it is empty or is not one
// plain name ("." or "..", a separator or NUL inside, an absolute path).
QString compress_folder_name(const QString& subfolder_name);

BatchOutcome compress_images(const QStringList& paths, const CompressSettings& settings,
                             const BatchControl* control = nullptr);

}  // namespace imagemgr::ops
