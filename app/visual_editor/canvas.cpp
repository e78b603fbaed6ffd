/*
 * Shows the editor's scene and turns the active tool, the zoom and the input lock into view
 * behaviour. Changing the tool ends gestures that the new tool cannot continue and picks the
 * cursor. Drawing settings are read from the top-level window on demand, with fallbacks when it
 * offers none. Both event entry points ask the lock first, so locked input never reaches the base
 * view, apart from eraser strokes when those are let through.
 */
#include "app/visual_editor/canvas.h"

#include "app/visual_editor/constants.h"
#include "app/visual_editor/item_ownership.h"
#include "app/visual_editor/utils.h"

#include <cmath>

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

namespace visual_editor {

namespace detail {

const QStringList& DRAG_DRAW_TOOLS() {
    static const QStringList tools = {TOOL_LINE, TOOL_ARROW, TOOL_RECT, TOOL_ELLIPSE};
    return tools;
}

const QHash<int, QString>& KEY_TOOL_MAP() {
    static const QHash<int, QString> map = {
        {Qt::Key_S, TOOL_SELECT}, {Qt::Key_L, TOOL_LINE},   {Qt::Key_A, TOOL_ARROW},  {Qt::Key_R, TOOL_RECT},
        {Qt::Key_E, TOOL_ELLIPSE}, {Qt::Key_P, TOOL_PENCIL}, {Qt::Key_T, TOOL_TEXT}, {Qt::Key_X, TOOL_ERASER},
    };
    return map;
}

}  // namespace detail

namespace {

// Whether the event is the user's input, and whether a swallowed one is
// still to be passed on (a shortcut's key, a drag that is refused).
std::pair<bool, bool> user_input(QEvent::Type type) {
    switch (type) {
    // Sent ahead of the key press; left unaccepted, it lets the key be matched against shortcuts.
    case QEvent::ShortcutOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return {true, false};
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Gesture:
        return {true, true};
    default:
        // Paint, resize, timer and other events still get through, so a locked canvas keeps
        // redrawing.
        return {false, false};
    }
}

}  // namespace

bool EditorCanvas::is_eraser_stroke(const QEvent* event) const {
    if (_active_tool != TOOL_ERASER) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseMove:
        // A move carries no button of its own, so the left-button test above would reject every
        // one.
        return true;
    default:
        return false;
    }
}

EditorCanvas::EditorCanvas(QWidget* parent) : QGraphicsView(parent), _active_tool(TOOL_SELECT) {
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    setDragMode(QGraphicsView::NoDrag);
    // Zooming keeps the scene point under the mouse in place, while resizing keeps the centre.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setMouseTracking(true);
    // Moves without a button reach the view only when its viewport tracks too.
    viewport()->setMouseTracking(true);
    // The default runner blocks until the menu closes and gives the chosen action, or null when it
    // is dismissed.
    _menu_runner = [](QMenu& menu, const QPoint& global_pos) { return menu.exec(global_pos); };
}

CanvasScene* EditorCanvas::editor_scene() const {
    // Null without a scene or with one of another class, so callers check before use.
    return dynamic_cast<CanvasScene*>(scene());
}

ToolState* EditorCanvas::tool_settings() const {
    // The settings belong to the top-level window, not to the direct parent; under a window that
    // is no ToolStateSource the result is null.
    auto* source = dynamic_cast<ToolStateSource*>(window());
    return source ? source->tool_state() : nullptr;
}

QPointF EditorCanvas::scene_point(const QMouseEvent* event) const {
    return mapToScene(event->position().toPoint());
}

void EditorCanvas::set_tool_cursor() {
    // The select tool and any unknown tool id keep the arrow.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (_active_tool == TOOL_TEXT) {
        shape = Qt::IBeamCursor;
    } else if (_active_tool == TOOL_ERASER) {
        shape = Qt::ForbiddenCursor;
    } else if (detail::DRAG_DRAW_TOOLS().contains(_active_tool) || _active_tool == TOOL_PENCIL) {
        shape = Qt::CrossCursor;
    }
    setCursor(shape);
}

