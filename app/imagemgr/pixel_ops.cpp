/*
 * Computes colour, tone, filter and geometry edits on 8-bit images and returns each result as an
 * image, leaving the input unchanged. Inputs are brought to RGB888 by to_rgb, and the row loops
 * are shared out over the thread pool by for_rows, whose callbacks must write only to their own
 * rows. Per-channel edits are lookup tables that can be chained by compose, while edits that mix a
 * pixel with its grey or smoothed value use blend_table. Resizing and GIF encoding go through
 * libvips, whose errors are rethrown as ImageError.
 */
#include "app/imagemgr/pixel_ops.h"

#include "tools/image_io.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace pixel_ops {

namespace {

// Below this many pixels the thread hand-over costs more than it saves.
constexpr qint64 kParallelPixels = 1 << 18;

// QImage reports a failed allocation by being null, not by throwing, so callers turn that null
// into an exception here.
[[noreturn]] void out_of_memory(int w, int h) {
    throw ImageError(QStringLiteral("Not enough memory for a %1 × %2 image").arg(w).arg(h).toStdString());
}

}  // namespace

// The pixels start uninitialised, so the caller has to write every one. An empty size yields a
// null image without an error; only a null result for a positive size counts as lack of memory.
QImage new_rgb(int w, int h) {
    QImage out(w, h, QImage::Format_RGB888);
    if (out.isNull() && w > 0 && h > 0) out_of_memory(w, h);
    return out;
}

// Null in gives null out, so callers need a single null test after the conversion.
QImage to_rgb(const QImage& img) {
    if (img.isNull()) return {};
    // Images are never changed in place, so a shared RGB image is as good as a copy.
    if (img.format() == QImage::Format_RGB888) return img;
    QImage src = img;
    // Straight (not premultiplied) colours are kept as they are: no compositing.
    if (src.format() == QImage::Format_ARGB32_Premultiplied) src = src.convertToFormat(QImage::Format_ARGB32);
    // Alpha is dropped here. A half-transparent red held premultiplied as 128, 0, 0 was restored
    // to 255, 0, 0 by the step before, so it comes out as full red and not as a dark one.
    QImage out = src.convertToFormat(QImage::Format_RGB888);
    if (out.isNull()) out_of_memory(img.width(), img.height());
    return out;
}

// Calls fn with half-open row ranges that together cover 0 to rows exactly once, and returns when
// all are done, so fn may capture locals by reference. The ranges may run at the same time and in
// any order. row_cost is the work in one row, counted roughly in pixels.
void for_rows(int rows, qint64 row_cost, const std::function<void(int, int)>& fn) {
    if (rows <= 0) return;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    // A 500 × 500 image at cost 500 per row gives 250000, below the limit of 262144, and stays on
    // the calling thread; 512 × 512 reaches the limit and is split.
    if (rows < 2 || threads < 2 || qint64(rows) * std::max<qint64>(row_cost, 1) < kParallelPixels) {
        fn(0, rows);
        return;
    }
    // More bands than threads let a thread that finishes early take another band.
    const int bands = std::min(rows, threads * 4);
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(bands);
    for (int i = 0; i < bands; ++i) {
        // A band ends by the same formula that starts the next, so no row is lost or done twice:
        // 1000 rows in 12 bands split at 83, 166, 250 and so on. The product is 64-bit so that it
        // cannot overflow.
        const int a = int(qint64(rows) * i / bands);
        const int b = int(qint64(rows) * (i + 1) / bands);
        if (b > a) ranges.emplace_back(a, b);
    }
    QtConcurrent::blockingMap(ranges, [&fn](const std::pair<int, int>& r) { fn(r.first, r.second); });
}

QImage map_rows(const QImage& img, const std::function<void(const QImage& src, int y, uchar* dst)>& fn) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    QImage out = new_rgb(src.width(), src.height());
    // The non-const scanLine detaches a shared image. The result has one owner here, so the
    // concurrent calls all reach the same pixels; a copy of it made before this loop would break
    // that.
    for_rows(src.height(), src.width(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) fn(src, y, out.scanLine(y));
    });
    return out;
}

Lut identity_lut() {
    Lut t{};
    for (int i = 0; i < 256; ++i) t[i] = std::uint8_t(i);
    return t;
}

