#pragma once
// The JPEG library's own decode, strict about the picture's data: an error,
// or a warning that the entropy-coded data is damaged (cut, garbled, out of
// step), makes it fail, as the program's strict decoders fail. A warning about
// a marker beside the picture (an unknown JFIF revision, an unknown Adobe
// transform code) is no damage and does not.
#include <QByteArray>
#include <QImage>

#include <optional>

namespace fuzz {

// At 1/`scale` (1, 2, 4 or 8), grey coming out as RGB so pictures compare band
// by band. With `replicate_chroma` the library repeats chroma samples where it
// upsamples, as the program's reduced decoders do, instead of smoothing them.
// Null for a refused file and for pictures of other than 1 or 3 components.
QImage libjpeg_decode(const QByteArray& jpeg, int scale, bool replicate_chroma = false);

// The samples of every component as stored (no colour conversion, any number
// of components, CMYK included), full size, interleaved per pixel: what a
// lossless re-coding must give back unchanged.
struct Samples {
    int width = 0;
    int height = 0;
    int components = 0;
    QByteArray bytes;
    bool operator==(const Samples&) const = default;
};
std::optional<Samples> libjpeg_samples(const QByteArray& jpeg);

// Mean and largest difference per band over the area both pictures cover.
struct Difference {
    double mean = 0;
    int max = 0;
};
Difference difference(const QImage& a, const QImage& b);

}  // namespace fuzz
