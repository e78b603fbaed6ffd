/*
 * Rearranges pixels without computing new levels. Both quarter turns go through quarter_turn,
 * which walks the output in tiles and asks a callable where each pixel comes from; the flips copy
 * single pixels or whole rows. The bands run by for_rows never write the same output row twice.
 */
#include "app/imagemgr/viewer/ops_transform.h"

#include "app/imagemgr/viewer/pixel_ops.h"

#include <algorithm>
#include <cstring>

namespace ops_transform {

namespace {

// Output (X, Y) takes input (sx(X, Y), sy(X, Y)); the output is h x w.
// Tiles keep the column reads of the source inside the cache.
template <typename Src>
QImage quarter_turn(const QImage& img, Src source_of) {
    // The callers' lambdas hold the size of the image as passed in, so the conversion must keep
    // that size.
    const QImage src = pixel_ops::to_rgb(img);
    if (src.isNull()) return {};
    const int ow = src.height(), oh = src.width();
    QImage out = pixel_ops::new_rgb(ow, oh);
    const uchar* base = src.constBits();
    // Rows may be padded, so the step between them is the stride and not width * 3.
    const qsizetype stride = src.bytesPerLine();
    constexpr int kTile = 64;
    pixel_ops::for_rows(oh, ow, [&](int y0, int y1) {
        for (int ty = y0; ty < y1; ty += kTile)
            for (int tx = 0; tx < ow; tx += kTile) {
                // Tiles start at the band's first row and are cut at its end and at the right
                // side, so the last ones may be smaller than 64.
                const int ey = std::min(ty + kTile, y1), ex = std::min(tx + kTile, ow);
                for (int y = ty; y < ey; ++y) {
                    uchar* d = out.scanLine(y) + tx * 3;
                    for (int x = tx; x < ex; ++x, d += 3) {
                        const auto [sx, sy] = source_of(x, y);
                        const uchar* p = base + sy * stride + sx * 3;
                        d[0] = p[0];
                        d[1] = p[1];
                        d[2] = p[2];
                    }
                }
            }
    });
    return out;
}

}  // namespace

// In a 4 x 3 picture, output (0, 0) takes input (3, 0), the top right corner.
QImage rotate_left(const QImage& img) {
    const int w = img.width();
    // Output (X, Y) = input (w - 1 - Y, X).
    return quarter_turn(img, [w](int x, int y) { return std::pair<int, int>(w - 1 - y, x); });
}

// In a 4 x 3 picture, output (0, 0) takes input (0, 2), the bottom left corner.
QImage rotate_right(const QImage& img) {
    const int h = img.height();
    // Output (X, Y) = input (Y, h - 1 - X).
    return quarter_turn(img, [h](int x, int y) { return std::pair<int, int>(y, h - 1 - x); });
}

QImage flip_horizontal(const QImage& img) {
    return pixel_ops::map_rows(img, [](const QImage& src, int y, uchar* d) {
        const uchar* s = src.constScanLine(y);
        const int w = src.width();
        // Three bytes move as one unit, so the channel order inside a pixel is kept.
        for (int x = 0; x < w; ++x) std::memcpy(d + (w - 1 - x) * 3, s + x * 3, 3);
    });
}

QImage flip_vertical(const QImage& img) {
    const QImage src = pixel_ops::to_rgb(img);
    if (src.isNull()) return {};
    const int w = src.width(), h = src.height();
    QImage out = pixel_ops::new_rgb(w, h);
    pixel_ops::for_rows(h, w, [&](int y0, int y1) {
        // Each source row has its own target row; with an odd height the middle one lands on
        // itself. Copying width * 3 bytes leaves row padding out.
        for (int y = y0; y < y1; ++y) std::memcpy(out.scanLine(h - 1 - y), src.constScanLine(y), size_t(w) * 3);
    });
    return out;
}

}  // namespace ops_transform
