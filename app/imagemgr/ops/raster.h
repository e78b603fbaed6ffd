#pragma once
// Image layer of the image manager's file operations, over tools/image_io
// (libvips). Decoding is by content; BMP goes through Qt, since libvips reads
// it only through its ImageMagick loader, which stays blocked. Errors are
// image_io::Error naming the file and the cause. Safe to call from several
// threads at once. Keep this header out of anything a widget includes.
#include "tools/image_io.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace imagemgr::raster {

// Pixel modes the batch rules name. Other covers what fits none of them
// (a colour image with extra bands, for instance).
enum class Mode { L, LA, RGB, RGBA, P, CMYK, Other };

struct Image {
    vips::VImage pixels;
    // Came from a palette file (a palette PNG or a GIF): the pixels are
    // expanded, the flag keeps the mode for the rules and the PNG saver.
    bool palette = false;
};

// Starts libvips for the image manager (safe to call again): no operation
// cache, untrusted loaders blocked.
void init();

// Decodes the whole file (first frame) on the calling thread, no orientation
// applied; a damaged file fails here, every time.
Image open(const QString& path);
// The same, turned upright by its EXIF orientation; the EXIF block stays on
// the image, its orientation no longer turning it.
Image open_upright(const QString& path);
// As open_upright, but a file that needs no turning is not decoded here: its
// pixels stream from the decoder into the encoder that pulls them, so an
// image in flight holds only the encoder's buffers. The decoder fails on any
// warning as open does; a damaged file makes the encoding fail, so encode
// into memory and commit only what came back.
Image open_upright_streamed(const QString& path);
// The stored size of the file at `path` from its header alone, and whether
// open_upright_streamed streams it; nullopt when libvips cannot read the
// header (BMP goes through Qt). The caller checks that it is a regular file.
struct HeaderFacts {
    image_io::Size size;
    bool streamed = false;
};
std::optional<HeaderFacts> header_facts(const QString& path);
// Decoded, upright and scaled to the upright size that `target_of` gives for
// the upright size, in one Lanczos3 step; a JPEG is decoded at the reduced
// scale of image_io::jpeg_shrink_for. Without a size change, as open_upright.
Image open_upright_scaled(const QString& path, const std::function<image_io::Size(image_io::Size)>& target_of);

Mode mode_of(const Image& image);

// The image's EXIF block (empty when it has none).
QByteArray exif_of(const vips::VImage& img);
// The same pixels without EXIF, XMP, IPTC or colour profile.
vips::VImage without_metadata(const vips::VImage& img);

// Exactly w x h pixels, Lanczos3.
Image resized(const Image& image, int w, int h);

// Colour channels only, alpha dropped without blending (palette expanded).
vips::VImage drop_alpha(const vips::VImage& img);
// Blended onto white by the alpha channel; RGB (greyscale content becomes grey RGB).
vips::VImage flatten_on_white(const vips::VImage& img);
// 8-bit sRGB, three bands (alpha dropped).
vips::VImage to_rgb(const vips::VImage& img);
// 8-bit sRGB plus alpha.
vips::VImage to_rgba(const vips::VImage& img);

// Savers, into memory. `keep_exif` hands the image's EXIF block to the
// encoder; otherwise nothing but pixels is written.
QByteArray encode_jpeg(const vips::VImage& img, int quality, bool keep_exif = false);
// Level 7; a palette image is written with a palette, alpha kept.
QByteArray encode_png(const Image& image);
QByteArray encode_webp(const vips::VImage& img, bool keep_exif);
QByteArray encode_tiff(const vips::VImage& img, bool keep_exif);
QByteArray encode_gif(const vips::VImage& img);
QByteArray encode_bmp(const vips::VImage& img);
// The encoder's own defaults for the format an extension names (".webp",
// ".bmp", ".tif", ".gif", ...); no metadata. `quality` (1..100) is handed to
// the formats that take one; 0 leaves the default.
QByteArray encode_default(const Image& image, const QString& suffix_lower, int quality = 0);

// Bridges to QImage, the editors' image type. to_qimage keeps the mode where
// QImage has one (grey, RGB, RGBA at 8 bits); grey with alpha becomes RGBA,
// other modes 8-bit RGB (with alpha when they have one). from_qimage gives
// grey, RGB or RGBA by the QImage's format.
QImage to_qimage(const vips::VImage& img);
// 8-bit pixels, `bands` per pixel, rows packed; copied into a new image.
vips::VImage from_bytes(const QByteArray& bytes, int w, int h, int bands);
vips::VImage from_qimage(const QImage& image);

// Creates or replaces `path` with `bytes` through the platform's one write (a
// temporary sibling, flushed, renamed over it in one step); on failure `path`
// is as it was, nothing is left behind and an image_io::Error naming the file
// and the cause is thrown.
void commit(const QString& path, const QByteArray& bytes);

}  // namespace imagemgr::raster
