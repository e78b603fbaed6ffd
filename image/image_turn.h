#pragma once
// Turning and flipping a picture file as a whole, for writing it back over
// itself: what the image manager's Rotate commands save. Safe on any thread.
// Keep this header out of anything a widget includes.
#include "image/image_io.h"
#include "image/turn.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace image_io {
struct Carried;
}

namespace image_io {

// A picture that decodes cleanly but whose lossless turn was refused: the
// file is left as it is, never encoded instead.
class TurnRefused : public Error {
public:
    using Error::Error;
};

// The bytes of the file at `path` turned as `turn` says, in the format its
// extension names, as seen upright (its EXIF orientation applied first):
// - the file is decoded strictly first: a damaged one (any decoder warning,
//   a cut BMP included) is an Error naming it, and nothing is made;
// - a JPEG whose size is a whole number of its blocks is turned without loss
//   (its coefficients moved), its markers kept, the EXIF block's orientation
//   set to 1 and its thumbnail dropped; a transform refused for anything
//   but partial blocks is an Error naming the file, never a re-encode;
// - an animated GIF or WebP, or a TIFF of several pages, is turned frame by
//   frame, delays and loop kept; any other picture of several pages is
//   refused;
// - everything else is decoded, turned and encoded with what the file
//   carries (see encode_keeping).
QByteArray turned_file(const QString& path, Turn turn);
// The same for `steps` made one after the other (none: the file as it is,
// upright), read once and written once: a JPEG's coefficients are moved in
// one go, and any other picture is encoded only after the last step.
QByteArray turned_file(const QString& path, const std::vector<Turn>& steps);

// True for the formats that hold several frames or pages: GIF, WebP, TIFF.
bool holds_frames(const QString& suffix_lower);

// The frames or pages the file at `path` holds, from its header: 1 for a
// still picture, or one whose header cannot be read (its own decode then
// says what is wrong).
int frame_count(const QString& path);

// Every frame of the animation or multi-page picture at `path` (of
// `carried.pages` frames), each through `per_frame`, written as one file in
// the format `suffix_out` names (GIF, WebP or TIFF), the delays and loop
// kept, with what `carried` gives (see encode_animation). Decoded strictly.
// An Error naming the file when the format holds only one frame, or the
// frames are or come out of different sizes: never a file cut to its first
// frame.
QByteArray frames_through(const QString& path, const QString& suffix_out, const Carried& carried,
                          const std::function<vips::VImage(const vips::VImage&)>& per_frame);

}  // namespace image_io
