#pragma once
// The steps of the batch compress that the resize-and-compress reuses: the
// longest-side cap, the metadata strip and the savers chosen by extension.
// Includes libvips through raster.h: keep it out of widget headers.
#include "image/image_io.h"
#include "image/image_turn.h"

#include <functional>

#include <QSet>
#include <QString>

namespace image_io {
struct Carried;
}

namespace imagemgr::ops {

inline const QSet<QString> _JPEG_EXTS{QStringLiteral(".jpg"), QStringLiteral(".jpeg")};
inline const QSet<QString> _PNG_EXTS{QStringLiteral(".png")};
inline const QSet<QString> _SUPPORTED{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                      QStringLiteral(".webp"), QStringLiteral(".bmp"), QStringLiteral(".tif"),
                                      QStringLiteral(".tiff")};

// Scales down (never up) so the longest side is at most `limit_px`; <= 0: no cap.
image_io::Image _maybe_resize(const image_io::Image& im, int limit_px);

// A copy without metadata: RGB, RGBA and L keep their mode, others become RGB
// (alpha dropped, not blended); RGBA goes through PNG, the rest through one
// JPEG generation at quality 95.
image_io::Image _strip_exif(const image_io::Image& im);

// `subfolder` / the source's name, or its stem + ".jpg" for a PNG turned JPEG.
QString _compute_output_path(const QString& src, const QString& subfolder, bool convert_png_to_jpeg);

// Encoded bytes: JPEG flattened onto white, optimised coding; PNG level 7,
// mode kept; other formats by the extension with defaults. Without `kept`
// no metadata is written; with it (what the source file carries, as
// image_io::carried_of reads it) its EXIF block (orientation 1, the new
// size, no thumbnail), colour profile where it fits, XMP and text go into
// the output, as a save over a picture's own file keeps them.
QByteArray _jpeg_bytes(const image_io::Image& im, int quality, const image_io::Carried* kept = nullptr);
QByteArray _png_bytes(const image_io::Image& im, const image_io::Carried* kept = nullptr);
QByteArray _other_bytes(const image_io::Image& im, const QString& dst, const image_io::Carried* kept = nullptr);

// What `src` carries for the savers above (image_io::carried_or_none, as
// every save over a picture's own file reads it); nothing for a file whose
// header the image library does not read (BMP).
image_io::Carried _carried_of(const QString& src);

// The savers: write `dst` through a temporary sibling (replacing it).
void _save_jpeg(const image_io::Image& im, const QString& dst, int quality, const image_io::Carried* kept = nullptr);
void _save_png(const image_io::Image& im, const QString& dst, const image_io::Carried* kept = nullptr);
void _save_other(const image_io::Image& im, const QString& dst, const image_io::Carried* kept = nullptr);

// What a frame-by-frame rewrite of `path` carries: what the file does, or
// with `strip` no metadata at all (how its frames are stored kept).
image_io::Carried _frames_carried(const QString& path, bool strip);

// An animation or a picture of several pages (see image_io::frame_count),
// every frame scaled to `target_of` its size (nothing scaled where that is
// its own) and, with `flatten`, flattened onto white where it has alpha,
// encoded as `suffix_out` with what `carried` gives. An Error naming the
// file when `suffix_out` holds only one frame: never cut to its first.
QByteArray _frames_bytes(const QString& path, const QString& suffix_out, const image_io::Carried& carried,
                         const std::function<image_io::Size(image_io::Size)>& target_of, bool flatten = false);

}  // namespace imagemgr::ops
