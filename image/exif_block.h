#pragma once
// Edits an EXIF block (as libvips keeps it: "Exif\0\0" and the TIFF
// structure) for a picture written over its own file: every tag is kept,
// but the block must describe the new pixels. The one way every saver makes
// a block fit its pixels; the savers then write it as its bytes, never
// through an encoder that rebuilds it. Safe on any thread.
#include <QByteArray>

// The "Exif\0\0" an EXIF block starts with where JPEG's APP1 segment and
// libvips keep it; PNG's eXIf chunk, WebP's EXIF chunk and a TIFF file hold
// the TIFF structure alone. The one place that adds it or takes it off.
namespace exif_block {

inline const QByteArray kPrefix("Exif\0\0", 6);

// True when `data` starts with the prefix.
inline bool has_prefix(const QByteArray& data) { return data.startsWith(kPrefix); }
// `block` starting with the prefix: as it is when it has one, else with it added.
inline QByteArray with_prefix(const QByteArray& block) { return has_prefix(block) ? block : kPrefix + block; }
// The TIFF structure alone: `block` without its prefix, or as it is when it has none.
inline QByteArray without_prefix(const QByteArray& block) {
    return has_prefix(block) ? block.mid(kPrefix.size()) : block;
}

}  // namespace exif_block

namespace image_io {

// `exif` for pixels stored upright at `w` x `h`, patched in place so that
// every other byte stays as stored (a maker note's offsets into the block
// stay true; either byte order): the orientation says 1, the pixel size
// (the Exif directory's PixelX/YDimension, the main directory's width and
// length) says `w` x `h` where the block has those tags (none is added),
// and the embedded thumbnail, which shows the old picture, is dropped: the
// main directory's link to it is cut and its pixels are cleared. The same
// block given again comes back unchanged. The result starts with
// "Exif\0\0" (a block without it, as PNG keeps one, is read all the same).
// Empty when the block's header or main directory cannot be read.
QByteArray exif_for_upright(const QByteArray& exif, int w, int h);

// The orientation the block gives (1..8; 1 when it has none or it is out of range).
int exif_orientation(const QByteArray& exif);

// An XMP packet for pixels stored upright: every `tiff:Orientation` it states
// (as an attribute, tiff:Orientation="6", or as an element,
// <tiff:Orientation>6</tiff:Orientation>) says 1, the digit replaced in place
// so that no other byte moves; programs that read XMP would otherwise turn the
// picture a second time. A packet without the tag comes back as it was.
QByteArray xmp_for_upright(QByteArray xmp);

}  // namespace image_io
