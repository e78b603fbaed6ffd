#pragma once
// Drawing hook for a future crop overlay; draws nothing yet.
class QPainter;
class QRect;

class CropOverlay {
public:
    void draw(QPainter* /*painter*/, const QRect& /*rect*/) const {}
};
