/*
 * Hands the picture back converted to 8-bit RGB, with no geometry applied.
 */
#include "app/imagemgr/viewer/ops_perspective.h"

#include "app/imagemgr/viewer/pixel_ops.h"

namespace ops_perspective {

QImage perspective_identity(const QImage& img) { return pixel_ops::to_rgb(img); }

}  // namespace ops_perspective
