/*
 * Turns left-button mouse events on a viewport into a selection rectangle. A press fixes the
 * drag's mode, its start point and, for a move or resize, the rectangle as it stood. Each mouse
 * move then works the selection out afresh from those press-time values, not from the previous
 * move, so rounding and clamping do not pile up during a drag. The result sits in `state.rect_vp`,
 * which the band mirrors and `changed` reports; a release ends the drag but keeps the rectangle.
 */
#include "app/imagemgr/viewer/tools/crop_interactor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>

#include <cmath>
#include <cstdlib>

CropInteractor::CropInteractor(QWidget* viewport, QObject* parent)
    : QObject(parent), viewport(viewport), _rubber(new QRubberBand(QRubberBand::Rectangle, viewport)) {
    _rubber->hide();
}

void CropInteractor::start(CropAspect preset_aspect) {
    _active = true;
    state.aspect = preset_aspect;
    viewport->installEventFilter(this);
    viewport->setCursor(Qt::CrossCursor);
    if (state.rect_vp) _show_band(*state.rect_vp);
}

void CropInteractor::set_aspect(CropAspect aspect) {
    state.aspect = aspect;
    if (!state.rect_vp) return;
    state.rect_vp = crop_interactor::detail::apply_aspect(*state.rect_vp, aspect);
    _show_band(*state.rect_vp);
    Q_EMIT changed(*state.rect_vp);
}

void CropInteractor::cancel() {
    _active = false;
    // Forget a drag still under way, or a mouse move after the next start could carry on from its
    // old origin.
    _reset_drag();
    viewport->removeEventFilter(this);
    viewport->unsetCursor();
    _rubber->hide();
    Q_EMIT canceled();
}

// An empty `_origin` is what marks that no drag runs: mouse moves are ignored until a left press
// sets it again.
void CropInteractor::_reset_drag() {
    _origin.reset();
    _press_rect.reset();
    _drag_mode = QStringLiteral("new");
    _resize_hit.clear();
}

void CropInteractor::_show_band(const QRect& rect) {
    _rubber->setGeometry(rect);
    _rubber->show();
}

namespace crop_interactor::detail {

QString hit_test(const QRect& rect, const QPoint& p, int handle) {
    const int h = handle;
    const int L = rect.left(), T = rect.top(), R = rect.right(), B = rect.bottom();
    const int W = rect.width(), H = rect.height();
    const struct {
        const char* code;
        QRect zone;
    } zones[] = {
        {"tl", QRect(L - h, T - h, 2 * h, 2 * h)},     {"tr", QRect(R - h, T - h, 2 * h, 2 * h)},
        {"bl", QRect(L - h, B - h, 2 * h, 2 * h)},     {"br", QRect(R - h, B - h, 2 * h, 2 * h)},
        {"l", QRect(L - h, T + h, 2 * h, H - 2 * h)},  {"r", QRect(R - h, T + h, 2 * h, H - 2 * h)},
        {"t", QRect(L + h, T - h, W - 2 * h, 2 * h)},  {"b", QRect(L + h, B - h, W - 2 * h, 2 * h)},
    };
    // The first zone holding the point wins, so corners go before edges, and where corner zones
    // overlap on a tiny rectangle the top-left one comes first.
    for (const auto& z : zones)
        if (z.zone.contains(p)) return QString::fromLatin1(z.code);
    return {};
}

// A corner code passes two of the tests and so moves two sides. Dragging past the opposite side
// gives an inverted rectangle, which the caller must normalize.
QRect resize_from_hit(const QRect& base, const QString& hit, const QPoint& p) {
    QRect r = base;
    if (hit == u"tl" || hit == u"l" || hit == u"bl") r.setLeft(p.x());
    if (hit == u"tr" || hit == u"r" || hit == u"br") r.setRight(p.x());
    if (hit == u"tl" || hit == u"t" || hit == u"tr") r.setTop(p.y());
    if (hit == u"bl" || hit == u"b" || hit == u"br") r.setBottom(p.y());
    return r;
}

// The top-left corner stays put, as only the width or height is set. For 100 x 60 at 4:3 the
// fitting height is 75 (15 off) and the fitting width 80 (20 off), so the height changes; on a tie
// the width does.
QRect apply_aspect(QRect rect, const CropAspect& aspect) {
    if (!rect.isValid() || !aspect) return rect;
    const auto [aw, ah] = *aspect;
    if (aw <= 0 || ah <= 0) return rect;
    const int w = std::max(1, rect.width());
    const int h = std::max(1, rect.height());
    const int target_h = static_cast<int>(std::nearbyint(double(w) * ah / aw));
    const int target_w = static_cast<int>(std::nearbyint(double(h) * aw / ah));
    if (std::abs(target_h - h) < std::abs(target_w - w))
        rect.setHeight(std::max(1, target_h));
    else
        rect.setWidth(std::max(1, target_w));
    return rect;
}

// The right and bottom tests come last and so win when the rectangle is larger than the area: 120
// px wide in an area spanning 0 to 99, it ends with its left at -20.
QRect clamp_to_viewport(QRect rect, const QRect& area) {
    const QRect& vp = area;
    if (rect.left() < vp.left()) rect.moveLeft(vp.left());
    if (rect.top() < vp.top()) rect.moveTop(vp.top());
    if (rect.right() > vp.right()) rect.moveRight(vp.right());
    if (rect.bottom() > vp.bottom()) rect.moveBottom(vp.bottom());
    return rect;
}

}  // namespace crop_interactor::detail