// Moves each level away from ref by the factor f: 1 keeps it, 0 gives ref. With f 1.5 and ref 100,
// level 120 becomes 130, while 20 works out at -20 and relies on clamp_level.
Lut scale_lut(double f, int ref) {
    Lut t{};
    for (int v = 0; v < 256; ++v) t[v] = clamp_level(ref + f * double(v - ref));
    return t;
}

QImage map_channels(const QImage& img, const Lut& r, const Lut& g, const Lut& b) {
    return map_pixels(img, [&](const uchar* s, uchar* d) {
        d[0] = r[s[0]];
        d[1] = g[s[1]];
        d[2] = b[s[2]];
    });
}

std::array<std::array<qint64, 256>, 3> histograms(const QImage& rgb) {
    const QImage src = to_rgb(rgb);
    const int h = src.height(), w = src.width();
    // Each row counts into its own table, so bands share no counters and need no lock. That costs
    // 6144 bytes a row, about 24 MB for 4000 rows. A null image has no rows and yields all zeros.
    std::vector<std::array<std::array<qint64, 256>, 3>> per_row(std::max(h, 0));
    for_rows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto& hist = per_row[y];
            for (auto& c : hist) c.fill(0);
            const uchar* s = src.constScanLine(y);
            for (int x = 0; x < w; ++x, s += 3) {
                ++hist[0][s[0]];
                ++hist[1][s[1]];
                ++hist[2][s[2]];
            }
        }
    });
    std::array<std::array<qint64, 256>, 3> total{};
    for (const auto& row : per_row)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) total[c][i] += row[c][i];
    return total;
}

// Builds one stretch table per channel: ignore cutoff percent of the pixels at each end, then
// spread the remaining range over 0 to 255. The channels are stretched independently, so the
// colour balance can shift.
std::array<Lut, 3> auto_contrast_luts(const QImage& rgb, double cutoff) {
    auto hists = histograms(rgb);
    const qint64 n = qint64(rgb.width()) * rgb.height();
    std::array<Lut, 3> luts{};
    for (int c = 0; c < 3; ++c) {
        auto& h = hists[c];
        if (cutoff > 0) {
            const auto trim = [&](int start, int step) {
                // k is the number of pixels still to be dropped from this end. With 1000 pixels
                // and a cutoff of 1 it starts at 10; bins of 4 and 9 then become 0 and 3, and the
                // range starts at the second bin.
                qint64 k = qint64(std::floor(double(n) * cutoff / 100.0));
                for (int i = start; i >= 0 && i < 256; i += step) {
                    if (k > h[i]) {
                        k -= h[i];
                        h[i] = 0;
                    } else {
                        h[i] -= k;
                        break;
                    }
                }
            };
            // Both trims work on the same counts, so a large cutoff can empty the histogram; the
            // search below then ends with lo at 256 and hi at -1.
            trim(0, 1);
            trim(255, -1);
        }
        int lo = 0, hi = 255;
        while (lo < 256 && h[lo] == 0) ++lo;
        while (hi >= 0 && h[hi] == 0) --hi;
        // Covers an emptied histogram and a channel with a single level, where the division below
        // would be by zero. Such a channel is left as it is.
        if (hi <= lo) {
            luts[c] = identity_lut();
            continue;
        }
        // For lo 50 and hi 200 the scale is 1.7 and the offset -85, so 50 maps to 0, 100 to 85 and
        // 200 to 255.
        const double scale = 255.0 / (hi - lo);
        const double offset = -lo * scale;
        for (int v = 0; v < 256; ++v) luts[c][v] = clamp_level(v * scale + offset);
    }
    return luts;
}

// Converting once up front lets the counting pass and the mapping pass use the same RGB image.
QImage auto_contrast(const QImage& img, double cutoff) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const auto luts = auto_contrast_luts(src, cutoff);
    return map_channels(src, luts[0], luts[1], luts[2]);
}

// Tabulates d + f * (v - d) for all pairs of levels, which spares the pixel loops the
// floating-point work. The first index is the value to blend from: with f 2, d 100 and v 120 the
// entry is 140; f 0 gives d and f 1 gives v.
std::unique_ptr<BlendTable> blend_table(double f) {
    auto t = std::make_unique<BlendTable>();
    for (int d = 0; d < 256; ++d)
        for (int v = 0; v < 256; ++v) t->v[d][v] = clamp_level(d + f * double(v - d));
    return t;
}

