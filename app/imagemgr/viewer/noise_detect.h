#pragma once
// How noisy an image looks: the variance of the Laplacian of a grey copy
// reduced to at most MAX_DIM pixels on its longest side, and its label.
#include <QImage>
#include <QSize>
#include <QString>

#include <utility>

namespace noise_detect {

inline constexpr int MAX_DIM = 800;

// The size the grey copy is measured at (sides truncated after scaling).
QSize measured_size(int w, int h);

// "Low" below 200, "Medium" below 800, else "High".
QString label_for(double score);

// (label, score); never throws: any failure, a null image included, gives
// ("—", 0.0).
std::pair<QString, double> estimate_noise_level(const QImage& img);

// Population variance of the 3x3 Laplacian (0 1 0 / 1 -4 1 / 0 1 0, in 32-bit
// floats, edge pixels their own missing neighbours) of an 8-bit grey image.
double laplacian_variance(const QImage& grey);

}  // namespace noise_detect