QString CropInteractor::_hit_test(const QRect& rect, const QPoint& p) const {
    return crop_interactor::detail::hit_test(rect, p, _handle);
}

QRect CropInteractor::_clamp_to_viewport(QRect rect) const {
    return crop_interactor::detail::clamp_to_viewport(rect, viewport->rect());
}

bool CropInteractor::eventFilter(QObject* obj, QEvent* event) {
    if (obj != viewport || !_active) return QObject::eventFilter(obj, event);

    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) break;
        const QPoint pos = me->position().toPoint();
        _origin = pos;
        // Handles are tried before the inside because their zones reach into the rectangle: a
        // press 5 px inside an edge resizes, and one further in moves.
        if (state.rect_vp && state.rect_vp->isValid()) {
            const QString hit = _hit_test(*state.rect_vp, pos);
            if (!hit.isEmpty()) {
                _drag_mode = QStringLiteral("resize");
                _resize_hit = hit;
                _press_rect = *state.rect_vp;
                return true;
            }
            if (state.rect_vp->contains(pos)) {
                _drag_mode = QStringLiteral("move");
                _press_rect = *state.rect_vp;
                return true;
            }
        }
        _drag_mode = QStringLiteral("new");
        _resize_hit.clear();
        _press_rect.reset();
        // QRect's corners are inclusive, so this is a 1 x 1 rectangle; a click without a drag
        // stays below the size that `finished` needs.
        state.rect_vp = QRect(pos, pos);
        _show_band(*state.rect_vp);
        Q_EMIT changed(*state.rect_vp);
        return true;
    }
    case QEvent::MouseMove: {
        if (!_origin) break;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        QRect r;
        if (_drag_mode == u"new") {
            r = crop_interactor::detail::apply_aspect(QRect(*_origin, pos).normalized(), state.aspect);
        } else if (_drag_mode == u"move" && _press_rect) {
            r = _clamp_to_viewport(_press_rect->translated(pos - *_origin));
        } else if (_drag_mode == u"resize" && _press_rect) {
            // The order matters: apply_aspect leaves an inverted rectangle alone, so normalize
            // first, and clamp last, since moving the rectangle keeps its ratio.
            r = _clamp_to_viewport(
                crop_interactor::detail::apply_aspect(crop_interactor::detail::resize_from_hit(*_press_rect, _resize_hit, pos).normalized(), state.aspect));
        } else {
            break;
        }
        state.rect_vp = r;
        _show_band(r);
        Q_EMIT changed(r);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        if (state.rect_vp && state.rect_vp->width() >= 5 && state.rect_vp->height() >= 5)
            Q_EMIT finished(*state.rect_vp);
        _reset_drag();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(obj, event);
}
