#pragma once
// Light deblur: an unsharp mask over our own Gaussian blur (radius 2 as the
// standard deviation, 120 percent, threshold 3). Borders repeat the edge.
// Any image in, a new 8-bit RGB image of the same size out.
#include <QImage>

#include <vector>

namespace ops_deblur {

QImage deblur_light(const QImage& img);

// The normalised 1-D Gaussian weights of the blur (2 * 3 * sigma + 1 taps).
std::vector<float> gaussian_weights(double sigma);

}  // namespace ops_deblur
