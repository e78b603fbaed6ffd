#pragma once
// GIF through libimagequant and cgif directly, for large pictures. The palette,
// the dithering and the file's blocks are those of libvips' GIF saver at
// effort 1 (same quantiser settings, same fixed palette, same writer flags),
// but the error-diffusion dither, the slow part, runs in horizontal bands on
// several threads at once, each band holding what the saver holds. Each band
// starts its dither afresh, so a picture split into bands differs from the
// saver's file only in the pixels where the carried error would have tipped
// the choice; a picture of one band (up to about 8 megapixels) is the saver's
// file byte for byte. Safe to call from several threads at once. Keep this
// header out of anything a widget includes.
#include <QByteArray>

#include <optional>
#include <vips/vips8>

namespace gif_encode {

// Whether encode() takes `img`: 8-bit sRGB with three bands or 8-bit grey
// with one, no alpha. Its header is enough to tell.
bool takes(const vips::VImage& img);

// The bands a `w` x `h` picture is dithered in: one per core, as long as
// every band keeps over 4 megapixels (a smaller one would be held as floats).
int band_count(int w, int h);

// The GIF file of `img` (no metadata), dithered in `bands` bands (0:
// band_count's); nullopt when takes() refuses the image: use libvips' saver
// for it. A failing pipeline (a damaged file decoded as it is pulled) or
// writer throws vips::VError, and nothing is returned.
std::optional<QByteArray> encode(const vips::VImage& img, int bands = 0);

}  // namespace gif_encode
