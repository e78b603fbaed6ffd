// Enlargement by exactly 2 in own row loops, with libvips' own result.
//
// libvips enlarges with its bicubic interpolator (Catmull-Rom, 12-bit fixed
// point, edges repeated): each output either falls on an input pixel or half
// way between two, where the four weights are -1, 9, 9, -1 sixteenths. It
// scales across first and keeps those sums whole but unclamped (-32 to 287),
// then down, rounding and clamping to 8 bits.
#include "app/imagemgr/viewer/pixel_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace pixel_ops {

namespace {

// Half way between b and c, with a before and d after, as libvips rounds it.
inline int half(int a, int b, int c, int d) { return (9 * (b + c) - a - d + 8) >> 4; }

inline std::uint8_t clamp8(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// The across sums of one input row: `mid[j]` for the output half way before
// pixel j (output column 2j); output column 2j + 1 is pixel j itself.
void across(const std::uint8_t* __restrict in, std::int16_t* __restrict mid, int w, int bands) {
    const auto edge = [&](int j) {
        const auto at = [&](int x, int c) { return int(in[std::clamp(x, 0, w - 1) * bands + c]); };
        for (int c = 0; c < bands; ++c)
            mid[j * bands + c] = std::int16_t(half(at(j - 2, c), at(j - 1, c), at(j, c), at(j + 1, c)));
    };
    const int lo = std::min(2, w), hi = std::max(lo, w - 1);
    for (int j = 0; j < lo; ++j) edge(j);
    const int b = bands;
    for (int k = lo * b; k < hi * b; ++k)
        mid[k] = std::int16_t((9 * (in[k - b] + in[k]) - in[k - 2 * b] - in[k + b] + 8) >> 4);
    for (int j = hi; j < w; ++j) edge(j);
}

template <typename T>
void down(const T* __restrict a, const T* __restrict b, const T* __restrict c, const T* __restrict d,
          std::uint8_t* __restrict out, int n) {
    for (int k = 0; k < n; ++k) out[k] = clamp8(half(a[k], b[k], c[k], d[k]));
}

// Output row from its even columns `even` and odd ones `odd`, pixel by pixel.
void interleave(const std::uint8_t* __restrict even, const std::uint8_t* __restrict odd, std::uint8_t* __restrict out,
                int w, int bands) {
    if (bands == 3) {
        for (int j = 0; j < w; ++j) {
            std::memcpy(out + 6 * j, even + 3 * j, 3);
            std::memcpy(out + 6 * j + 3, odd + 3 * j, 3);
        }
        return;
    }
    for (int j = 0; j < w; ++j) {
        out[2 * j] = even[j];
        out[2 * j + 1] = odd[j];
    }
}

// Output rows [y0, y1) of `src` (RGB888 or Grayscale8) enlarged into `out`.
void enlarge_rows(const QImage& src, QImage& out, int y0, int y1) {
    const int w = src.width(), h = src.height();
    const int bands = src.format() == QImage::Format_Grayscale8 ? 1 : 3;
    const int n = w * bands;
    // The across sums of the last four input rows used, by row number.
    std::vector<std::int16_t> ring(size_t(4) * size_t(n));
    int tag[4] = {-1, -1, -1, -1};
    const auto mid_of = [&](int r) -> const std::int16_t* {
        r = std::clamp(r, 0, h - 1);
        std::int16_t* row = ring.data() + size_t(r % 4) * size_t(n);
        if (tag[r % 4] != r) {
            across(src.constScanLine(r), row, w, bands);
            tag[r % 4] = r;
        }
        return row;
    };
    const auto in_of = [&](int r) { return src.constScanLine(std::clamp(r, 0, h - 1)); };
    std::vector<std::uint8_t> even(static_cast<size_t>(n)), odd(static_cast<size_t>(n));
    for (int y = y0; y < y1; ++y) {
        const int j = y / 2;
        if (y % 2) {
            // On an input row: its across sums, clamped, and its own pixels.
            const std::int16_t* m = mid_of(j);
            for (int k = 0; k < n; ++k) even[size_t(k)] = clamp8(m[k]);
            interleave(even.data(), in_of(j), out.scanLine(y), w, bands);
            continue;
        }
        down(mid_of(j - 2), mid_of(j - 1), mid_of(j), mid_of(j + 1), even.data(), n);
        down(in_of(j - 2), in_of(j - 1), in_of(j), in_of(j + 1), odd.data(), n);
        interleave(even.data(), odd.data(), out.scanLine(y), w, bands);
    }
}

QImage enlarge(const QImage& src) {
    const int w = src.width() * 2, h = src.height() * 2;
    QImage out(w, h, src.format());
    if (out.isNull()) out_of_memory(w, h);
    for_rows(h, w, [&](int y0, int y1) { enlarge_rows(src, out, y0, y1); });
    return out;
}

// Whether the loops give libvips' own result for `format`, tried once on a
// small picture of noise with every edge case in it.
bool agrees_with_libvips(QImage::Format format) {
    const int w = 37, h = 23;
    QImage noise(w, h, format);
    unsigned seed = 12345u;
    for (int y = 0; y < h; ++y) {
        uchar* row = noise.scanLine(y);
        for (int k = 0; k < w * (format == QImage::Format_Grayscale8 ? 1 : 3); ++k) {
            seed = seed * 1103515245u + 12345u;
            // Full black and white among the noise, where the sums overshoot.
            const unsigned v = seed >> 23;
            row[k] = uchar((v & 7) == 0 ? ((v >> 3) & 1) * 255 : v & 255);
        }
    }
    const QImage theirs = detail::resize_with_libvips(noise, 2 * w, 2 * h);
    const QImage ours = enlarge(noise);
    for (int y = 0; y < 2 * h; ++y)
        if (std::memcmp(theirs.constScanLine(y), ours.constScanLine(y), size_t(2 * w * (format == QImage::Format_Grayscale8 ? 1 : 3))) != 0)
            return false;
    return true;
}

}  // namespace

namespace detail {

QImage enlarge_2x(const QImage& src) {
    static std::once_flag rgb_once, grey_once;
    static bool rgb_ok = false, grey_ok = false;
    const bool grey = src.format() == QImage::Format_Grayscale8;
    if (!grey && src.format() != QImage::Format_RGB888) return {};
    std::call_once(grey ? grey_once : rgb_once, [&] {
        (grey ? grey_ok : rgb_ok) = agrees_with_libvips(src.format());
    });
    if (!(grey ? grey_ok : rgb_ok)) return {};
    return enlarge(src);
}

}  // namespace detail

}  // namespace pixel_ops
