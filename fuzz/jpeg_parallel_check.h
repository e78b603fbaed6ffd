#pragma once
// What the viewer's reduced JPEG decoders promise, checked for one input:
// null or a picture of the frame's size at that scale; for a strict one,
// also only for a file the JPEG library reads without damage, and then its
// own picture with chroma repeated as the decoders repeat it (to within the
// rounding of another IDCT).
#include "jpeg_reference.h"
#include "jpeg_seeds.h"
#include "image/jpeg_markers.h"

#include <QImage>

#include <cstddef>
#include <cstdlib>
#include <cstdint>

namespace fuzz {

using ReducedDecode = QImage (*)(const QByteArray& data, int scale, int orientation, int threads);

inline int check_reduced_decode(const std::uint8_t* data, std::size_t size, ReducedDecode decode, bool strict) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The scale and the number of threads vary with the input.
    const int scale = 2 << (size % 3);
    const int threads = 1 + int(size / 3 % 8);
    const QImage got = decode(bytes, scale, 0, threads);
    if (got.isNull()) return 0;
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(bytes);
    require(mk.has_value(), "decoded a file whose markers do not walk");
    require(got.width() == (mk->frame.width + scale - 1) / scale && got.height() == (mk->frame.height + scale - 1) / scale,
            "a picture of another size than the frame's at the scale");
    if (!strict) return 0;
    const QImage expected = libjpeg_decode(bytes, scale, true);
    require(!expected.isNull(), "decoded a file the JPEG library refuses");
    require(std::abs(got.width() - expected.width()) <= 1 && std::abs(got.height() - expected.height()) <= 1,
            "a picture of another size than the library's");
    const Difference d = difference(got, expected);
    require(d.mean < 2.0 && d.max < 24, "a picture far from the library's");
    return 0;
}

}  // namespace fuzz
