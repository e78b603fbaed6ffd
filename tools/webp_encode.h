#pragma once
// Lossy WebP through libwebp itself, for batches of large pictures. The file
// is byte for byte the one libvips' WebP saver writes at the same quality and
// effort (same encoder settings, same colour conversion, same metadata
// chunks), but the pixels are pulled from the pipeline a strip at a time into
// the encoder's own YUV picture: no RGB copy of the frame is held, and the
// encoder analyses the picture on a second thread. Safe to call from several
// threads at once. Keep this header out of anything a widget includes.
#include <QByteArray>

#include <optional>
#include <vips/vips8>

namespace webp_encode {

// Whether lossy() takes `img`: a single 8-bit sRGB or grey frame, with or
// without alpha. Its header is enough to tell.
bool takes(const vips::VImage& img);

// The WebP file of `img` at `quality` (1..100) and `effort` (0..6), with the
// image's ICC profile, XMP and EXIF blocks as libvips writes them; nullopt
// when takes() refuses the image: use libvips' saver for it. A failing
// pipeline (a damaged file decoded as it is pulled) or encoder throws
// vips::VError, and nothing is returned.
std::optional<QByteArray> lossy(const vips::VImage& img, int quality, int effort);

}  // namespace webp_encode
