#pragma once
// Unified crop: every image of a project folder becomes one cropped JPEG. An
// image with transparency is cut to the box of its visible pixels (largest
// region, plus a margin) and flattened on white; an opaque photo loses only
// the border rows and columns that match its background colour.
#include "image/image_io.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace crop_from_alphaC {

using image_io::Box;

// h x w x 3 bytes, row-major.
struct RgbArray {
    int h = 0;
    int w = 0;
    std::vector<std::uint8_t> data;
    const std::uint8_t* at(int y, int x) const { return &data[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};
RgbArray to_array(const vips::VImage& img_rgb);

// h x w truth values, row-major.
struct Mask {
    int h = 0;
    int w = 0;
    std::vector<std::uint8_t> v;
    bool at(int y, int x) const { return v[size_t(y) * size_t(w) + size_t(x)] != 0; }
    long count() const;
};

using Pixel = std::array<std::uint8_t, 3>;

const QStringList& VALID_EXTS();

// Image files of `folder` and all its sub-folders, sorted (stably) by the
// lower-cased file name alone. A missing folder gives an empty list.
QStringList iter_images(const QString& folder);

// True for an image with an alpha band (a palette image with a transparent
// entry is decoded with one).
bool has_transparency(const vips::VImage& im);

// The four border strips (top, bottom, left, right) of thickness
// max(4, int(min(h, w) * band_frac)), flattened row by row.
std::vector<Pixel> _sample_border_band(const RgbArray& arr, double band_frac = 0.08);

// True when at least `bg_frac` of the pixels lie closer than `dist_thr` to `bg`.
bool _row_is_background(const std::vector<Pixel>& row, const std::array<float, 3>& bg, double dist_thr, double bg_frac);

// Box after trimming background-coloured border lines from each side, or
// nothing when that would remove less than 1% of the image.
std::optional<Box> conservative_trim_bbox(const RgbArray& arr, double band_frac = 0.08, double dist_thr = 40.0,
                                          double bg_frac = 0.9);
std::optional<Box> conservative_trim_bbox(const vips::VImage& img_rgb, double band_frac = 0.08, double dist_thr = 40.0,
                                          double bg_frac = 0.9);

Box expand_bbox_px(const Box& bbox, int w, int h, int pad_px);

// Only the largest 4-connected region of `mask`; of equal largest regions the
// one found first in row-major order. Iterative, linear in the pixel count.
Mask keep_largest_component(const Mask& mask);

Box expand_bbox_frac(int x0, int y0, int x1, int y1, int w, int h, double margin_frac, int min_margin_px,
                     int extra_px);

// The RGBA image flattened on white.
vips::VImage rgba_to_white_jpg(const vips::VImage& rgba);

// Script entry: `argv` is the program path followed by the script's own
// arguments. Returns the process exit status.
int main(const QStringList& argv);

}  // namespace crop_from_alphaC