namespace {
// Declared early because mean_luma calls it, while its body stands beside the tuning code that
// also uses it.
int mean_luma_through(const QImage& src, const Lut& pre);
}  // namespace

int mean_luma(const QImage& img) { return mean_luma_through(to_rgb(img), identity_lut()); }

QImage brightness(const QImage& img, double f) {
    const Lut t = scale_lut(f, 0);
    return map_channels(img, t, t, t);
}

QImage contrast(const QImage& img, double f) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    // The pivot is the image's mean luminance, so the overall brightness stays roughly put. With a
    // mean of 120 and f 1.5, level 140 becomes 150 and 100 becomes 90.
    const Lut t = scale_lut(f, mean_luma(src));
    return map_channels(src, t, t, t);
}

QImage colour(const QImage& img, double f) {
    const auto table = blend_table(f);
    return map_pixels(img, [&](const uchar* s, uchar* d) {
        // The row is chosen by the pixel's own luminance, so f 0 gives grey and f above 1 pushes
        // the channels apart: at luminance 100 and f 1.5, a red of 140 becomes 160.
        const auto& row = table->v[luma(s[0], s[1], s[2])];
        d[0] = row[s[0]];
        d[1] = row[s[1]];
        d[2] = row[s[2]];
    });
}

// Blends each pixel with a smoothed version of itself: f below 1 softens, f above 1 exaggerates
// the difference from the surroundings.
QImage sharpness(const QImage& img, double f) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const auto table = blend_table(f);
    const int w = src.width(), h = src.height();
    QImage out = new_rgb(w, h);
    for_rows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Beyond the border the edge pixels stand in for their missing neighbours.
            const uchar* up = src.constScanLine(std::max(y - 1, 0));
            const uchar* mid = src.constScanLine(y);
            const uchar* dn = src.constScanLine(std::min(y + 1, h - 1));
            uchar* d = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                // Offsets are in bytes, three to a pixel. In an image one pixel wide all three
                // columns coincide.
                const int xl = std::max(x - 1, 0) * 3, xc = x * 3, xr = std::min(x + 1, w - 1) * 3;
                for (int c = 0; c < 3; ++c) {
                    const int sum = up[xl + c] + up[xc + c] + up[xr + c] + mid[xl + c] + 5 * mid[xc + c] +
                                    mid[xr + c] + dn[xl + c] + dn[xc + c] + dn[xr + c];
                    // The weights add up to 13, eight neighbours at 1 and the centre at 5, and the
                    // 6 rounds to nearest. A centre of 126 among neighbours of 100 sums to 1430
                    // and smooths to 110; with f 2 the result is 142.
                    const int smooth = (sum + 6) / 13;
                    d[xc + c] = table->v[smooth][mid[xc + c]];
                }
            }
        }
    });
    return out;
}

// Returns one byte per pixel in Grayscale8. resize_lanczos keeps that format, whereas functions
// that start with to_rgb expand it to three channels again.
QImage grey(const QImage& img) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const int w = src.width(), h = src.height();
    QImage out(w, h, QImage::Format_Grayscale8);
    if (out.isNull()) out_of_memory(w, h);
    for_rows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* s = src.constScanLine(y);
            uchar* d = out.scanLine(y);
            for (int x = 0; x < w; ++x, s += 3) d[x] = std::uint8_t(luma(s[0], s[1], s[2]));
        }
    });
    return out;
}

