#pragma once
// Corner points for a future perspective tool; nothing uses it yet.
#include <QList>
#include <QPointF>

class PerspectiveOverlay {
public:
    QList<QPointF> corners;
};
