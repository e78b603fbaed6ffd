#pragma once
// Carries an EXIF block into a TIFF file: libvips' TIFF saver writes none, so
// the block's Exif directory (with its interoperability directory) and its
// GPS directory are written as the TIFF's own, every entry as stored (a
// rational stays the two numbers it was), and its text tags (make, model,
// date...) go into the main directory. Entries are copied, never read as
// numbers: one whose count is not what its tag usually holds travels as it
// is. Only appended to the file, and the main directory written anew after
// them, so nothing the saver wrote moves. Safe on any thread.
#include <QByteArray>

#include <optional>

namespace image_io {

// `tiff` with `exif` ("Exif\0\0" + TIFF structure, as libvips keeps it) added;
// nothing when the block cannot be read or holds none of it (the caller then
// keeps the TIFF without EXIF).
std::optional<QByteArray> tiff_with_exif(const QByteArray& tiff, const QByteArray& exif);

}  // namespace image_io
