#pragma once
// The one bridge between libvips' images and QImage, the type the windows
// show and the editors work on: copies both ways, a view of a QImage's pixels
// for libvips to read, and a picture rendered straight into a QImage's own
// buffer. Keep this header out of anything a widget includes.
#include <QByteArray>
#include <QImage>

#include <vips/vips8>

namespace image_io {

// The image as a QImage that keeps the mode where QImage has one (grey, RGB,
// RGBA at 8 bits); grey with alpha becomes RGBA, other modes 8-bit RGB (with
// alpha when they have one). The pixels are rendered once, into the buffer
// the QImage keeps. Throws image_io::Error when memory runs out, and
// vips::VError when the pipeline fails (a damaged file decoded as it is pulled).
QImage to_qimage(const vips::VImage& img);

// The image as Qt's 32-bit picture: RGB32, or ARGB32 (not premultiplied) when
// it has alpha, every other mode made 8-bit RGB first. Rendered straight into
// the QImage's own buffer, whose pages are mapped ahead while the pixels
// arrive. A null QImage when its memory cannot be had; vips::VError when the
// pipeline fails.
QImage to_qimage_rgb32(const vips::VImage& img);

// A copy of `image` as grey, RGB or RGBA by the QImage's format, independent
// of it afterwards.
vips::VImage from_qimage(const QImage& image);

// A libvips image reading the pixels of `image` where they lie (no copy):
// Format_Grayscale8 gives one band, Format_RGB888 three, Format_RGBA8888 four.
// Where Qt pads the rows they are packed into `packed` first. `image` (and
// `packed`) must outlive the result and every image made from it. Throws
// image_io::Error for any other format.
vips::VImage view_of(const QImage& image, QByteArray& packed);

// A QImage of `format` (8-bit, `w` * bytes-per-pixel bytes a row) holding a
// copy of the packed rows in `bytes`; a null QImage when `bytes` is too short
// or memory cannot be had.
QImage qimage_of_packed(const QByteArray& bytes, int w, int h, QImage::Format format);

}  // namespace image_io
