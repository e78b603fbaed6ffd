// Neighbourhood filters, geometry and the libvips bridge of the pixel primitives.
#include "app/imagemgr/viewer/pixel_ops.h"

#include "image/image_io.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace pixel_ops {

namespace {

// Sorts in place, ascending. The first two swaps bring the largest value to c, the third orders
// the other two.
inline void sort3(int& a, int& b, int& c) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
}

// Raises the smaller of a and b to the larger one capped by c. For 5, 9, 7 that is max(5, min(9,
// 7)) = 7.
inline int med3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

QImage median3x3(const QImage& img) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const int w = src.width(), h = src.height();
    QImage out = new_rgb(w, h);
    // Counts each pixel four times, so the work is split from 65536 pixels on.
    for_rows(h, qint64(w) * 4, [&](int y0, int y1) {
        // Each column's three values sorted once; the median of the 3x3 window
        // is then the median of (largest low, middle median, smallest high).
        std::vector<int> lo(size_t(w) * 3), mid(size_t(w) * 3), hi(size_t(w) * 3);
        for (int y = y0; y < y1; ++y) {
            const uchar* up = src.constScanLine(std::max(y - 1, 0));
            const uchar* cur = src.constScanLine(y);
            const uchar* dn = src.constScanLine(std::min(y + 1, h - 1));
            // Channels are interleaved, so each byte position is a column of its own here.
            for (int i = 0; i < w * 3; ++i) {
                int a = up[i], b = cur[i], c = dn[i];
                sort3(a, b, c);
                lo[i] = a;
                mid[i] = b;
                hi[i] = c;
            }
            uchar* d = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int l = std::max(x - 1, 0) * 3, m = x * 3, r = std::min(x + 1, w - 1) * 3;
                for (int c = 0; c < 3; ++c) {
                    const int max_lo = std::max({lo[l + c], lo[m + c], lo[r + c]});
                    const int min_hi = std::min({hi[l + c], hi[m + c], hi[r + c]});
                    const int med_mid = med3(mid[l + c], mid[m + c], mid[r + c]);
                    d[m + c] = uchar(med3(max_lo, med_mid, min_hi));
                }
            }
        }
    });
    return out;
}

// The check behind enlarge_2x calls this directly; going through resize_lanczos would enter the
// same call_once again.
QImage detail::resize_with_libvips(const QImage& src, int w, int h) {
    image_io::init(QCoreApplication::applicationFilePath());
    bool from_vips = false;
    const platform::Result<QImage> out = image_io::attempt(
        {},
        [&] {
            // Declared outside the view's expression so that it lives until the result has been
            // converted.
            QByteArray packed;
            const vips::VImage scaled = image_io::resize_exact(image_io::view_of(src, packed), {w, h});
            // The QImage takes over libvips' buffer: no second copy of a large result.
            return image_io::to_qimage(scaled);
        },
        &from_vips);
    // The image library refuses a picture it cannot hold; libvips says why it failed.
    if (!out && !from_vips) out_of_memory(w, h);
    if (!out) throw ImageError(out.error().cause().toStdString());
    // The check behind enlarge_2x compares rows byte by byte on the strength of this size and
    // format.
    if (out.value().size() != QSize(w, h) || out.value().format() != src.format())
        throw ImageError("The resized image has an unexpected size");
    return out.value();
}

QImage resize_lanczos(const QImage& img, int w, int h) {
    if (img.isNull()) return {};
    // A null image has already returned null; a size without pixels is an error instead.
    if (w <= 0 || h <= 0) throw ImageError(QStringLiteral("Cannot resize to %1 × %2").arg(w).arg(h).toStdString());
    const QImage src = img.format() == QImage::Format_Grayscale8 ? img : to_rgb(img);
    // Both sides must double exactly. The 64-bit products keep the doubling from overflowing.
    if (qint64(w) == 2 * qint64(src.width()) && qint64(h) == 2 * qint64(src.height())) {
        QImage out = detail::enlarge_2x(src);
        // Null means the own loops do not apply, and libvips does the work below.
        if (!out.isNull()) return out;
    }
    return detail::resize_with_libvips(src, w, h);
}

QImage crop(const QImage& img, int left, int top, int right, int bottom) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    // Must come before the box is built: with right > left, right - 1 cannot overflow.
    if (right <= left || bottom <= top) return {};
    // QRect's corners are inclusive, hence the - 1: left 10 and right 20 cover columns 10 to 19.
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(src.rect());
    if (box.isEmpty()) return {};
    QImage out = src.copy(box);
    if (out.isNull()) out_of_memory(box.width(), box.height());
    return out;
}

