#pragma once
// Lossless turns and flips of a JPEG: the coefficients are moved, never
// decoded and encoded again (TurboJPEG's transform), so a turned photo keeps
// every bit of its quality. Only a picture whose size is a whole number of
// its blocks can be turned so; the caller re-encodes any other. Safe on any
// thread.
#include <QByteArray>
#include <QString>

#include <optional>

namespace jpeg_transform {

// The eight ways a picture can lie: the EXIF orientations' transforms.
enum class Op { None, FlipH, FlipV, Transpose, Transverse, Rot90, Rot180, Rot270 };

// The transform that brings a picture stored with EXIF `orientation` (1..8)
// upright.
Op upright_op(int orientation);
// `second` applied after `first`.
Op then(Op first, Op second);
// True when `op` swaps width and height.
bool swaps_sides(Op op);

// True when `op` moves only whole blocks of `jpeg`: no edge the turn moves
// ends in a partial block (what the transform must refuse rather than trim).
// False when its frame header cannot be read.
bool whole_blocks(const QByteArray& jpeg, Op op);

// `jpeg` with `op` applied to its coefficients, every marker (EXIF, ICC, XMP,
// comments) copied as it was; the progressive form kept. Nothing when the
// picture has partial blocks on an edge the turn moves, or the data is
// damaged (any decoder warning); `why`, when given, then says which.
std::optional<QByteArray> transformed(const QByteArray& jpeg, Op op, QString* why = nullptr);

// The first warning or error libjpeg gives for `jpeg` when it reads every
// scan to the end of the file (entropy data included, whose damage it often
// reports only at the end: "Corrupt JPEG data: 45 extraneous bytes before
// marker 0xd9"); empty when it reads cleanly. Decoded at an eighth of the
// size: every coefficient is read, few are transformed.
QString decode_warning(const QByteArray& jpeg);

// `jpeg` with its EXIF segment's payload replaced by `exif` ("Exif\0\0" and
// the TIFF structure); removed when `exif` is empty. Nothing when the
// markers cannot be walked or the block does not fit a segment.
std::optional<QByteArray> with_exif(const QByteArray& jpeg, const QByteArray& exif);

// `jpeg` with its XMP packet saying upright (image_io::xmp_for_upright), in
// place: the same length, no other byte changed. `jpeg` as it is when it has
// no such packet or its markers cannot be walked.
QByteArray with_upright_xmp(QByteArray jpeg);

}  // namespace jpeg_transform
