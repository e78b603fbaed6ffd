#pragma once
// Light smoothing: a 5x5 convolution of each channel (weights summing to 100,
// heavy centre), edge pixels repeated beyond the border. Any image in, a new
// 8-bit RGB image of the same size out.
#include <QImage>

namespace ops_bg_cleanup {

QImage bg_cleanup_light(const QImage& img);

}  // namespace ops_bg_cleanup
