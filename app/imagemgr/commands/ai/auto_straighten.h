#pragma once
// The straightening suggestion: no rotation, whatever the image.
class QImage;

namespace imagemgr::ai {

double suggest_angle(const QImage& img);

}  // namespace imagemgr::ai
