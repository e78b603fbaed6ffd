#pragma once
// Edits an EXIF block (as libvips keeps it: "Exif\0\0" and the TIFF
// structure) for a picture written over its own file: every tag is kept,
// but the block must describe the new pixels. Safe on any thread.
#include <QByteArray>

namespace image_io {

// `exif` for pixels stored upright at `w` x `h`: orientation 1 (when the
// block has the tag), the pixel dimensions of the Exif directory set to the
// new size, the embedded thumbnail (its directory and data) dropped, since it
// shows the old picture. The result starts with "Exif\0\0" (a block without
// it, as PNG keeps one, is read all the same). Empty when the block cannot be read.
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
