/*
 * Every zoom change ends in set_zoom_pct, which rebuilds the view's transform from scratch, stores
 * the percentage and emits the signal, so matrix and number stay in step. The grid is painted over
 * the scene as a separate layer that ignores that matrix.
 */
#include "app/imagemgr/viewer/zoom_view.h"

#include <QFrame>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

ZoomView::ZoomView(QWidget* parent) : QGraphicsView(parent) {
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setBackgroundBrush(QColor(30, 30, 30));
    setFrameShape(QFrame::NoFrame);
    // Needed for the grid: a partial update on scrolling would shift old pixels, grid lines
    // included.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);
}

void ZoomView::set_zoom_pct(int pct) {
    pct = std::max(10, std::min(_zoom_ceiling, pct));
    if (pct == _zoom_pct) return;
    // scale() multiplies onto the current matrix, so without the reset going from 200 to 150 would
    // show 300 percent.
    resetTransform();
    scale(pct / 100.0, pct / 100.0);
    _zoom_pct = pct;
    _apply_pixmap_transform_mode();
    Q_EMIT zoomChanged(_zoom_pct);
}

void ZoomView::set_zoom_ceiling(int pct) {
    _zoom_ceiling = std::max(10, std::min(400, pct));
    // Lowering the ceiling to 150 at zoom 200 zooms out to 150 and emits; raising it leaves the
    // zoom alone.
    if (_zoom_pct > _zoom_ceiling) set_zoom_pct(_zoom_ceiling);
}

void ZoomView::set_grid_enabled(bool enabled) {
    _grid_enabled = enabled;
    viewport()->update();
}

void ZoomView::_apply_pixmap_transform_mode() { setRenderHint(QPainter::SmoothPixmapTransform, true); }

void ZoomView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int step = event->angleDelta().y() > 0 ? 10 : -10;
        set_zoom_pct(_zoom_pct + step);
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

std::array<QLine, 4> ZoomView::grid_lines(const QSize& size) {
    const int W = size.width(), H = size.height();
    // Fractions are cut off: 300 x 200 gives x at 100 and 200, y at 66 and 133.
    const int x1 = static_cast<int>(W / 3.0), x2 = static_cast<int>(2.0 * W / 3.0);
    const int y1 = static_cast<int>(H / 3.0), y2 = static_cast<int>(2.0 * H / 3.0);
    const int right = W - 1, bottom = H - 1;
    return {QLine(x1, 0, x1, bottom), QLine(x2, 0, x2, bottom), QLine(0, y1, right, y1), QLine(0, y2, right, y2)};
}

void ZoomView::drawForeground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawForeground(painter, rect);
    if (!_grid_enabled) return;
    painter->save();
    // Viewport pixels: the grid stays put on screen whatever the zoom or scroll.
    painter->resetTransform();
    painter->setPen(QPen(QColor(255, 255, 255, 170), 1));
    for (const QLine& l : grid_lines(viewport()->size())) painter->drawLine(l);
    painter->restore();
}
