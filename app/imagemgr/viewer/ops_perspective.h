#pragma once
// A perspective operation that changes nothing yet.
#include <QImage>

namespace ops_perspective {

// An unchanged 8-bit RGB copy of `img`.
QImage perspective_identity(const QImage& img);

}  // namespace ops_perspective
