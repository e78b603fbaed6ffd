#pragma once
// The JPEG library's own decode at a DCT scale, strict: any warning (a cut
// or garbled stream) makes it fail, as the program's strict decoders do.
// Grey comes out as RGB so pictures compare band by band.
#include <QByteArray>
#include <QImage>

namespace fuzz {

QImage libjpeg_decode(const QByteArray& jpeg, int scale);

// Mean and largest difference per band over the area both pictures cover.
struct Difference {
    double mean = 0;
    int max = 0;
};
Difference difference(const QImage& a, const QImage& b);

}  // namespace fuzz
