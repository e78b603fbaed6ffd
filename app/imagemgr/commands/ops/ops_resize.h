#pragma once
// In-place batch resize: each image is rewritten under its own path and format
// at the size the settings give, through a temporary sibling and one rename
// (the platform's commit_file),
// after its first state was copied once into ".morel_originals" beside it.
// Synchronous; the images are worked on in parallel inside the call.
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/imagemgr/commands/ops/resize_settings.h"

#include <QStringList>

namespace imagemgr::ops {

inline const QString MOREL_ORIGINALS_DIRNAME = QStringLiteral(".morel_originals");

struct OkFail {
    int ok = 0;
    int fail = 0;
    int cancelled = 0;  // not started: the batch was cancelled first
    bool operator==(const OkFail&) const = default;
};

// ok: images rewritten or already at their computed size (left untouched);
// fail: every other path, each with an entry in `errors` (when given, in list
// order) naming the file and the cause. An image whose backup cannot be made
// fails untouched ("could not back up: <cause>").
OkFail resize_images_to_subfolder(const QStringList& paths, const ResizeSettings& settings,
                                  const BatchControl* control = nullptr, PathErrors* errors = nullptr);

}  // namespace imagemgr::ops
