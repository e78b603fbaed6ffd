// Mouse, key and context-menu input of the canvas.
#include "app/visual_editor/canvas.h"

#include "app/visual_editor/constants.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextDocument>

namespace visual_editor {

namespace {

// Matches the whole string and is case-sensitive: "mr" is found in {"mr", "tr"}, while "m" is not.
bool in(const QString& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        if (key == QLatin1String(k)) return true;
    }
    return false;
}

}  // namespace

// ---- press ----

void EditorCanvas::mousePressEvent(QMouseEvent* event) {
    // Runs before the import tests, so that they never act on a layer the scene has already
    // dropped.
    drop_stale_import();
    const QPointF sp = scene_point(event);
    if (_import_item && _import_item->is_floating()) {
        press_floating_import(event, sp);
        return;
    }
    if (_import_item && _import_item->is_pending()) {
        press_pending_import(event, sp);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // A handle of a selected rectangle or ellipse resizes it, whatever the tool.
    if (press_handle(sp)) {
        event->accept();
        return;
    }
    CanvasScene* s = editor_scene();
    if (_active_tool == TOOL_SELECT) {
        _drag_origin_scene = sp;
        _is_dragging_select = true;
        if (s) s->clear_selection_rect();
        // A press on empty space or on the base picture drops the selection; one on an annotation
        // keeps it. The scene is tested first because annotation_at uses it unchecked.
        if (scene() && !annotation_at(sp)) scene()->clearSelection();
        event->accept();
        return;
    }
    if (detail::DRAG_DRAW_TOOLS().contains(_active_tool)) {
        // Only the start point is stored. The preview appears with the first move, and the shape
        // is committed on release.
        _drag_origin_scene = sp;
        _is_drawing = true;
        event->accept();
        return;
    }
    if (_active_tool == TOOL_PENCIL) {
        if (s) {
            const auto [outline, width, fill] = _get_draw_params();
            if (outline) {
                s->begin_pencil_stroke(sp, *outline, width);
                // Set only once a stroke has really begun. Without an outline colour the press is
                // still consumed, but later moves and the release have no stroke to extend or
                // commit.
                _is_pencil = true;
            }
        }
        event->accept();
        return;
    }
    if (_active_tool == TOOL_ERASER) {
        if (s) {
            s->begin_eraser_stroke(sp, eraser_radius());
            _is_erasing = true;
        }
        event->accept();
        return;
    }
    if (_active_tool == TOOL_TEXT) {
        press_text_tool(event, sp);
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

// Asks the items under the point from the top down, and the first one that reports a handle there
// wins. An item lying over the handle does not block it, since items without a handle are skipped.
bool EditorCanvas::press_handle(const QPointF& sp) {
    QGraphicsScene* sc = scene();
    if (!sc) return false;
    for (QGraphicsItem* item : sc->items(sp)) {
        HandleResizable* box = as_handle_resizable(item);
        if (!box) continue;
        const std::optional<QString> handle = box->handle_at(sp);
        if (!handle) continue;
        box->begin_handle_drag(*handle, sp);
        // Kept as an ItemRef and asked again with get() at each move and at release, rather than
        // held as a bare pointer through the drag.
        _handle_item = ItemRef(item, sc);
        return true;
    }
    return false;
}

// Closes the drag on the item and hands the rectangle it had before to the scene, which records
// the undo step. The item already has its new shape, as drag_handle_to changed it during the
// moves. The reference is cleared even when the item or the scene has gone.
void EditorCanvas::end_handle_drag() {
    QGraphicsItem* item = _handle_item.get();
    HandleResizable* box = as_handle_resizable(item);
    const std::optional<QRectF> before = box ? box->end_handle_drag() : std::nullopt;
    if (before) {
        if (CanvasScene* s = editor_scene()) s->commit_resize(item, *before);
    }
    _handle_item = ItemRef();
}

// Needs a scene: the caller must have checked it.
bool EditorCanvas::annotation_at(const QPointF& sp) const {
    const CanvasScene* s = editor_scene();
    const QList<QGraphicsItem*> fixed = s ? s->fixed_items() : QList<QGraphicsItem*>();
    for (QGraphicsItem* item : scene()->items(sp)) {
        if (fixed.contains(item)) continue;
        // The base picture, which cannot be moved, is the canvas itself.
        if (qgraphicsitem_cast<EditablePixmapItem*>(item) && !(item->flags() & QGraphicsItem::ItemIsMovable)) continue;
        return true;
    }
    return false;
}

// Every button is consumed, so no tool or item sees a press while the layer floats. Placing keeps
// _import_item: the layer stays held, and once it reports itself pending the next press goes to
// press_pending_import.
bool EditorCanvas::press_floating_import(QMouseEvent* event, const QPointF& sp) {
    if (event->button() == Qt::LeftButton) {
        if (CanvasScene* s = editor_scene()) s->place_floating_import(sp);
        setCursor(Qt::ArrowCursor);
    } else if (event->button() == Qt::RightButton) {
        _cancel_import();
    }
    event->accept();
    return true;
}

void EditorCanvas::press_pending_import(QMouseEvent* event, const QPointF& sp) {
    if (event->button() == Qt::LeftButton) {
        // A corner counts even where the point is outside the layer itself, so that a resize can
        // start from there. Both cases go to the view, which delivers the press to the layer; its
        // later moves and release are passed on the same way.
        const bool on = _import_item->contains_scene_point(sp);
        const auto corner = _import_item->corner_at(sp);
        if (on || corner) {
            QGraphicsView::mousePressEvent(event);
            return;
        }
        // The click that stamps the layer is not used by the active tool.
        _commit_pending();
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton) {
        _cancel_import();
        event->accept();
    }
}

// A press on a text resizes it, places the caret or starts a move, tested in that order; a press
// elsewhere ends any editing and places a new text. Either a drag or a resize is started, never
// both, and mouseReleaseEvent relies on that.
void EditorCanvas::press_text_tool(QMouseEvent* event, const QPointF& sp) {
    EditableTextItem* hit = text_target_at(sp);
    EditableTextItem* editing = _active_text_editing_item();
    if (hit) {
        if (editing && editing != hit) editing->stop_editing();
        hit->setSelected(true);
        const QPointF ip = hit->mapFromScene(sp);
        bool start_move = false;
        if (const auto handle = hit->hit_handle(ip)) {
            // Editing ends before the start values below are read, so they describe the item in
            // the state it is resized in.
            if (hit->is_editing()) hit->stop_editing();
            _text_resize_item = hit;
            _text_resize_handle = handle;
            _text_resize_start_scene = sp;
            _text_resize_start_w = hit->textWidth();
            _text_resize_start_x = hit->pos().x();
            _text_resize_start_h = hit->boundingRect().height();
            _text_resize_start_y = hit->pos().y();
        } else if (hit->is_editing()) {
            // For a box of 100 by 40 the inner area is 72 by 12: a press there goes to the text,
            // and one in the outer band moves the box. A box no more than 28 high has no inner
            // area, so a press that misses the handles moves it.
            const QRectF inner = hit->boundingRect().adjusted(detail::EDGE, detail::EDGE, -detail::EDGE, -detail::EDGE);
            if (inner.width() > 0 && inner.height() > 0 && inner.contains(ip)) {
                QGraphicsView::mousePressEvent(event);
            } else {
                start_move = true;
            }
        } else {
            // Reduces a larger selection to this one item. It also deselects the item itself,
            // hence the second setSelected.
            if (scene()) scene()->clearSelection();
            hit->setSelected(true);
            start_move = true;
        }
        if (start_move) {
            _text_drag_item = hit;
            _text_drag_start_scene = sp;
            _text_drag_start_pos = hit->pos();
        }
    } else {
        if (editing) editing->stop_editing();
        // Colour and size come from the window's settings; without them no text is placed, though
        // the press is still consumed.
        const ToolState* state = tool_settings();
        if (state) {
            if (CanvasScene* s = editor_scene()) s->place_text(sp, state->text_color, state->font_size);
        }
    }
    event->accept();
}

// ---- move ----

void EditorCanvas::mouseMoveEvent(QMouseEvent* event) {
    drop_stale_import();
    const QPointF sp = scene_point(event);
    if (_import_item && _import_item->is_floating()) {
        _import_item->move_to(sp);
        event->accept();
        return;
    }
    if (_import_item && _import_item->is_pending()) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // Tested before the tool gestures because a handle drag can begin under any tool.
    if (HandleResizable* box = as_handle_resizable(_handle_item.get())) {
        box->drag_handle_to(sp);
        event->accept();
        return;
    }
    CanvasScene* s = editor_scene();
    if (_is_dragging_select && _drag_origin_scene) {
        // Normalized so that a drag up or to the left also gives a positive size: from (50, 40) to
        // (20, 10) the rectangle starts at (20, 10) and measures 30 by 30.
        const QRectF rect = QRectF(*_drag_origin_scene, sp).normalized();
        if (s) s->set_selection_rect(rect);
        Q_EMIT selectionDragged(rect);
        event->accept();
        return;
    }
    if (_is_drawing && _drag_origin_scene && scene()) {
        move_shape_preview(sp);
        event->accept();
        return;
    }
    if (_is_pencil && s) {
        s->extend_pencil_stroke(sp);
        event->accept();
        return;
    }
    if (_is_erasing && s) {
        s->extend_eraser_stroke(sp);
        event->accept();
        return;
    }
    // False means the pointer was only hovering; the view then still gets the move, which an
    // edited text needs for selecting with the mouse.
    if (_active_tool == TOOL_TEXT && move_text_tool(event, sp)) return;
    QGraphicsView::mouseMoveEvent(event);
}

// The caller must have checked _drag_origin_scene. Settings are read at each move, and without an
// outline colour nothing is shown, though the drag goes on. Only the rectangle and the ellipse
// take a fill.
void EditorCanvas::move_shape_preview(const QPointF& sp) {
    const auto [outline, width, fill] = _get_draw_params();
    CanvasScene* s = editor_scene();
    if (!outline || !s) return;
    const QPointF start = *_drag_origin_scene;
    if (_active_tool == TOOL_LINE) {
        s->show_line_preview(start, sp, *outline, width);
    } else if (_active_tool == TOOL_ARROW) {
        s->show_arrow_preview(start, sp, *outline, width);
    } else if (_active_tool == TOOL_RECT) {
        s->show_rect_preview(start, sp, *outline, width, fill);
    } else if (_active_tool == TOOL_ELLIPSE) {
        s->show_ellipse_preview(start, sp, *outline, width, fill);
    }
}

bool EditorCanvas::move_text_tool(QMouseEvent* event, const QPointF& sp) {
    if (_text_drag_item && _text_drag_start_scene) {
        // Computed from the start position and the whole offset, not step by step, so rounding
        // does not add up. An item at (10, 10) pressed at (15, 15) and dragged to (40, 20) lands
        // at (35, 15).
        _text_drag_item->setPos(_text_drag_start_pos.value_or(QPointF()) + (sp - *_text_drag_start_scene));
        event->accept();
        return true;
    }
    if (_text_resize_item && _text_resize_start_scene) {
        EditableTextItem* item = _text_resize_item;
        const QPointF delta = sp - *_text_resize_start_scene;
        const QString handle = _text_resize_handle.value_or(QString());
        // Corner handles behave like the side handles: they change the width and leave the height
        // to "tm" and "bm".
        if (in(handle, {"mr", "tr", "br"})) {
            item->setTextWidth(std::max(EditableTextItem::MIN_W, _text_resize_start_w + delta.x()));
        } else if (in(handle, {"ml", "tl", "bl"})) {
            const double w = std::max(EditableTextItem::MIN_W, _text_resize_start_w - delta.x());
            item->setTextWidth(w);
            // Moves the item by the width it lost, so that its right edge stays put: x 100 and
            // width 200 dragged right by 30 become x 130 and width 170, with the edge still at
            // 300. Using the limited w stops the item from sliding on at the minimum width.
            item->setPos(_text_resize_start_x + (_text_resize_start_w - w), item->pos().y());
        }
        if (handle == QLatin1String("bm")) {
            // The laid-out text sets the lower limit, so the box cannot become shorter than its
            // content.
            const double minimum = item->document()->size().height();
            item->set_fixed_height(std::max(minimum, _text_resize_start_h + delta.y()));
        } else if (handle == QLatin1String("tm")) {
            const double minimum = item->document()->size().height();
            const double h = std::max(minimum, _text_resize_start_h - delta.y());
            item->set_fixed_height(h);
            // The bottom edge stays put: y 50 and height 40 dragged down by 10 become y 60 and
            // height 30 if the text fits, with the edge still at 90.
            item->setPos(item->pos().x(), _text_resize_start_y + (_text_resize_start_h - h));
        }
        event->accept();
        return true;
    }
    hover_text_tool(sp);
    return false;
}

// Shows what a press would do, for a selected or edited text only; over others the insertion
// cursor stays.
void EditorCanvas::hover_text_tool(const QPointF& sp) {
    EditableTextItem* hit = text_target_at(sp);
    if (!hit || !(hit->isSelected() || hit->is_editing())) {
        setCursor(Qt::IBeamCursor);
        return;
    }
    const QPointF ip = hit->mapFromScene(sp);
    const auto handle = hit->hit_handle(ip);
    // Corners get the horizontal cursor because they change only the width.
    if (handle && in(*handle, {"ml", "mr", "tl", "tr", "bl", "br"})) {
        setCursor(Qt::SizeHorCursor);
    } else if (handle) {
        setCursor(Qt::SizeVerCursor);
    } else if (hit->boundingRect().contains(ip)) {
        setCursor(hit->is_editing() ? Qt::IBeamCursor : Qt::SizeAllCursor);
    } else {
        setCursor(Qt::IBeamCursor);
    }
}

// ---- release ----

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    drop_stale_import();
    // Releasing another button does not end a gesture of the left one.
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (_import_item && _import_item->is_pending()) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const QPointF sp = scene_point(event);
    if (_handle_item.get()) {
        // Applies the release point first, so the final size is right even if no move event came
        // for it.
        if (HandleResizable* box = as_handle_resizable(_handle_item.get())) box->drag_handle_to(sp);
        end_handle_drag();
        event->accept();
        return;
    }
    CanvasScene* s = editor_scene();
    if (_is_dragging_select) {
        // Ends the drag but leaves the selection rectangle in the scene; the next press with the
        // select tool clears it.
        _is_dragging_select = false;
        _drag_origin_scene.reset();
        event->accept();
        return;
    }
    if (_is_drawing && _drag_origin_scene && scene()) {
        release_shape(sp);
        event->accept();
        return;
    }
    if (_is_pencil && s) {
        s->commit_pencil_stroke();
        _is_pencil = false;
        event->accept();
        return;
    }
    if (_is_erasing) {
        // Lowered even when the scene has gone, so that later moves do not count as erasing.
        _is_erasing = false;
        if (s) s->commit_eraser_stroke();
        event->accept();
        return;
    }
    if (_active_tool == TOOL_TEXT && (_text_drag_item || _text_resize_item)) {
        if (_text_drag_item) {
            _text_drag_item = nullptr;
            _text_drag_start_scene.reset();
            _text_drag_start_pos.reset();
        } else {
            _text_resize_item = nullptr;
            _text_resize_handle.reset();
            _text_resize_start_scene.reset();
        }
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

// Commits the shape from the press point to the release point with the settings as they are now,
// not as they were at the press. The drag state is reset even when nothing could be committed.
void EditorCanvas::release_shape(const QPointF& sp) {
    const auto [outline, width, fill] = _get_draw_params();
    CanvasScene* s = editor_scene();
    const QPointF start = *_drag_origin_scene;
    if (outline && s) {
        if (_active_tool == TOOL_LINE) {
            s->commit_line(start, sp, *outline, width);
        } else if (_active_tool == TOOL_ARROW) {
            s->commit_arrow(start, sp, *outline, width);
        } else if (_active_tool == TOOL_RECT) {
            s->commit_rect(start, sp, *outline, width, fill);
        } else if (_active_tool == TOOL_ELLIPSE) {
            s->commit_ellipse(start, sp, *outline, width, fill);
        }
    }
    _is_drawing = false;
    _drag_origin_scene.reset();
}

// ---- double click ----

void EditorCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    drop_stale_import();
    if (_active_tool == TOOL_TEXT && event->button() == Qt::LeftButton) {
        // Looks for the text itself, not its frame or handles. A text already being edited is
        // passed over, so that the view delivers the double click to it.
        EditableTextItem* hit = _text_item_at(scene_point(event));
        if (hit && !hit->is_editing()) {
            if (scene()) scene()->clearSelection();
            hit->setSelected(true);
            hit->start_editing();
            event->accept();
            return;
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

// ---- imports ----

void EditorCanvas::begin_floating_import(ImportedImageItem* item) {
    _import_item = item;
    _import_held = item != nullptr;
    setCursor(Qt::SizeAllCursor);
    // Takes the keyboard focus so that Escape and Return reach keyPressEvent.
    setFocus();
}

void EditorCanvas::_cancel_import() {
    drop_stale_import();
    if (!_import_item) return;
    if (CanvasScene* s = editor_scene()) s->cancel_floating_import();
    _import_item = nullptr;
    _import_held = false;
    setCursor(Qt::ArrowCursor);
    // Sent last, when import_item() is already null for the receivers.
    Q_EMIT floatingImportCancelled();
}

void EditorCanvas::_commit_pending() {
    drop_stale_import();
    if (!_import_item) return;
    if (CanvasScene* s = editor_scene()) s->commit_pending_import();
    _import_item = nullptr;
    _import_held = false;
    setCursor(Qt::ArrowCursor);
    // The factor is unchanged here, so receivers must not take this signal as proof of a new zoom.
    Q_EMIT zoomChanged(_zoom);
}

// ---- keys ----

void EditorCanvas::keyPressEvent(QKeyEvent* event) {
    drop_stale_import();
    QGraphicsScene* sc = scene();
    QGraphicsItem* focused = sc ? sc->focusItem() : nullptr;
    // True when any text item has the scene's focus. Letters, Delete, Backspace and arrows then
    // belong to the text.
    const bool text_editing =
        focused && focused->toGraphicsObject() && qobject_cast<QGraphicsTextItem*>(focused->toGraphicsObject());
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    CanvasScene* s = editor_scene();

    if (key == Qt::Key_Escape && _import_item) {
        _cancel_import();
        event->accept();
        return;
    }
    // Return stamps only a placed layer, while Escape above cancels a floating one as well.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && _import_item && _import_item->is_pending()) {
        _commit_pending();
        event->accept();
        return;
    }
    // Requires no modifier at all, so that combinations such as Ctrl with a letter do not switch
    // tools. The tool is only requested here, not changed.
    if (!text_editing && mods == Qt::NoModifier && detail::KEY_TOOL_MAP().contains(key)) {
        Q_EMIT toolChangeRequested(detail::KEY_TOOL_MAP().value(key));
        event->accept();
        return;
    }
    if (key == Qt::Key_D && (mods & Qt::ControlModifier)) {
        if (s) s->duplicate_selected();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (text_editing) {
            QGraphicsView::keyPressEvent(event);
            return;
        }
        if (s) s->delete_selected();
        event->accept();
        return;
    }
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && sc && !text_editing) {
        double dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        double dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        // Shift makes the step ten scene units instead of one: Shift+Left gives dx -10 and dy 0.
        if (mods & Qt::ShiftModifier) {
            dx *= 10;
            dy *= 10;
        }
        for (QGraphicsItem* item : sc->selectedItems()) item->moveBy(dx, dy);
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

// ---- context menu ----

void EditorCanvas::contextMenuEvent(QContextMenuEvent* event) {
    drop_stale_import();
    QGraphicsScene* sc = scene();
    if (!sc) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    const QPointF sp = mapToScene(event->pos());
    CanvasScene* s = editor_scene();
    const QList<QGraphicsItem*> fixed = s ? s->fixed_items() : QList<QGraphicsItem*>();
    QList<QGraphicsItem*> hits;
    // Items come topmost first, so the first hit is the one seen under the pointer.
    for (QGraphicsItem* item : sc->items(sp)) {
        if (!fixed.contains(item)) hits.append(item);
    }
    // The menu acts on the item under the pointer, and on it alone.
    if (hits.isEmpty()) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    sc->clearSelection();
    hits.first()->setSelected(true);
    QMenu menu(this);
    QAction* front = menu.addAction(QStringLiteral("Bring to Front"));
    QAction* back = menu.addAction(QStringLiteral("Send to Back"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    // Without a runner the choice is null, which equals none of the three actions, so nothing is
    // done beyond the new selection.
    QAction* chosen = _menu_runner ? _menu_runner(menu, event->globalPos()) : nullptr;
    // The menu may have run an event loop: ask for the scene again.
    if (CanvasScene* after = editor_scene()) {
        if (chosen == front) {
            after->bring_to_front();
        } else if (chosen == back) {
            after->send_to_back();
        } else if (chosen == remove) {
            after->delete_selected();
        }
    }
    event->accept();
}

}  // namespace visual_editor