namespace {

// Keys' cubic convolution kernel with a = -0.5.
inline void cubic_weights(float t, float w[4]) {
    // t is the position between the second and third sample, from 0 up to 1; the four samples lie
    // 1 + t, t, 1 - t and 2 - t away. t = 0 gives 0, 1, 0, 0, and t = 0.5 gives -1, 9, 9, -1
    // sixteenths.
    const float a = -0.5f;
    const float t1 = t + 1.0f, t2 = 1.0f - t, t3 = 2.0f - t;
    w[0] = ((a * t1 - 5.0f * a) * t1 + 8.0f * a) * t1 - 4.0f * a;
    w[1] = ((a + 2.0f) * t - (a + 3.0f)) * t * t + 1.0f;
    w[2] = ((a + 2.0f) * t2 - (a + 3.0f)) * t2 * t2 + 1.0f;
    w[3] = ((a * t3 - 5.0f * a) * t3 + 8.0f * a) * t3 - 4.0f * a;
}

// The kernel's negative weights can push a sum below 0 or above 255. The negated test also sends
// NaN to 0.
inline std::uint8_t round_level(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return std::uint8_t(std::lrintf(v));
}

}  // namespace

// Walks the output and looks up where each pixel came from, so no output pixel is left unwritten.
QImage rotate_bicubic(const QImage& img, double degrees) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const int w = src.width(), h = src.height();
    QImage out = new_rgb(w, h);
    const double rad = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double cx = w / 2.0, cy = h / 2.0;
    const uchar* base = src.constBits();
    const qsizetype stride = src.bytesPerLine();
    // Each pixel reads 16 samples, so rows count eightfold and splitting begins at 32768 pixels.
    for_rows(h, w * 8, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uchar* d = out.scanLine(y);
            const double oy = y + 0.5 - cy;
            for (int x = 0; x < w; ++x, d += 3) {
                // Inverse of a counter-clockwise turn (y grows downwards), in pixel-index units.
                const double ox = x + 0.5 - cx;
                // Turns about the centre in pixel-centre coordinates, then returns to indices. At
                // 90 degrees in a 4 x 4 image, output (0, 0) reads u = 3, v = 0: the top right
                // corner moves to the top left.
                const double u = c * ox - s * oy + cx - 0.5;
                const double v = s * ox + c * oy + cy - 0.5;
                // The picture's area reaches half a pixel beyond its outermost pixel centres.
                if (u < -0.5 || v < -0.5 || u >= w - 0.5 || v >= h - 0.5) {
                    d[0] = d[1] = d[2] = 255;
                    continue;
                }
                // floor rather than a plain cast, because u can be as low as -0.5: -0.25 must give
                // index -1 and fraction 0.75.
                const int ix = int(std::floor(u)), iy = int(std::floor(v));
                float wx[4], wy[4];
                cubic_weights(float(u - ix), wx);
                cubic_weights(float(v - iy), wy);
                float acc[3] = {0.0f, 0.0f, 0.0f};
                // True when all 4 x 4 samples lie in the image, which makes clamping needless.
                // Otherwise edge pixels are repeated.
                const bool inside = ix >= 1 && iy >= 1 && ix + 2 < w && iy + 2 < h;
                for (int j = 0; j < 4; ++j) {
                    const int sy = inside ? iy - 1 + j : std::clamp(iy - 1 + j, 0, h - 1);
                    const uchar* row = base + sy * stride;
                    // Sums across each row first, then weights the four row sums downwards.
                    // Rounding waits until the end, so overshoot within a row is kept.
                    float racc[3] = {0.0f, 0.0f, 0.0f};
                    for (int i = 0; i < 4; ++i) {
                        const int sx = inside ? ix - 1 + i : std::clamp(ix - 1 + i, 0, w - 1);
                        const uchar* p = row + sx * 3;
                        racc[0] += wx[i] * p[0];
                        racc[1] += wx[i] * p[1];
                        racc[2] += wx[i] * p[2];
                    }
                    acc[0] += wy[j] * racc[0];
                    acc[1] += wy[j] * racc[1];
                    acc[2] += wy[j] * racc[2];
                }
                d[0] = round_level(acc[0]);
                d[1] = round_level(acc[1]);
                d[2] = round_level(acc[2]);
            }
        }
    });
    return out;
}

}  // namespace pixel_ops
