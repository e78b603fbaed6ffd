#pragma once
// Colour effects of the viewer's one-shot tools. Any image in, a new 8-bit
// RGB image of the same size out; the input is never changed.
#include <QImage>

namespace fx_effects {

// Convert image to black and white, returned as RGB.
QImage apply_black_and_white(const QImage& img);

// Apply a warm sepia tone to the image.
QImage apply_sepia(const QImage& img);

}  // namespace fx_effects
