#pragma once
// Carries an EXIF block into a TIFF file: libvips' TIFF saver writes none, so
// the block's Exif directory is written as the TIFF's own EXIF directory and
// its text tags (make, model, date...) into the main directory, with libtiff.
#include <QByteArray>

#include <optional>

namespace image_io {

// `tiff` with `exif` ("Exif\0\0" + TIFF structure, as libvips keeps it) added;
// nothing when the block cannot be read or written (the caller then keeps the
// TIFF without EXIF).
std::optional<QByteArray> tiff_with_exif(const QByteArray& tiff, const QByteArray& exif);

}  // namespace image_io
