#pragma once
// Pixel primitives shared by the edit session and the basic adjustments.
// Every function takes images in any format, never changes its input and
// returns a new QImage::Format_RGB888 image (alpha dropped, not composited;
// the edit session puts a picture's own alpha back, see edit_session.cpp).
// Large images are split by rows over the global thread pool; each row is
// computed the same way whatever the split, so results never depend on it.
// An image that cannot be allocated throws ImageError, never a null image.
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace pixel_ops {

// A failure of a pixel operation that the caller can show (out of memory).
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Lut = std::array<std::uint8_t, 256>;

// Throws ImageError for an image of `w` x `h` that could not be allocated.
[[noreturn]] void out_of_memory(int w, int h);

// 8-bit RGB copy of `img` (grey and palette expanded, alpha channel dropped).
// A null image gives a null image.
QImage to_rgb(const QImage& img);
// `img` as the edit session holds a picture: 8-bit RGB, or straight (not
// premultiplied) RGBA8888 where it has alpha, so transparency survives every
// edit and save. A null image gives a null image; ImageError when the
// converted copy cannot be had.
QImage stored(const QImage& img);
// A new, uninitialised RGB image; throws ImageError when it cannot be had.
QImage new_rgb(int w, int h);

// Runs fn(first_row, end_row) over [0, rows) in bands on the thread pool
// (in the calling thread for small work). `row_cost` is the pixels per row.
void for_rows(int rows, qint64 row_cost, const std::function<void(int, int)>& fn);

// A new RGB image of `img`'s size (null for a null image) whose row y is
// written by fn(src, y, dst_row), `src` being `img` as RGB. Rows may run on
// several threads at once.
QImage map_rows(const QImage& img, const std::function<void(const QImage& src, int y, uchar* dst)>& fn);

// The same, pixel by pixel: fn(const uchar* src_rgb, uchar* dst_rgb).
template <typename PixelFn>
QImage map_pixels(const QImage& img, PixelFn fn) {
    return map_rows(img, [&fn](const QImage& src, int y, uchar* d) {
        const uchar* s = src.constScanLine(y);
        for (int x = 0, w = src.width(); x < w; ++x, s += 3, d += 3) fn(s, d);
    });
}

// 0.299 R + 0.587 G + 0.114 B rounded to the nearest whole number (halves even).
inline int luma(int r, int g, int b) {
    const int s = 299 * r + 587 * g + 114 * b;
    int q = s / 1000;
    const int rem = s - q * 1000;
    if (rem > 500 || (rem == 500 && (q & 1))) ++q;
    return q;
}

// Truncates a real level toward zero and clamps it to 0..255.
inline std::uint8_t clamp_level(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

// The identity table.
Lut identity_lut();
// Level v -> int(ref + f * (v - ref)), clamped: brightness (ref 0), contrast (ref the mean).
Lut scale_lut(double f, int ref);
// Each channel through its own table.
QImage map_channels(const QImage& img, const Lut& r, const Lut& g, const Lut& b);

// Per-channel tables of the auto-contrast with a cut-off of `cutoff` percent
// at each end of every channel (0 or less: none).
std::array<Lut, 3> auto_contrast_luts(const QImage& rgb, double cutoff);
QImage auto_contrast(const QImage& img, double cutoff);

// Table [reference][value] of int(reference + f * (value - reference)), clamped.
struct BlendTable {
    std::uint8_t v[256][256];
};
std::unique_ptr<BlendTable> blend_table(double f);

// The mean of the pixels' luminances, rounded with halves up.
int mean_luma(const QImage& img);

// Scaling by f away from black, the mean luminance, each pixel's own
// luminance, or its 3x3 smoothed value (1 1 1 / 1 5 1 / 1 1 1 over 13).
QImage brightness(const QImage& img, double f);
QImage contrast(const QImage& img, double f);
QImage colour(const QImage& img, double f);
QImage sharpness(const QImage& img, double f);

// Per-channel 256-bin histograms of an RGB image.
std::array<std::array<qint64, 256>, 3> histograms(const QImage& rgb);

// 3x3 median of each channel, edge pixels repeated beyond the border.
QImage median3x3(const QImage& img);

// Exactly `w` x `h` pixels with Lanczos3 resampling (libvips' result). Grey
// images stay grey (Format_Grayscale8), everything else becomes RGB. An
// enlargement by exactly 2 runs in own row loops on all cores.
QImage resize_lanczos(const QImage& img, int w, int h);

namespace detail {
// resize_lanczos through libvips itself; `src` RGB888 or Grayscale8.
QImage resize_with_libvips(const QImage& src, int w, int h);
// `src` (RGB888 or Grayscale8) at twice its size in the own loops, as
// libvips gives it; a null image where the loops do not match libvips on
// this system (checked once per format) or the format is another.
QImage enlarge_2x(const QImage& src);
}  // namespace detail

// The part of `img` inside [left, right) x [top, bottom), clipped to the
// image; a null image when nothing of it is inside.
QImage crop(const QImage& img, int left, int top, int right, int bottom);

// One 8-bit grey channel of the luminance.
QImage grey(const QImage& img);

// Turned counter-clockwise by `degrees` about the centre, same size,
// bicubic, white where the turned picture does not reach.
QImage rotate_bicubic(const QImage& img, double degrees);

// The seven tuning steps in their fixed order, fused into at most two passes:
// brightness, contrast (mean of the brightened image), colour, then one table
// per channel for temperature/tint and the shared tone table.
struct TuningParams {
    int exposure = 0, contrast = 0, saturation = 0, temperature = 0, tint = 0, highlights = 0, shadows = 0;
};
// The tone table of highlights `h` and shadows `d` (half-to-even rounding).
Lut tone_lut(int h, int d);
// Level p -> int(p * (1 + shift)), clamped.
Lut gain_lut(double shift);
QImage apply_tuning(const QImage& img, const TuningParams& p);

}  // namespace pixel_ops
