#pragma once
// The size of a JPEG decoded at a DCT scale (1/2, 1/4, 1/8), one rule for
// every decoder of the library. libjpeg (and what follows it: Qt's reader,
// the striped and parallel decoders) rounds each side up; libvips' loader
// rounds it down, leaving libjpeg's last column and row out (750 x 500 for a
// 6001 x 4001 JPEG at 1/8, where libjpeg gives 751 x 501).
#include <QSize>

namespace jpeg_shrink {

enum class Decoder {
    libjpeg,  // libjpeg itself, Qt's JPEG reader, the striped and parallel decoders
    libvips,  // libvips' JPEG loader with its "shrink" option
};

// One side of `side` pixels decoded at 1/`shrink` (1 or less: whole) by `decoder`.
int scaled_side(int side, int shrink, Decoder decoder);
// Both sides of `full` at 1/`shrink`; an invalid size stays as it is.
QSize scaled_size(QSize full, int shrink, Decoder decoder);

// 8, 4 or 2: the largest DCT scale at which `decoder` still gives at least
// `need` pixels on each side of a `full` picture (both in the file's own
// frame); 1 when none does or a size is invalid.
int largest_covering(QSize full, QSize need, Decoder decoder);

}  // namespace jpeg_shrink
