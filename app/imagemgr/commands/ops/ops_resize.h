#pragma once
// In-place batch resize: each image is rewritten under its own path and format
// at the size the settings give, through a temporary sibling and one rename
// (the platform's commit_file),
// after its first state was copied once into platform::ORIGINALS_DIRNAME
// beside it.
// Synchronous; the images are worked on in parallel inside the call.
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/imagemgr/commands/ops/resize_settings.h"
#include "app/platform/backups.h"

#include <QStringList>

namespace imagemgr::ops {

inline const QString& MOREL_ORIGINALS_DIRNAME = platform::ORIGINALS_DIRNAME;

// ok: images rewritten or already at their computed size (left untouched);
// fail: every other path, each with an entry in `errors` (in list order)
// naming the file and the cause. An image whose backup cannot be made fails
// untouched ("could not back up: <cause>"). No output folders.
BatchOutcome resize_images_to_subfolder(const QStringList& paths, const ResizeSettings& settings,
                                        const BatchControl* control = nullptr);

}  // namespace imagemgr::ops
