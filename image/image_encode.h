#pragma once
// Savers of the image layer: every encoder writes into memory, with its EXIF
// rule, and `commit` puts the bytes in place in one step. Errors are
// image_io::Error naming the cause. Safe to call from several threads at once.
// Keep this header out of anything a widget includes.
#include "image/image_io.h"
#include "image/png_chunks.h"

#include <QByteArray>
#include <QString>

namespace platform {
class RewriteLock;
}

namespace image_io {

enum class Subsampling { Chroma420, Chroma444 };

// The JPEG qualities the encoder takes; the scripts refuse any other.
constexpr int JPEG_QUALITY_MIN = 1;
constexpr int JPEG_QUALITY_MAX = 100;

// Baseline JPEG. Quality is clamped to 1..100. Without `keep_exif` no metadata
// is written except the comment block of a JPEG source; with it the image's
// metadata goes to the encoder, its EXIF block written as its bytes are
// after exif_for_upright (never rebuilt by the encoder). With `optimize` the Huffman
// tables are built for the picture (libjpeg's optimised coding, the same
// bytes) while the encoder streams.
QByteArray encode_jpeg(const vips::VImage& img, int quality, bool optimize = false,
                       Subsampling subsampling = Subsampling::Chroma420, bool keep_exif = false);
// PNG at zlib `level`, no metadata; a palette image is written with a
// palette, alpha kept. The image manager saves at 7, the scripts at 6. With
// `filtered` each row is coded with the best of PNG's row filters, as Qt's
// writer codes them (drawings and gradients come out a quarter to a tenth
// of the size); without, with none, as the image manager's and the scripts'
// files have always been written.
QByteArray encode_png(const Image& image, int level = 7, bool filtered = false);
// With `release_rows`, the encoder's picture is given back as it is encoded
// (see webp_encode::Rows); webp_encode::RowsGone then asks for a new encode
// from the source without it.
QByteArray encode_webp(const vips::VImage& img, bool keep_exif, bool release_rows = false);
// LZW; with `keep_exif` the image's EXIF block (made upright) becomes the
// TIFF's own (tiff_with_exif). The WebP saver keeps the block the same way.
QByteArray encode_tiff(const vips::VImage& img, bool keep_exif);
QByteArray encode_gif(const vips::VImage& img);
QByteArray encode_bmp(const vips::VImage& img);
// The encoder's own defaults for the format an extension names (".webp",
// ".bmp", ".tif", ".gif", ...); no metadata. `quality` (1..100) is handed to
// the formats that take one; 0 leaves the default.
QByteArray encode_default(const Image& image, const QString& suffix_lower, int quality = 0);

// What a picture's own file carries that a save over that file keeps: its
// metadata blocks as stored, its resolution, and what its encoding says of
// its quality.
struct Carried {
    QByteArray exif, icc, xmp, iptc;  // as libvips keeps them; empty when absent
    QByteArray jfif;                  // a JPEG's APP0 "JFIF" payload as stored; empty when none
    png_chunks::Meta png;             // a PNG's text chunks (its eXIf, wherever it stood, is `exif`)
    double xres = 0, yres = 0;        // pixels per millimetre; 0 when unknown
    int jpeg_quality = 0;             // estimated from its tables; 0 for no (readable) JPEG
    bool jpeg_420 = true;             // its chroma halved both ways (4:2:0); else kept whole
    bool webp_lossless = false;
    int pages = 1;                    // frames of an animated picture
};
// From the file's header and markers alone (no pixel decoded); an Error
// naming the file when its header cannot be read.
Carried carried_of(const QString& path);
// The same, for a caller that holds the whole file already: `whole_file`, the
// bytes read from `path`, stands in for the file wherever its markers are read.
Carried carried_of(const QString& path, const QByteArray& whole_file);

// `image` (upright pixels, as they are to be stored) for a save over its own
// file, in the format `suffix_lower` names: the EXIF block kept byte for byte
// but for what exif_for_upright changes (orientation 1, the pixel size made
// the image's, the thumbnail dropped); the colour profile kept where it
// describes the pixels' colour space; XMP and IPTC kept; a JPEG's JFIF
// resolution and a PNG's text chunks as stored. A JPEG at no lower quality than `carried`'s
// (the encoder's default when it has none) and with its chroma sampling,
// never coarser; PNG, WebP and TIFF keep the blocks the same way (a lossless
// WebP stays lossless). GIF and BMP carry none.
// With `jpeg_quality` (1..100) a JPEG is written at that quality with its
// chroma halved (4:2:0), as the batch commands write theirs; the rest as above.
QByteArray encode_keeping(const Image& image, const QString& suffix_lower, const Carried& carried,
                          int jpeg_quality = 0);
// An animated picture's frames (stacked top to bottom, `page-height` set,
// with the loader's delays and loop count) as a GIF or WebP animation, or as
// the pages of a TIFF (its blocks but EXIF kept).
QByteArray encode_animation(const vips::VImage& frames, const QString& suffix_lower, const Carried& carried);

// Creates or replaces `path` with `bytes` through the platform's one write (a
// temporary sibling, flushed, renamed over it in one step); on failure `path`
// is as it was, nothing is left behind and an Error naming the file and the
// cause is thrown. A few commits run at once in the process; the others wait
// their turn (a batch's workers never all sit in the kernel together).
void commit(const QString& path, const QByteArray& bytes);
// The same over the file `lock` holds, the new file locked as it appears (a
// rewrite in place: see platform::RewriteLock).
void commit(platform::RewriteLock& lock, const QByteArray& bytes);

}  // namespace image_io
