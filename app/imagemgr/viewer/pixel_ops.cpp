/*
 * Does colour and tone arithmetic on 8-bit RGB images. Input is brought to RGB888 by to_rgb, and
 * the pixel work then runs in bands of rows through for_rows, directly or by way of map_rows.
 * Bands share one output image or one per-row array and write just their own rows, so they need no
 * locks. Tone changes are worked out beforehand as tables of 256 levels, or 256 x 256 where a
 * pixel's luminance or smoothed value is the reference. apply_tuning chains such tables, and their
 * order decides the result.
 */
#include "app/imagemgr/viewer/pixel_ops.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pixel_ops {

namespace {

// Below this many pixels the thread hand-over costs more than it saves.
constexpr qint64 kParallelPixels = 1 << 18;

}  // namespace

void out_of_memory(int w, int h) {
    throw ImageError(QStringLiteral("Not enough memory for a %1 × %2 image").arg(w).arg(h).toStdString());
}

QImage new_rgb(int w, int h) {
    QImage out(w, h, QImage::Format_RGB888);
    if (out.isNull() && w > 0 && h > 0) out_of_memory(w, h);
    return out;
}

QImage to_rgb(const QImage& img) {
    if (img.isNull()) return {};
    // Images are never changed in place, so a shared RGB image is as good as a copy.
    if (img.format() == QImage::Format_RGB888) return img;
    QImage src = img;
    // Straight (not premultiplied) colours are kept as they are: no compositing.
    if (src.format() == QImage::Format_ARGB32_Premultiplied) src = src.convertToFormat(QImage::Format_ARGB32);
    QImage out = src.convertToFormat(QImage::Format_RGB888);
    // The input was not null, so a null result here is treated as a failed allocation.
    if (out.isNull()) out_of_memory(img.width(), img.height());
    return out;
}

// A picture without alpha takes the RGB path, so a non-null result is either RGB888 or RGBA8888.
QImage stored(const QImage& img) {
    if (img.isNull() || !img.hasAlphaChannel()) return to_rgb(img);
    if (img.format() == QImage::Format_RGBA8888) return img;
    QImage out = img.convertToFormat(QImage::Format_RGBA8888);
    if (out.isNull()) out_of_memory(img.width(), img.height());
    return out;
}

void for_rows(int rows, qint64 row_cost, const std::function<void(int, int)>& fn) {
    if (rows <= 0) return;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    // 512 x 512 pixels reach the limit of 262144 and are split; 500 x 500 stay in the calling
    // thread. A row cost of 0 counts as 1.
    if (rows < 2 || threads < 2 || qint64(rows) * std::max<qint64>(row_cost, 1) < kParallelPixels) {
        fn(0, rows);
        return;
    }
    // Up to four bands per thread, so a thread that finishes early can take another.
    const int bands = std::min(rows, threads * 4);
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(bands);
    for (int i = 0; i < bands; ++i) {
        // Each band ends where the next begins, so no row is skipped or done twice: 10 rows in 4
        // bands split at 0, 2, 5, 7, 10. The 64-bit product keeps rows * i from overflowing.
        const int a = int(qint64(rows) * i / bands);
        const int b = int(qint64(rows) * (i + 1) / bands);
        if (b > a) ranges.emplace_back(a, b);
    }
    // Blocks until the bands are done, which is why fn and the locals it refers to can be captured
    // by reference.
    QtConcurrent::blockingMap(ranges, [&fn](const std::pair<int, int>& r) { fn(r.first, r.second); });
}

QImage map_rows(const QImage& img, const std::function<void(const QImage& src, int y, uchar* dst)>& fn) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    QImage out = new_rgb(src.width(), src.height());
    for_rows(src.height(), src.width(), [&](int y0, int y1) {
        // `out` must stay unshared while bands run: scanLine detaches a shared image, and rows
        // would land in another buffer.
        for (int y = y0; y < y1; ++y) fn(src, y, out.scanLine(y));
    });
    return out;
}

Lut identity_lut() {
    Lut t{};
    for (int i = 0; i < 256; ++i) t[i] = std::uint8_t(i);
    return t;
}

