/*
 * Gives the size a JPEG has once a decoder shrinks it and, the other way round, the strongest
 * shrink that still covers a wanted size.
 */
#include "image/jpeg_shrink.h"

namespace jpeg_shrink {

int scaled_side(int side, int shrink, Decoder decoder) {
    if (shrink <= 1) return side;
    return decoder == Decoder::libjpeg ? (side + shrink - 1) / shrink : side / shrink;
}

QSize scaled_size(QSize full, int shrink, Decoder decoder) {
    if (!full.isValid()) return full;
    return {scaled_side(full.width(), shrink, decoder), scaled_side(full.height(), shrink, decoder)};
}

int largest_covering(QSize full, QSize need, Decoder decoder) {
    if (!full.isValid() || !need.isValid()) return 1;
    // Strongest first, so the first hit wins: for 6001 x 4001 and a need of 1000 x 600, libjpeg's
    // 751 x 501 fails at 8 and 1501 x 1001 passes at 4.
    for (const int shrink : {8, 4, 2}) {
        const QSize scaled = scaled_size(full, shrink, decoder);
        if (scaled.width() >= need.width() && scaled.height() >= need.height()) return shrink;
    }
    return 1;
}

}  // namespace jpeg_shrink
