#pragma once
// JPEG encoding of a large picture on several cores. A JPEG stream is one
// sequence, but with a restart marker after every row of blocks the rows
// are independent: horizontal strips are encoded at once on separate threads
// and their coded rows joined under one header. The decoded pixels are those
// of a single-threaded encode with the same settings.
#include <QByteArray>

class QImage;

namespace jpeg_strips {

// Baseline JPEG of a 32-bit RGB picture (Format_RGB32 or Format_ARGB32; the
// alpha channel is ignored, as Qt's own writer does): libjpeg's tables at
// `quality`, 4:2:0 chroma, JFIF header with the picture's resolution, no
// other metadata. Empty for any other format or when encoding fails.
QByteArray encode_jpeg_strips(const QImage& image, int quality);

}  // namespace jpeg_strips