Lut scale_lut(double f, int ref) {
    Lut t{};
    // Distances from ref grow or shrink by f while ref itself stays put. With f = 1.5 and ref =
    // 100, level 120 becomes 130 and level 20 becomes -20, clamped to 0.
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
    // One histogram per row, added up after the bands finish, so that no two threads count into
    // the same bins. A null image has no rows and gives all zeros.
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

std::array<Lut, 3> auto_contrast_luts(const QImage& rgb, double cutoff) {
    auto hists = histograms(rgb);
    const qint64 n = qint64(rgb.width()) * rgb.height();
    std::array<Lut, 3> luts{};
    for (int c = 0; c < 3; ++c) {
        auto& h = hists[c];
        if (cutoff > 0) {
            // Takes k pixels off one end of the histogram, emptying whole bins and then part of
            // one. With n = 1000 and a cutoff of 1, k is 10, and end bins of 4, 3 and 8 become 0,
            // 0 and 5.
            const auto trim = [&](int start, int step) {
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
            trim(0, 1);
            trim(255, -1);
        }
        int lo = 0, hi = 255;
        while (lo < 256 && h[lo] == 0) ++lo;
        while (hi >= 0 && h[hi] == 0) --hi;
        // Covers a channel with a single level left, and one trimmed empty, where lo runs to 256
        // and hi to -1. Such a channel stays unchanged, and the division below never sees zero.
        if (hi <= lo) {
            luts[c] = identity_lut();
            continue;
        }
        // Stretches lo..hi to 0..255. For lo = 51 and hi = 102 the scale is 5 and the offset -255,
        // so level 60 becomes 45.
        const double scale = 255.0 / (hi - lo);
        const double offset = -lo * scale;
        for (int v = 0; v < 256; ++v) luts[c][v] = clamp_level(v * scale + offset);
    }
    return luts;
}

QImage auto_contrast(const QImage& img, double cutoff) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const auto luts = auto_contrast_luts(src, cutoff);
    return map_channels(src, luts[0], luts[1], luts[2]);
}

// The table takes 64 KiB, so it lives on the heap. At f = 0 each row holds just its reference, at
// f = 1 the unchanged value.
std::unique_ptr<BlendTable> blend_table(double f) {
    auto t = std::make_unique<BlendTable>();
    for (int d = 0; d < 256; ++d)
        for (int v = 0; v < 256; ++v) t->v[d][v] = clamp_level(d + f * double(v - d));
    return t;
}

namespace {
// Declared ahead because mean_luma uses it before its definition further down.
int mean_luma_through(const QImage& src, const Lut& pre);
}  // namespace

int mean_luma(const QImage& img) { return mean_luma_through(to_rgb(img), identity_lut()); }

QImage brightness(const QImage& img, double f) {
    const Lut t = scale_lut(f, 0);
    return map_channels(img, t, t, t);
}

QImage contrast(const QImage& img, double f) {
    // Converted once here, so the mean and the mapping below both reuse the same RGB image.
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    const Lut t = scale_lut(f, mean_luma(src));
    return map_channels(src, t, t, t);
}

// The pixel's own luminance picks the table row, and its channels move towards or away from that
// grey. For (200, 100, 50) the luminance is 124, so f = 0 gives 124 in all three channels.
QImage colour(const QImage& img, double f) {
    const auto table = blend_table(f);
    return map_pixels(img, [&](const uchar* s, uchar* d) {
        const auto& row = table->v[luma(s[0], s[1], s[2])];
        d[0] = row[s[0]];
        d[1] = row[s[1]];
        d[2] = row[s[2]];
    });
}

// An f below 1 blurs towards the smoothed value, 1 changes nothing, and above 1 exaggerates the
// difference from it.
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
                // Byte offsets of the left, centre and right pixels, three bytes each.
                const int xl = std::max(x - 1, 0) * 3, xc = x * 3, xr = std::min(x + 1, w - 1) * 3;
                for (int c = 0; c < 3; ++c) {
                    const int sum = up[xl + c] + up[xc + c] + up[xr + c] + mid[xl + c] + 5 * mid[xc + c] +
                                    mid[xr + c] + dn[xl + c] + dn[xc + c] + dn[xr + c];
                    // The weights add up to 13, so adding 6 rounds to nearest. The largest sum, 13
                    // * 255, gives 255, which keeps the result a valid row index.
                    const int smooth = (sum + 6) / 13;
                    // A centre of 130 over a smoothed 100 becomes 160 at f = 2.
                    d[xc + c] = table->v[smooth][mid[xc + c]];
                }
            }
        }
    });
    return out;
}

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

