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
//
// With Rows::Released the rows of the YUV picture are given back to the
// system as the encoder's single pass leaves them behind, so an image holds
// the larger of its picture and its token buffers rather than both; the bytes
// are the same. Should the encoder go over the picture again (a first
// partition too large), RowsGone is thrown: encode it anew from its source
// with Rows::Kept.
enum class Rows { Kept, Released };
struct RowsGone : vips::VError {
    RowsGone() : vips::VError("webp: the encoder needed the picture twice") {}
};
std::optional<QByteArray> lossy(const vips::VImage& img, int quality, int effort, Rows rows = Rows::Kept);

// Follows the encoder's progress reports through its pass over the picture:
// step() takes each report and tells how many macroblock rows (of `mb_rows`)
// the encoder will not read again, kAll once the pass is over, or kAgain when
// the reports leave the one pass it knows (the picture may be read again).
class PassWatch {
public:
    static constexpr int kAll = -1;
    static constexpr int kAgain = -2;
    explicit PassWatch(int mb_rows) : _mb_rows(mb_rows) {}
    int step(int percent);

private:
    int _mb_rows;
    int _last = 0;
    bool _in_pass = false;
    bool _over = false;
    bool _again = false;
};

}  // namespace webp_encode
