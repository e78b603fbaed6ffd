#pragma once
// Decoding for thumbnails, safe on any thread (no widgets touched): the
// folder view's, feed's and search's tiles, and the lot renamer's rows. Only
// regular files are opened; the pixel limit is checked from the header before
// any decode (a JPEG's at the DCT scale it is decoded at). Damaged files give
// no picture. Qt types only, so widgets may include it.
#include "app/platform/error.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace thumbnail_decode {

// The size a w × h picture gets in a box × box square: aspect kept, the
// fraction dropped (64-bit arithmetic), small pictures enlarged. A side can
// come out 0 for extremely elongated pictures.
QSize fit_size(QSize size, int box);

// Asked, once the header is read and before any pixel is decoded, for the
// bytes the decode will hold at most; what it returns is kept until the
// decode is over (a hold on a budget that the decodes running at once share,
// so that it may wait until the bytes fit). Called on the decoding thread.
using Reserve = std::function<std::shared_ptr<void>(qint64 bytes)>;

// A tile: `path` decoded upright at fit_size of its upright size for `box`
// pixels (a side that fits to 0 gets one pixel). A JPEG is decoded at the
// largest DCT scale that covers that size and scaled smoothly by Qt; other
// formats libvips loads go through its thumbnail; the rest (BMP) through Qt's
// reader. The decode is strict: any decoder warning (data cut short, a header
// that claims more than the file holds) gives no picture, as for a row. An
// Error naming the file when it cannot be read (Qt's reader's text is its
// whole text). `reserve`, when given, is asked for the decode's memory first.
platform::Result<QImage> tile(const QString& path, int box, const Reserve& reserve = {});

// A lot renamer row: `path` decoded small by image_io::thumbnail (Lanczos3,
// upright), enlarged by Qt when smaller than `box`, as premultiplied ARGB32;
// what only Qt reads is decoded whole and scaled by Qt. An Error naming the
// file when it cannot be read.
platform::Result<QImage> row(const QString& path, int box);

}  // namespace thumbnail_decode