void EditorCanvas::drop_stale_import() {
    if (!_import_held) return;
    // The import stays held only while its item is in the scene this view shows. Otherwise the
    // hold is released and the cursor goes back to the active tool's.
    if (_import_item && _import_item->scene() && _import_item->scene() == scene()) return;
    _import_item = nullptr;
    _import_held = false;
    set_tool_cursor();
}

void EditorCanvas::clear_text_gestures() {
    // Drag and resize are cleared together, so no later mouse move can act on a text item from a
    // gesture begun under the previous tool.
    _text_drag_item = nullptr;
    _text_drag_start_scene.reset();
    _text_drag_start_pos.reset();
    _text_resize_item = nullptr;
    _text_resize_handle.reset();
    _text_resize_start_scene.reset();
}

void EditorCanvas::set_active_tool(const QString& tool_id) {
    _active_tool = tool_id;
    setDragMode(QGraphicsView::NoDrag);
    // A shape drag cannot go on under a tool that draws no shape: end it and
    // take its preview away. Between shape tools the drag carries on.
    if (_is_drawing && !detail::DRAG_DRAW_TOOLS().contains(tool_id)) {
        _is_drawing = false;
        _drag_origin_scene.reset();
        if (CanvasScene* s = editor_scene()) s->clear_preview_item();
    }
    clear_text_gestures();
    if (tool_id != TOOL_TEXT && scene()) {
        // Works on a copy of the list, because discarding empty texts takes items out of the scene
        // during the loop.
        const QList<QGraphicsItem*> snapshot = scene()->items();
        for (QGraphicsItem* item : snapshot) {
            auto* text = qgraphicsitem_cast<EditableTextItem*>(item);
            if (!text) continue;
            if (text->is_editing()) text->stop_editing();
            // Checked after editing has stopped, so a text left blank by the edit is removed too.
            // The scene test skips one that is no longer in a scene.
            if (text->is_empty() && text->scene()) {
                if (CanvasScene* s = editor_scene()) {
                    s->discard_text(text);
                } else {
                    // Freed only when no undo step names it.
                    text->scene()->removeItem(text);
                    ownership::drop_if_orphan(text);
                }
            }
        }
    }
    set_tool_cursor();
}

EditableTextItem* EditorCanvas::_text_item_at(const QPointF& sp) const {
    if (!scene()) return nullptr;
    // The scene lists items topmost first, so the first text found is the one the user sees on
    // top.
    for (QGraphicsItem* item : scene()->items(sp)) {
        if (auto* text = qgraphicsitem_cast<EditableTextItem*>(item)) return text;
    }
    return nullptr;
}

EditableTextItem* EditorCanvas::_active_text_editing_item() const {
    if (!scene()) return nullptr;
    for (QGraphicsItem* item : scene()->items()) {
        auto* text = qgraphicsitem_cast<EditableTextItem*>(item);
        if (text && text->is_editing()) return text;
    }
    return nullptr;
}

EditableTextItem* EditorCanvas::text_target_at(const QPointF& sp) const {
    // A direct hit wins over the widened frame of a selected text, so a text under the pointer is
    // not masked by a neighbour's handles.
    if (EditableTextItem* hit = _text_item_at(sp)) return hit;
    if (!scene()) return nullptr;
    for (QGraphicsItem* item : scene()->items()) {
        auto* text = qgraphicsitem_cast<EditableTextItem*>(item);
        if (!text || !text->isVisible() || !(text->isSelected() || text->is_editing())) continue;
        // The handle squares reach 6 units beyond the bounding rectangle.
        const QRectF frame = text->boundingRect().adjusted(-6.0, -6.0, 6.0, 6.0);
        // The point is mapped into the item's own coordinates, so the test holds for rotated or
        // scaled text. With a rectangle from 0 to 100, x = 104 hits and x = 107 misses.
        if (frame.contains(text->mapFromScene(sp))) return text;
    }
    return nullptr;
}

