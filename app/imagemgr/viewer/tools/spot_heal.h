#pragma once
// Spot healing: the square around a point replaced by a ring blur of itself.
#include <QImage>

namespace spot_heal {

// Cuts the box [x - size, x + size) x [y - size, y + size) out of `img`
// (clipped to the image), filters it with a 5 x 5 kernel of ones on the outer
// ring and zeros inside (scale 16; the patch's own edge pixels repeat past its
// border) and pastes it back over the same box. Changes `img` in place and
// returns it. A box wholly outside the image changes nothing.
QImage& heal_spot(QImage& img, int x, int y, int size = 10);

}  // namespace spot_heal

using spot_heal::heal_spot;