// Shadows lift dark levels most and leave white alone; highlights pull bright levels down most and
// leave black alone. With sh = 100 and hi = 0, level 0 becomes 0.5 * 255 = 127.5, rounded to 128.
Lut tone_lut(int hi, int sh) {
    const double hi_strength = hi / 200.0, sh_strength = sh / 200.0;
    Lut t{};
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        double y = x;
        if (sh_strength != 0.0) y = x + sh_strength * (1.0 - x) * (1.0 - x);
        // Works on the level already lifted by the shadows, so swapping the two steps would change
        // the curve.
        if (hi_strength != 0.0) y = y - hi_strength * (y * y);
        // Strong settings can leave 0..1, and the cast to 8 bits needs a level within range.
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

// `inner` is applied first. Its result is already an 8-bit level, so the fused table matches two
// separate passes exactly.
Lut compose(const Lut& outer, const Lut& inner) {
    Lut t{};
    for (int i = 0; i < 256; ++i) t[i] = outer[inner[i]];
    return t;
}

// Mean luminance of the image after `pre` is applied to every channel (halves up).
int mean_luma_through(const QImage& src, const Lut& pre) {
    const int h = src.height(), w = src.width();
    if (h <= 0 || w <= 0) return 0;
    // Each row has its own sum, so bands never add to a shared total.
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
    // Integer rounding of total / n: a total of 5 over 2 pixels gives (10 + 2) / 4 = 3.
    return int((2 * total + n) / (2 * n));
}

}  // namespace

QImage apply_tuning(const QImage& img, const TuningParams& p) {
    const QImage src = to_rgb(img);
    if (src.isNull()) return {};
    // Brightness and contrast act on every channel alike: one table before the colour step.
    Lut pre = identity_lut();
    if (p.exposure != 0) pre = scale_lut(1.0 + p.exposure / 200.0, 0);
    // The mean is taken through `pre`, so contrast pivots on the brightened image without a pass
    // to create it. An exposure of 100 scales by 1.5 first.
    if (p.contrast != 0) pre = compose(scale_lut(1.0 + p.contrast / 150.0, mean_luma_through(src, pre)), pre);
    // Temperature/tint and the tone curve follow the colour step: one table per channel.
    Lut post_r = identity_lut(), post_g = identity_lut(), post_b = identity_lut();
    // A positive temperature raises red and lowers blue; a positive tint lowers green.
    if (p.temperature != 0 || p.tint != 0) {
        post_r = gain_lut(p.temperature / 250.0);
        post_g = gain_lut(-p.tint / 300.0);
        post_b = gain_lut(-p.temperature / 250.0);
    }
    if (p.highlights != 0 || p.shadows != 0) {
        const Lut tone = tone_lut(p.highlights, p.shadows);
        // The tone curve goes outside the gains, so it sees levels already shifted by temperature
        // and tint.
        post_r = compose(tone, post_r);
        post_g = compose(tone, post_g);
        post_b = compose(tone, post_b);
    }
    // Without a colour step no channel depends on another, so everything folds into one table per
    // channel.
    if (p.saturation == 0)
        return map_channels(src, compose(post_r, pre), compose(post_g, pre), compose(post_b, pre));

    const auto table = blend_table(1.0 + p.saturation / 150.0);
    return map_pixels(src, [&](const uchar* s, uchar* d) {
        // Luminance must come from the levels after `pre`, since the colour step follows
        // brightness and contrast. A saturation of -150 gives a factor of 0, which is grey before
        // the post tables.
        const int r = pre[s[0]], g = pre[s[1]], b = pre[s[2]];
        const auto& row = table->v[luma(r, g, b)];
        d[0] = post_r[row[r]];
        d[1] = post_g[row[g]];
        d[2] = post_b[row[b]];
    });
}

}  // namespace pixel_ops
