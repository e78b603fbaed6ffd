#pragma once
// Turning and flipping a picture file as a whole, for writing it back over
// itself: what the image manager's Rotate commands save. Safe on any thread.
// Keep this header out of anything a widget includes.
#include "image/turn.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace vips {
class VImage;
}

namespace image_io {

// The bytes of the file at `path` turned as `turn` says, in the format its
// extension names, as seen upright (its EXIF orientation applied first):
// - the file is decoded strictly first: a damaged one (any decoder warning,
//   a cut BMP included) is an Error naming it, and nothing is made;
// - a JPEG whose size is a whole number of its blocks is turned without loss
//   (its coefficients moved), its markers kept, the EXIF block's orientation
//   set to 1 and its thumbnail dropped;
// - an animated GIF or WebP is turned frame by frame, delays and loop kept;
//   any other picture of several pages is refused;
// - everything else is decoded, turned and encoded with what the file
//   carries (see encode_keeping).
QByteArray turned_file(const QString& path, Turn turn);
// The same for `steps` made one after the other (none: the file as it is,
// upright), read once and written once: a JPEG's coefficients are moved in
// one go, and any other picture is encoded only after the last step.
QByteArray turned_file(const QString& path, const std::vector<Turn>& steps);

// When `edited` (8-bit RGB, upright) is exactly the JPEG at `path` as the
// viewer decodes it, turned or flipped (any of the eight ways, none
// included), that file with its coefficients moved so (orientation 1,
// thumbnail dropped, every other marker kept): a save of such an edit loses
// nothing. Nothing for any other edit, a picture with partial blocks, or a
// file that does not decode strictly.
std::optional<QByteArray> lossless_equivalent(const QString& path, const vips::VImage& edited);

}  // namespace image_io