namespace {

// The first two swaps carry the largest value to c, and the third orders the other two: 3, 2, 1
// goes through 2, 3, 1 and 2, 1, 3 to 1, 2, 3.
inline void sort3(int& a, int& b, int& c) {
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
}

inline int med3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

QImage median3x3(const QImage& img) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const int w = src.width(), h = src.height();
    QImage out = new_rgb(w, h);
    // The cost is set at four times the width because a median takes more work per pixel, so
    // smaller images are split too. The column buffers are created inside the callback, which
    // gives each band its own.
    for_rows(h, qint64(w) * 4, [&](int y0, int y1) {
        // Each column's three values sorted once; the median of the 3x3 window
        // is then the median of (largest low, middle median, smallest high).
        std::vector<int> lo(size_t(w) * 3), mid(size_t(w) * 3), hi(size_t(w) * 3);
        for (int y = y0; y < y1; ++y) {
            const uchar* up = src.constScanLine(std::max(y - 1, 0));
            const uchar* cur = src.constScanLine(y);
            const uchar* dn = src.constScanLine(std::min(y + 1, h - 1));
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
                    // For sorted columns 1 2 9, 3 4 5 and 6 7 8 the largest low is 6, the middle
                    // median 4 and the smallest high 5. Their median is 5, which is also the
                    // median of all nine.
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

namespace {

// The image as a libvips image over its pixels (rows packed when QImage pads
// them into `packed`, which must outlive the result). RGB, or grey as it is.
vips::VImage as_vips(const QImage& src, QByteArray& packed) {
    // libvips has to be started before the first VImage is made.
    image_io::init(QCoreApplication::applicationFilePath());
    const int bands = src.format() == QImage::Format_Grayscale8 ? 1 : 3;
    const qsizetype row = qsizetype(src.width()) * bands;
    const uchar* data = src.constBits();
    // QImage aligns rows to four bytes while libvips expects them without gaps: five RGB pixels
    // take 15 bytes but a stride of 16. Without padding the result borrows the pixels of src
    // directly, so src must outlive it as well.
    if (src.bytesPerLine() != row) {
        packed.resize(row * src.height());
        for (int y = 0; y < src.height(); ++y) std::memcpy(packed.data() + row * y, src.constScanLine(y), size_t(row));
        data = reinterpret_cast<const uchar*>(packed.constData());
    }
    return vips::VImage::new_from_memory(const_cast<uchar*>(data), size_t(row) * src.height(), src.width(),
                                         src.height(), bands, VIPS_FORMAT_UCHAR);
}

}  // namespace

// A null image gives a null result, but a target size that is not positive throws. Greyscale input
// stays greyscale; other formats become RGB.
QImage resize_lanczos(const QImage& img, int w, int h) {
    if (img.isNull()) return {};
    if (w <= 0 || h <= 0) throw ImageError(QStringLiteral("Cannot resize to %1 × %2").arg(w).arg(h).toStdString());
    const QImage src = img.format() == QImage::Format_Grayscale8 ? img : to_rgb(img);
    const int bands = src.format() == QImage::Format_Grayscale8 ? 1 : 3;
    try {
        QByteArray packed;
        const vips::VImage scaled = image_io::resize_exact(as_vips(src, packed), {w, h});
        size_t len = 0;
        // libvips evaluates lazily, so the scaling runs here and still reads src and packed, which
        // is why both live in this function.
        void* buf = scaled.write_to_memory(&len);
        if (!buf) out_of_memory(w, h);
        // The QImage below trusts this length, so it must be exact: 100 × 50 in RGB needs 15000
        // bytes.
        if (len != size_t(w) * size_t(h) * size_t(bands)) {
            g_free(buf);
            throw ImageError("The resized image has an unexpected size");
        }
        // The QImage takes over libvips' buffer: no second copy of a large result.
        QImage out(static_cast<uchar*>(buf), w, h, qsizetype(w) * bands, src.format(), g_free, buf);
        // A null QImage has not taken over the buffer, so it is freed by hand.
        if (out.isNull()) {
            g_free(buf);
            out_of_memory(w, h);
        }
        return out;
    } catch (const vips::VError& e) {
        throw ImageError(image_io::cause_of(e).toStdString());
    }
}

QByteArray encode_gif(const QImage& img) {
    const QImage src = to_rgb(img);
    // Throws on a null image, unlike the image-returning functions here, which pass null on.
    if (src.isNull()) throw ImageError("There is no image");
    try {
        QByteArray packed;
        VipsBlob* blob = as_vips(src, packed).gifsave_buffer();
        size_t len = 0;
        const void* data = vips_blob_get(blob, &len);
        // This constructor copies the bytes, so the blob can be released right afterwards; the
        // copy has to come first.
        QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
        vips_area_unref(VIPS_AREA(blob));
        return bytes;
    } catch (const vips::VError& e) {
        throw ImageError(image_io::cause_of(e).toStdString());
    }
}

QImage crop(const QImage& img, int left, int top, int right, int bottom) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    // right and bottom are exclusive, but a QRect built from two points includes both corners,
    // hence the -1. In an image 100 wide, left 90 and right 120 keep columns 90 to 99.
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(src.rect());
    // The raw edges are tested too, because intersected can turn an inverted rectangle into a
    // valid one.
    if (right <= left || bottom <= top || box.isEmpty()) return {};
    QImage out = src.copy(box);
    if (out.isNull()) out_of_memory(box.width(), box.height());
    return out;
}

namespace {

// Keys' cubic convolution kernel with a = -0.5.
inline void cubic_weights(float t, float w[4]) {
    // t is the fraction from 0 to 1 by which the sample lies past the second of four pixels. At t
    // 0 the weights are 0, 1, 0, 0; at 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625. They add up
    // to 1, but the negative ones can push a result outside 0 to 255.
    const float a = -0.5f;
    const float t1 = t + 1.0f, t2 = 1.0f - t, t3 = 2.0f - t;
    w[0] = ((a * t1 - 5.0f * a) * t1 + 8.0f * a) * t1 - 4.0f * a;
    w[1] = ((a + 2.0f) * t - (a + 3.0f)) * t * t + 1.0f;
    w[2] = ((a + 2.0f) * t2 - (a + 3.0f)) * t2 * t2 + 1.0f;
    w[3] = ((a * t3 - 5.0f * a) * t3 + 8.0f * a) * t3 - 4.0f * a;
}

inline std::uint8_t round_level(float v) {
    // Written as a negated comparison so that NaN also ends up as 0. Both limits are checked
    // before the cast, which would not keep an out-of-range value.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return std::uint8_t(std::lrintf(v));
}

}  // namespace

// Turns the picture about its centre, counter-clockwise for positive degrees, and keeps the size:
// corners that leave the frame are lost and uncovered areas become white. Each output pixel looks
// up its source position, so the turn leaves no holes.
QImage rotate_bicubic(const QImage& img, double degrees) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const int w = src.width(), h = src.height();
    QImage out = new_rgb(w, h);
    const double rad = degrees * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double cx = w / 2.0, cy = h / 2.0;
    const uchar* base = src.constBits();
    const qsizetype stride = src.bytesPerLine();
    for_rows(h, w * 8, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uchar* d = out.scanLine(y);
            const double oy = y + 0.5 - cy;
            for (int x = 0; x < w; ++x, d += 3) {
                // Inverse of a counter-clockwise turn (y grows downwards), in pixel-index units.
                const double ox = x + 0.5 - cx;
                // The half pixels convert between indices and pixel centres. For 90 degrees on a 4
                // × 4 image, output 0, 0 has ox and oy of -1.5 and reads u 3, v 0: the top right
                // corner moves to the top left.
                const double u = c * ox - s * oy + cx - 0.5;
                const double v = s * ox + c * oy + cy - 0.5;
                if (u < -0.5 || v < -0.5 || u >= w - 0.5 || v >= h - 0.5) {
                    d[0] = d[1] = d[2] = 255;
                    continue;
                }
                // floor, not truncation, because u may lie between -0.5 and 0: -0.3 must give
                // index -1 with fraction 0.7.
                const int ix = int(std::floor(u)), iy = int(std::floor(v));
                float wx[4], wy[4];
                cubic_weights(float(u - ix), wx);
                cubic_weights(float(v - iy), wy);
                float acc[3] = {0.0f, 0.0f, 0.0f};
                // When the whole 4 × 4 neighbourhood lies within the image the clamping is
                // skipped; near the border the edge pixels are repeated.
                const bool inside = ix >= 1 && iy >= 1 && ix + 2 < w && iy + 2 < h;
                for (int j = 0; j < 4; ++j) {
                    const int sy = inside ? iy - 1 + j : std::clamp(iy - 1 + j, 0, h - 1);
                    const uchar* row = base + sy * stride;
                    // The kernel is separable: four pixels are combined along each row, then the
                    // four row sums down the column.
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

// Positive sh lifts dark levels and positive hi lowers bright ones; the shadow step comes first
// and the highlight step works on its result. With sh 100 and hi 0 black rises to 128 and white
// stays; with hi 100 and sh 0 white falls to 128 and black stays.
Lut tone_lut(int hi, int sh) {
    const double hi_strength = hi / 200.0, sh_strength = sh / 200.0;
    Lut t{};
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        double y = x;
        if (sh_strength != 0.0) y = x + sh_strength * (1.0 - x) * (1.0 - x);
        if (hi_strength != 0.0) y = y - hi_strength * (y * y);
        y = std::max(0.0, std::min(1.0, y));
        t[i] = std::uint8_t(std::nearbyint(y * 255.0));
    }
    return t;
}

Lut gain_lut(double shift) {
    Lut t{};
    for (int p = 0; p < 256; ++p) t[p] = clamp_level(p * (1.0 + shift));
    return t;
}

namespace {

// inner is applied first. Its output is already a rounded level, so the combined table gives the
// same result as two passes over the pixels.
Lut compose(const Lut& outer, const Lut& inner) {
    Lut t{};
    for (int i = 0; i < 256; ++i) t[i] = outer[inner[i]];
    return t;
}

// Mean luminance of the image after `pre` is applied to every channel (halves up).
int mean_luma_through(const QImage& src, const Lut& pre) {
    const int h = src.height(), w = src.width();
    if (h <= 0 || w <= 0) return 0;
    // One sum per row, so that concurrent bands never add to the same variable.
    std::vector<qint64> sums(h, 0);
    for_rows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* s = src.constScanLine(y);
            qint64 sum = 0;
            for (int x = 0; x < w; ++x, s += 3) sum += luma(pre[s[0]], pre[s[1]], pre[s[2]]);
            sums[y] = sum;
        }
    });
    qint64 total = 0;
    for (qint64 v : sums) total += v;
    const qint64 n = qint64(w) * h;
    // Integer form of total / n plus one half: a total of 5 over 2 pixels gives 12 / 4, so 2.5
    // becomes 3.
    return int((2 * total + n) / (2 * n));
}

}  // namespace

// Applies the settings in a fixed order: exposure, contrast, saturation, temperature and tint,
// then highlights and shadows. A setting of 0 leaves its step out.
QImage apply_tuning(const QImage& img, const TuningParams& p) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    // Brightness and contrast act on every channel alike: one table before the colour step.
    Lut pre = identity_lut();
    if (p.exposure != 0) pre = scale_lut(1.0 + p.exposure / 200.0, 0);
    // The contrast pivot is the mean after exposure, so pre is passed along when measuring.
    // Exposure 100, for example, has already multiplied the levels by 1.5.
    if (p.contrast != 0) pre = compose(scale_lut(1.0 + p.contrast / 150.0, mean_luma_through(src, pre)), pre);
    // Temperature/tint and the tone curve follow the colour step: one table per channel.
    Lut post_r = identity_lut(), post_g = identity_lut(), post_b = identity_lut();
    if (p.temperature != 0 || p.tint != 0) {
        // Temperature moves red and blue in opposite directions: 50 scales red by 1.2 and blue by
        // 0.8. A positive tint lowers green: 30 scales it by 0.9.
        post_r = gain_lut(p.temperature / 250.0);
        post_g = gain_lut(-p.tint / 300.0);
        post_b = gain_lut(-p.temperature / 250.0);
    }
    if (p.highlights != 0 || p.shadows != 0) {
        const Lut tone = tone_lut(p.highlights, p.shadows);
        post_r = compose(tone, post_r);
        post_g = compose(tone, post_g);
        post_b = compose(tone, post_b);
    }
    // Without saturation no step mixes the channels, so all of them fold into one table per
    // channel and a single pass.
    if (p.saturation == 0)
        return map_channels(src, compose(post_r, pre), compose(post_g, pre), compose(post_b, pre));

    const auto table = blend_table(1.0 + p.saturation / 150.0);
    return map_pixels(src, [&](const uchar* s, uchar* d) {
        const int r = pre[s[0]], g = pre[s[1]], b = pre[s[2]];
        // The luminance comes from the levels after pre, since saturation follows exposure and
        // contrast; the post tables are looked up last.
        const auto& row = table->v[luma(r, g, b)];
        d[0] = post_r[row[r]];
        d[1] = post_g[row[g]];
        d[2] = post_b[row[b]];
    });
}

}  // namespace pixel_ops