void EditorCanvas::set_zoom_factor(double value) {
    value = clamp(value, MIN_ZOOM, MAX_ZOOM);
    // Scaling multiplies the current transform, so it is reset first: going from 2.0 to 3.0 would
    // otherwise give 6.0.
    resetTransform();
    scale(value, value);
    _zoom = value;
    Q_EMIT zoomChanged(_zoom);
}

void EditorCanvas::zoom_in() {
    // Steps multiply here and divide in zoom_out, so one in and one out return to the same zoom
    // unless a limit was hit.
    set_zoom_factor(_zoom * ZOOM_STEP);
}

void EditorCanvas::zoom_out() {
    set_zoom_factor(_zoom / ZOOM_STEP);
}

void EditorCanvas::zoom_reset() {
    set_zoom_factor(1.0);
}

void EditorCanvas::fit_canvas() {
    CanvasScene* s = editor_scene();
    if (!s) return;
    fitInView(s->canvas_rect(), Qt::KeepAspectRatio);
    // The scene reaches past the sheet, so the fit can bring in the scroll
    // bars, which narrow the viewport only once the view lays itself out
    // again: do that now and fit again into what is left.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &relayout);
    fitInView(s->canvas_rect(), Qt::KeepAspectRatio);
    // Read back from the transform, as the fit chose the scale itself; it is not clamped to the
    // zoom limits. The aspect ratio is kept, so the horizontal factor stands for both directions.
    _zoom = transform().m11();
    Q_EMIT zoomChanged(_zoom);
}

std::tuple<std::optional<QColor>, int, std::optional<QColor>> EditorCanvas::_get_draw_params() const {
    const ToolState* state = tool_settings();
    // Without settings: no outline colour, a width of 3 and no fill. An empty fill is also the
    // answer when filling is switched off.
    if (!state) return {std::nullopt, 3, std::nullopt};
    std::optional<QColor> fill;
    if (state->fill_enabled) fill = state->fill_color;
    return {state->outline_color, state->stroke_width, fill};
}

int EditorCanvas::eraser_radius() const {
    const ToolState* state = tool_settings();
    const int width = state ? state->stroke_width : 10;
    // Three times the stroke width, but at least 4: width 1 gives 4, width 5 gives 15, and the
    // fallback of 10 gives 30.
    return std::max(4, 3 * width);
}

void EditorCanvas::paintEvent(QPaintEvent* event) {
    // Pictures shown scaled down are drawn from a cache of the scaled
    // picture; at full size and above they are drawn directly, as a cache
    // would have to follow every scroll.
    if (scene()) {
        // Decided before the base class paints, so the pictures draw this frame in the right mode.
        // A zoom of 0.5 uses the cache, exactly 1.0 does not.
        const bool scaled_down = std::abs(transform().m11()) < 1.0;
        for (QGraphicsItem* item : scene()->items()) {
            if (auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item)) picture->set_view_cache(scaled_down);
        }
    }
    QGraphicsView::paintEvent(event);
}

bool EditorCanvas::event(QEvent* event) {
    return swallowed_while_locked(event) || QGraphicsView::event(event);
}

bool EditorCanvas::viewportEvent(QEvent* event) {
    // Mouse, wheel and touch input arrives through the viewport, while keys come to the view
    // itself, so the lock is tested in both places.
    return swallowed_while_locked(event) || QGraphicsView::viewportEvent(event);
}

bool EditorCanvas::swallowed_while_locked(QEvent* event) const {
    if (!_input_locked) return false;
    // Tested before the general rule, which would count these same mouse events as input and
    // swallow them.
    if (_erasing_passes && is_eraser_stroke(event)) return false;
    const auto [input, accept] = user_input(event->type());
    if (!input) return false;
    // Not accepted, a shortcut's key goes on to the window's actions.
    event->setAccepted(accept);
    return true;
}

void EditorCanvas::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // One zoom step per event, whatever the size of the turn. Returning early keeps the view
        // from scrolling as well.
        if (event->angleDelta().y() > 0) {
            zoom_in();
        } else {
            zoom_out();
        }
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

}  // namespace visual_editor
