#pragma once
// A JPEG decoded at a DCT scale in horizontal stripes on several threads.
// The entropy decode of a JPEG is serial and takes most of a reduced decode's
// time; a file with restart markers can be cut at them, since each restart
// starts its data afresh. Each stripe becomes a small JPEG of its own (the
// tables, the frame with the stripe's height, the stripe's data) decoded by
// Qt's reader; the rows are put together and the EXIF orientation applied.
#include <QByteArray>
#include <QImage>

namespace jpeg_stripes {

// Baseline or extended sequential JPEG `data` decoded at 1/`scale` (1, 2, 4
// or 8), upright by `orientation` (Qt's transformation flags), in up to
// `threads` stripes. A null image when the file has no restart markers at
// row starts, is progressive, or any stripe fails: the caller then decodes
// it in one piece.
QImage decode(const QByteArray& data, int scale, int orientation, int threads);

// `img` as stored, turned upright by `orientation` (Qt's transformation flags).
QImage upright(QImage img, int orientation);

}  // namespace jpeg_stripes
