#pragma once
// Quarter turns and mirrors: pure pixel moves, every value kept. Any image
// in, a new 8-bit RGB image out; the input is never changed.
#include <QImage>

namespace ops_transform {

// 90 degrees counter-clockwise: input (x, y) lands at (y, w - 1 - x).
QImage rotate_left(const QImage& img);
// 90 degrees clockwise: input (x, y) lands at (h - 1 - y, x).
QImage rotate_right(const QImage& img);
// Left and right exchanged.
QImage flip_horizontal(const QImage& img);
// Top and bottom exchanged.
QImage flip_vertical(const QImage& img);

}  // namespace ops_transform
