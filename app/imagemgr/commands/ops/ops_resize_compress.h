#pragma once
// Resize and compress in place: each image is resized (when enabled), capped,
// optionally stripped and re-encoded, then written over its own file through a
// temporary sibling, after its first state was copied once into
// ".morel_orig_compress" beside it. A PNG with conversion on yields a JPEG
// beside it instead (an existing one is backed up first); the PNG stays.
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/imagemgr/commands/ops/ops_resize.h"

namespace imagemgr::ops {

inline const QString MOREL_ORIG_COMPRESS_DIRNAME = QStringLiteral(".morel_orig_compress");

struct ResizeCompressSettings {
    bool resize_enabled = true;
    ResizeSettings resize;
    CompressSettings compress;  // subfolder_name is not used
};

// (ok, fail); every failed path has an entry in `errors` (when given, in
// list order) naming the file and the cause. A failed backup fails the file
// untouched ("could not back up: <cause>"). Nothing is printed.
OkFail resize_compress_images(const QStringList& paths, const ResizeCompressSettings& settings,
                              const BatchControl* control = nullptr, PathErrors* errors = nullptr);

}  // namespace imagemgr::ops
