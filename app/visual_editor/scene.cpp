/*
 * Keeps the drawing of the visual editor as items in a QGraphicsScene and turns the operations
 * called on it into item changes and undo steps. A dragged shape lives first as a throwaway
 * preview, and its commit drops that preview and pushes a newly built item. A pencil stroke and an
 * import are instead drawn as the very item that is later kept, so their commits record an item
 * already in the scene. Loading a picture or resizing the canvas rebuilds the sheet and border and
 * clears the band and the preview. The fixed items are reached through member pointers, which must
 * be emptied before the item behind them is dropped.
 */
#include "app/visual_editor/scene.h"

#include "app/visual_editor/constants.h"
#include "app/visual_editor/scene_commands.h"

#include <QLineF>
#include <QPainter>
#include <QSignalBlocker>
#include <QTransform>

namespace visual_editor {

using scene_commands::AddItemCommand;
using scene_commands::AlreadyAddedCommand;
using scene_commands::CropCommand;
using scene_commands::DeleteItemsCommand;
using scene_commands::ResizeCommand;

namespace detail {

// With no brush the sheet and drawing show through the outline. As it cannot be selected, it stays
// out of selectedItems().
CanvasBorderItem::CanvasBorderItem(const QRectF& rect) : QGraphicsRectItem(rect) {
    setPen(QPen(QColor(QStringLiteral("#94a3b8")), 1, Qt::SolidLine));
    setBrush(Qt::NoBrush);
    setZValue(Z_UI);
    setFlag(ItemIsSelectable, false);
    setFlag(ItemIsMovable, false);
}

}  // namespace detail

QPen _make_pen(const QColor& color, int width) {
    QPen pen(color);
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Square caps and mitred joins keep the corners of a box sharp, where the round ones of _make_pen
// would blunt them.
QPen _make_rect_pen(const QColor& color, int width) {
    QPen pen(color);
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// ---- document ----

EditorScene::EditorScene(QObject* parent)
    : QGraphicsScene(parent),
      undo_stack(new QUndoStack(this)),
      _canvas_rect(0, 0, DEFAULT_CANVAS_WIDTH, DEFAULT_CANVAS_HEIGHT),
      _next_shape_z(Z_SHAPE),
      _next_text_z(Z_TEXT) {
    _background_item = new CanvasBackgroundItem(_canvas_rect, DEFAULT_CANVAS_COLOR);
    addItem(_background_item);
    _border_item = new detail::CanvasBorderItem(_canvas_rect);
    addItem(_border_item);
    set_scene_rect_from_canvas();
}

EditorScene::~EditorScene() {
    // The commands go first, while the scene still stands: they free the
    // items they hold out of it, and the scene then frees those in it.
    _eraser_base_item = ItemRef();
    // The stack is a child of the scene, so left alone it would be deleted in ~QObject, after
    // ~QGraphicsScene has already deleted the items its commands refer to.
    undo_stack->clear();
}

void EditorScene::set_scene_rect_from_canvas() {
    // The margin lets the view scroll past the sheet: an 800 by 600 canvas gives a scene rectangle
    // from (-200, -200) that measures 1200 by 1000.
    setSceneRect(_canvas_rect.adjusted(-200, -200, 200, 200));
}

// removeItem passes ownership to the caller, so the item is then handed to drop_if_orphan rather
// than deleted here, as an undo command may still hold it. Null is accepted, which lets callers
// pass an empty member without a check.
void EditorScene::drop(QGraphicsItem* item) {
    if (!item) return;
    if (item->scene() == this) removeItem(item);
    ownership::drop_if_orphan(item);
}

// Compares addresses, so a pending import counts as part of the canvas until commit_pending_import
// empties _import_item. Until then it is neither deleted, duplicated nor counted as content.
bool EditorScene::is_canvas_item(const QGraphicsItem* item) const {
    return item == _background_item || item == _border_item || item == _selection_item || item == _preview_item ||
           item == _import_item;
}

QList<QGraphicsItem*> EditorScene::fixed_items() const {
    QList<QGraphicsItem*> out;
    const std::initializer_list<QGraphicsItem*> fixed = {_background_item, _border_item, _selection_item,
                                                         _preview_item, _import_item};
    for (QGraphicsItem* item : fixed) {
        if (item) out.append(item);
    }
    return out;
}

void EditorScene::set_canvas_size(int width, int height) {
    // Emptying the member before the drop means no code run by the removal can find a pointer to
    // an item that is going away.
    drop(std::exchange(_background_item, nullptr));
    drop(std::exchange(_border_item, nullptr));
    _canvas_rect = QRectF(0, 0, width, height);
    _background_item = new CanvasBackgroundItem(_canvas_rect, DEFAULT_CANVAS_COLOR);
    _border_item = new detail::CanvasBorderItem(_canvas_rect);
    addItem(_background_item);
    addItem(_border_item);
    set_scene_rect_from_canvas();
    // The band was clipped to the old canvas and could reach outside the new one, so it does not
    // survive a change of size.
    clear_selection_rect();
    clear_preview_item();
    Q_EMIT sceneChangedForExport();
}

void EditorScene::clear_content_items() {
    _base_alpha = false;
    drop(std::exchange(_import_item, nullptr));
    // An eraser stroke under way loses its picture with the content.
    _eraser_before.reset();
    _eraser_base_item = ItemRef();
    // Works on a copied list, since dropping items changes the scene while the loop runs.
    const QList<QGraphicsItem*> snapshot = items();
    for (QGraphicsItem* item : snapshot) {
        if (item == _background_item || item == _border_item || item == _selection_item || item == _preview_item) {
            continue;
        }
        drop(item);
    }
    // During a replay the caller is a command on this very stack, and clearing it would delete
    // that command in the middle of its undo or redo.
    if (!_replaying) undo_stack->clear();
    clear_selection_rect();
    clear_preview_item();
    // The layers are empty again, so numbering restarts at the bottom of each.
    _next_shape_z = Z_SHAPE;
    _next_text_z = Z_TEXT;
    Q_EMIT sceneChangedForExport();
}

void EditorScene::load_base_pixmap(const QPixmap& pixmap) {
    clear_content_items();
    // A null pixmap measures 0 by 0 and gives a 1 by 1 canvas, so the sheet never loses its area
    // here.
    const int width = std::max(1, pixmap.width());
    const int height = std::max(1, pixmap.height());
    set_canvas_size(width, height);
    auto* base = new EditablePixmapItem(pixmap);
    base->setPos(0, 0);
    base->setZValue(Z_BASE_IMAGE);
    // The base picture has to stay aligned with the canvas at (0, 0), so it must not be dragged.
    // The other flags remain as the item set them.
    base->setFlags(base->flags() & ~QGraphicsItem::ItemIsMovable);
    addItem(base);
    // Has to follow clear_content_items, which resets the flag to false.
    _base_alpha = pixmap.hasAlphaChannel();
    Q_EMIT imageLoaded(width, height);
    // The third emission in one load: clearing and resizing have each sent the signal already,
    // before the new picture was in the scene.
    Q_EMIT sceneChangedForExport();
}

void EditorScene::replay_base_pixmap(const QPixmap& pixmap) {
    // The flag must be set around the whole load, because clear_content_items reads it to decide
    // whether the history survives.
    _replaying = true;
    load_base_pixmap(pixmap);
    _replaying = false;
}

bool EditorScene::has_content() const {
    // A loaded base picture counts as content; the sheet, border, band, preview and pending import
    // do not.
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* item : all) {
        if (!is_canvas_item(item)) return true;
    }
    return false;
}

// ---- registration, delete, duplicate ----

void EditorScene::_push_item(QGraphicsItem* item, const QString& label, const QString& z_layer) {
    if (z_layer == QLatin1String("text")) {
        // The counter is raised after use: the first text gets Z_TEXT, the second Z_TEXT + 1. Undo
        // does not turn it back, so a number is not handed out again until the content is cleared.
        item->setZValue(_next_text_z++);
    } else {
        item->setZValue(_next_shape_z++);
    }
    // push calls redo at once, and that is what puts the item into the scene. Callers can
    // therefore select or edit the item as soon as this returns.
    undo_stack->push(new AddItemCommand(this, item, label));
    Q_EMIT sceneChangedForExport();
}

void EditorScene::delete_selected() {
    QList<QGraphicsItem*> chosen;
    for (QGraphicsItem* item : selectedItems()) {
        if (!is_canvas_item(item)) chosen.append(item);
    }
    // Without this check an empty selection would leave an undo step that does nothing. Otherwise
    // the whole selection goes in one command, and one undo brings it all back.
    if (chosen.isEmpty()) return;
    undo_stack->push(new DeleteItemsCommand(this, chosen));
    Q_EMIT sceneChangedForExport();
}

namespace {

// Returns a new item in no scene, owned by the caller, or null for a type not handled here. The
// stacking value is not copied, as _push_item assigns a fresh one. The shift of 10 keeps the copy
// from hiding its source: an item at (30, 40) is copied to (40, 50).
QGraphicsItem* copy_of(QGraphicsItem* item) {
    if (auto* pix = qgraphicsitem_cast<EditablePixmapItem*>(item)) {
        // While a picture is live its current pixels are in live_image(), so the copy is made from
        // there.
        auto* copy = new EditablePixmapItem(pix->is_live() ? QPixmap::fromImage(pix->live_image()) : pix->pixmap());
        copy->setPos(item->pos() + QPointF(10, 10));
        // Copying the flags means a duplicate of the base picture is fixed in place like the base
        // itself.
        copy->setFlags(pix->flags());
        return copy;
    }
    QGraphicsItem* copy = nullptr;
    if (auto* r = qgraphicsitem_cast<EditableRectItem*>(item)) {
        copy = new EditableRectItem(r->rect(), r->pen(), r->brush());
    } else if (auto* e = qgraphicsitem_cast<EditableEllipseItem*>(item)) {
        copy = new EditableEllipseItem(e->rect(), e->pen(), e->brush());
    } else if (auto* l = qgraphicsitem_cast<EditableLineItem*>(item)) {
        copy = new EditableLineItem(l->line(), l->pen());
    } else if (auto* t = qgraphicsitem_cast<EditableTextItem*>(item)) {
        // The chosen colour, never the placeholder grey it may be painted in.
        copy = new EditableTextItem(t->toPlainText(), t->font(), t->text_color());
    } else if (auto* p = qgraphicsitem_cast<EditablePencilItem*>(item)) {
        copy = new EditablePencilItem(p->path(), p->pen());
    } else if (auto* a = qgraphicsitem_cast<EditableArrowItem*>(item)) {
        copy = new EditableArrowItem(a->path(), a->pen());
    }
    if (copy) copy->setPos(item->pos() + QPointF(10, 10));
    return copy;
}

}  // namespace

void EditorScene::duplicate_selected() {
    // All copies are made before clearSelection, which would otherwise empty the list they are
    // made from. Each copy is then pushed as its own undo step, so duplicating three items takes
    // three undos to reverse.
    std::vector<QGraphicsItem*> copies;
    for (QGraphicsItem* item : selectedItems()) {
        if (is_canvas_item(item)) continue;
        if (QGraphicsItem* copy = copy_of(item)) copies.push_back(copy);
    }
    if (copies.empty()) return;
    clearSelection();
    for (QGraphicsItem* copy : copies) {
        const bool text = qgraphicsitem_cast<EditableTextItem*>(copy) != nullptr;
        _push_item(copy, QStringLiteral("Duplicate"), text ? QStringLiteral("text") : QStringLiteral("shape"));
        copy->setSelected(true);
    }
}

// ---- previews and commits ----

namespace {

// Makes the drag direction irrelevant: from (50, 40) to (10, 10) gives a rectangle at (10, 10), 40
// wide and 30 high.
QRectF spanned(const QPointF& start, const QPointF& end) {
    return QRectF(start, end).normalized();
}

QBrush fill_brush(const std::optional<QColor>& fill) {
    return fill ? QBrush(*fill) : QBrush(Qt::NoBrush);
}

// The head grows with the stroke but keeps a visible minimum: width 2 gives 12, width 6 gives 18,
// and the two rules meet at width 4.
double arrow_head(int width) {
    return std::max(12.0, width * 3.0);
}

}  // namespace

void EditorScene::clear_preview_item() {
    drop(std::exchange(_preview_item, nullptr));
}

namespace {

// Without flags the preview can be neither selected nor moved, and the opacity tells it apart from
// finished items.
void make_inert(QGraphicsItem* item) {
    item->setFlags({});
    item->setOpacity(0.6);
    // Rebuilt on every move: a cache would be drawn once and thrown away.
    item->setCacheMode(QGraphicsItem::NoCache);
}

}  // namespace

// Overwrites _preview_item without dropping the old one, so clear_preview_item must be called
// first, as the show functions do.
void EditorScene::set_preview(QGraphicsItem* item) {
    make_inert(item);
    addItem(item);
    _preview_item = item;
}

// Shared by preview and commit, so the finished box has the same geometry, pen and fill as the one
// shown during the drag.
QGraphicsItem* EditorScene::make_box(bool ellipse, const QPointF& start, const QPointF& end,
                                     const QColor& outline_color, int stroke_width,
                                     const std::optional<QColor>& fill_color) {
    const QRectF r = spanned(start, end);
    const QPen pen = _make_rect_pen(outline_color, stroke_width);
    if (ellipse) return new EditableEllipseItem(r, pen, fill_brush(fill_color));
    return new EditableRectItem(r, pen, fill_brush(fill_color));
}

void EditorScene::show_line_preview(const QPointF& start, const QPointF& end, const QColor& color, int width) {
    clear_preview_item();
    set_preview(new EditableLineItem(QLineF(start, end), _make_pen(color, width)));
}

void EditorScene::show_arrow_preview(const QPointF& start, const QPointF& end, const QColor& color, int width) {
    clear_preview_item();
    set_preview(new EditableArrowItem(build_arrow_path(start, end, arrow_head(width)), _make_pen(color, width)));
}

void EditorScene::show_rect_preview(const QPointF& start, const QPointF& end, const QColor& outline_color,
                                    int stroke_width, const std::optional<QColor>& fill_color) {
    clear_preview_item();
    set_preview(make_box(false, start, end, outline_color, stroke_width, fill_color));
}

void EditorScene::show_ellipse_preview(const QPointF& start, const QPointF& end, const QColor& outline_color,
                                       int stroke_width, const std::optional<QColor>& fill_color) {
    clear_preview_item();
    set_preview(make_box(true, start, end, outline_color, stroke_width, fill_color));
}

bool EditorScene::commit_line(const QPointF& start, const QPointF& end, const QColor& color, int width) {
    clear_preview_item();
    // Treats a click or a tiny slip as no line: (0, 0) to (1, 1) is about 1.41 long and is
    // refused, while a length of exactly 2 passes. The preview is gone in either case.
    if (QLineF(start, end).length() < 2) return false;
    _push_item(new EditableLineItem(QLineF(start, end), _make_pen(color, width)), QStringLiteral("Add Line"));
    return true;
}

bool EditorScene::commit_arrow(const QPointF& start, const QPointF& end, const QColor& color, int width) {
    clear_preview_item();
    if (QLineF(start, end).length() < 2) return false;
    _push_item(new EditableArrowItem(build_arrow_path(start, end, arrow_head(width)), _make_pen(color, width)),
               QStringLiteral("Add Arrow"));
    return true;
}

bool EditorScene::commit_box(bool ellipse, const QPointF& start, const QPointF& end, const QColor& outline_color,
                             int stroke_width, const std::optional<QColor>& fill_color) {
    clear_preview_item();
    const QRectF r = spanned(start, end);
    // Both sides must reach 2, so a box 100 wide and 1 high is refused although a line of that
    // length would be kept.
    if (r.width() < 2 || r.height() < 2) return false;
    _push_item(make_box(ellipse, start, end, outline_color, stroke_width, fill_color),
               ellipse ? QStringLiteral("Add Ellipse") : QStringLiteral("Add Rectangle"));
    return true;
}

bool EditorScene::commit_rect(const QPointF& start, const QPointF& end, const QColor& outline_color,
                              int stroke_width, const std::optional<QColor>& fill_color) {
    return commit_box(false, start, end, outline_color, stroke_width, fill_color);
}

bool EditorScene::commit_ellipse(const QPointF& start, const QPointF& end, const QColor& outline_color,
                                 int stroke_width, const std::optional<QColor>& fill_color) {
    return commit_box(true, start, end, outline_color, stroke_width, fill_color);
}

// ---- crop band, imports, pasted pictures ----

void EditorScene::set_selection_rect(const std::optional<QRectF>& rect) {
    // Emits a null rectangle first, so setting a band sends listeners two signals, the second with
    // the final value.
    clear_selection_rect();
    if (!rect) return;
    // Clipping comes before the size test, so only the part on the canvas counts. On an 800 by 600
    // canvas a drag from (-20, -20) to (100, 50) leaves (0, 0) with 100 by 50.
    const QRectF clipped = rect->normalized().intersected(_canvas_rect);
    if (clipped.isEmpty() || clipped.width() < 2 || clipped.height() < 2) {
        Q_EMIT selectionChangedRect(QVariant());
        return;
    }
    _selection_rect = clipped;
    _selection_item = new SelectionRectItem(clipped);
    addItem(_selection_item);
    Q_EMIT selectionChangedRect(QVariant(clipped));
}

void EditorScene::clear_selection_rect() {
    drop(std::exchange(_selection_item, nullptr));
    _selection_rect.reset();
    Q_EMIT selectionChangedRect(QVariant());
}

ImportedImageItem* EditorScene::start_floating_import(const QPixmap& pixmap) {
    // Only one import can be pending; starting another discards the earlier one.
    drop(std::exchange(_import_item, nullptr));
    auto* item = new ImportedImageItem(pixmap);
    // Centres the picture: 200 by 100 on an 800 by 600 canvas lands at (300, 250). One larger than
    // the canvas gets a negative position and overhangs evenly.
    item->setPos(_canvas_rect.width() / 2.0 - pixmap.width() / 2.0, _canvas_rect.height() / 2.0 - pixmap.height() / 2.0);
    addItem(item);
    _import_item = item;
    return item;
}

void EditorScene::place_floating_import(const QPointF& scene_pos) {
    if (_import_item && _import_item->is_floating()) _import_item->place(scene_pos);
}

void EditorScene::commit_pending_import() {
    if (!_import_item || !_import_item->is_pending()) return;
    // Letting go of the member turns the import into ordinary content, and a later cancel or new
    // import can no longer drop it.
    ImportedImageItem* item = std::exchange(_import_item, nullptr);
    item->commit();
    undo_stack->push(new AlreadyAddedCommand(this, item, QStringLiteral("Import Image")));
    Q_EMIT sceneChangedForExport();
}

void EditorScene::cancel_floating_import() {
    // A pending import has no undo step yet, so there is nothing to take out of the history.
    drop(std::exchange(_import_item, nullptr));
}

EditablePixmapItem* EditorScene::add_pasted_pixmap(const QPixmap& pixmap, double x, double y) {
    const int cw = static_cast<int>(_canvas_rect.width());
    const int ch = static_cast<int>(_canvas_rect.height());
    // The canvas grows to the right and downward to hold the picture and never shrinks. A 300 by
    // 200 picture at (600, 20) on an 800 by 600 canvas makes it 900 by 600.
    const int nw = std::max(cw, static_cast<int>(x + pixmap.width()));
    const int nh = std::max(ch, static_cast<int>(y + pixmap.height()));
    if (nw != cw || nh != ch) set_canvas_size(nw, nh);
    auto* item = new EditablePixmapItem(pixmap);
    item->setPos(x, y);
    addItem(item);
    Q_EMIT sceneChangedForExport();
    return item;
}

// ---- pencil, text, stacking ----

void EditorScene::begin_pencil_stroke(const QPointF& pos, const QColor& color, int width) {
    clear_preview_item();
    _pencil_path = QPainterPath();
    _pencil_path.moveTo(pos);
    // The starting point is kept in the path alone, so the point list counts the moves after the
    // press.
    _pencil_points.clear();
    auto* item = new EditablePencilItem(_pencil_path, _make_pen(color, width));
    item->setFlags({});
    // The path changes with every move, so a cached drawing would be stale at once;
    // commit_pencil_stroke turns caching on.
    item->setCacheMode(QGraphicsItem::NoCache);
    addItem(item);
    _preview_item = item;
}

void EditorScene::extend_pencil_stroke(const QPointF& pos) {
    // The cast gives null when there is no preview or it is another kind of item, so a move
    // without a begun stroke is ignored.
    auto* item = qgraphicsitem_cast<EditablePencilItem*>(_preview_item);
    if (!item) return;
    _pencil_points.push_back(pos);
    if (_pencil_points.size() < 3) {
        _pencil_path.lineTo(pos);
    } else {
        // From the third move on, the previous point becomes the control point and the curve ends
        // halfway to the new one, which rounds off corners. After (10, 0) and (20, 0), a move to
        // (20, 10) bends around (20, 0) and ends at (20, 5), where the next curve starts.
        const QPointF p1 = _pencil_points[_pencil_points.size() - 2];
        const QPointF p2 = pos;
        _pencil_path.quadTo(p1, QPointF((p1.x() + p2.x()) / 2.0, (p1.y() + p2.y()) / 2.0));
    }
    item->setPath(_pencil_path);
}

bool EditorScene::commit_pencil_stroke() {
    auto* item = qgraphicsitem_cast<EditablePencilItem*>(_preview_item);
    if (!item) return false;
    // The stroke stops being the preview here, so the next clear_preview_item cannot drop a
    // finished stroke.
    _preview_item = nullptr;
    _pencil_points.clear();
    // A press with hardly any movement leaves no stroke and no undo step.
    if (_pencil_path.length() < 2) {
        drop(item);
        return false;
    }
    item->setFlags(item->flags() | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
    item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    undo_stack->push(new AlreadyAddedCommand(this, item, QStringLiteral("Pencil Stroke")));
    Q_EMIT sceneChangedForExport();
    return true;
}

EditableTextItem* EditorScene::place_text(const QPointF& pos, const QColor& text_color, int font_size) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(font_size);
    auto* item = new EditableTextItem(EditableTextItem::PLACEHOLDER, font, text_color);
    item->setPos(pos);
    // Pushed before it is selected and edited, so both happen to an item already in the scene. The
    // placeholder box is thus in the history from the start, and discard_text removes that step if
    // the box is abandoned.
    _push_item(item, QStringLiteral("Add Text"), QStringLiteral("text"));
    clearSelection();
    item->setSelected(true);
    item->start_editing();
    return item;
}

void EditorScene::discard_text(EditableTextItem* text) {
    if (!text || text->scene() != this) return;
    // The step that added it, if it is the last one done: undone, then
    // dropped from the history, so no Redo brings an empty box back.
    const int last = undo_stack->index() - 1;
    // index() counts the steps done, so the last one is at index() - 1; with nothing done there is
    // no command to look at.
    const auto* added = last >= 0 ? dynamic_cast<const AddItemCommand*>(undo_stack->command(last)) : nullptr;
    if (added && added->item() == text) {
        // The undo takes the box out of the scene and moves the index back to this command, so
        // that the redo below meets it and deletes it. Neither the command nor the text may be
        // used after that.
        undo_stack->undo();
        const_cast<AddItemCommand*>(added)->setObsolete(true);
        undo_stack->redo();  // an obsolete step is removed instead of redone
        Q_EMIT sceneChangedForExport();
        return;
    }
    // Other steps were done since the text was added, so its removal becomes a step of its own
    // that can be undone.
    undo_stack->push(new DeleteItemsCommand(this, {text}));
    Q_EMIT sceneChangedForExport();
}

// Called once the item already has its new size; `before` is its rectangle from the start of the
// resize. An unchanged rectangle adds no undo step.
void EditorScene::commit_resize(QGraphicsItem* item, const QRectF& before) {
    HandleResizable* box = as_handle_resizable(item);
    if (!box || item->scene() != this || box->box_rect() == before) return;
    undo_stack->push(new ResizeCommand(this, item, before, box->box_rect()));
    Q_EMIT sceneChangedForExport();
}

void EditorScene::bring_to_front() {
    for (QGraphicsItem* item : selectedItems()) {
        if (qgraphicsitem_cast<EditableTextItem*>(item)) {
            // Raised before use, giving a value above those handed out so far on the layer: with
            // the counter at Z_TEXT + 3 the item gets Z_TEXT + 4.
            item->setZValue(++_next_text_z);
        } else {
            item->setZValue(++_next_shape_z);
        }
    }
    Q_EMIT sceneChangedForExport();
}

void EditorScene::send_to_back() {
    for (QGraphicsItem* item : selectedItems()) {
        // The item goes to the value its layer's numbering starts from, not below it, so it stays
        // within its own layer.
        item->setZValue(qgraphicsitem_cast<EditableTextItem*>(item) ? Z_TEXT : Z_SHAPE);
    }
    Q_EMIT sceneChangedForExport();
}

}  // namespace visual_editor
