/*
 * Builds and paints the canvas items and handles the mouse for the imported layer. The annotations
 * draw their content first and their selection marks over it, so the selected state decides what a
 * repaint shows. The base picture is edited in the order begin_live_edit, paint_live,
 * end_live_edit, with `_live` standing in for the pixmap in between. The imported layer goes one
 * way, from floating through place() to pending and through commit() to committed, and its press,
 * move and release handlers share the `_resize_*` fields during a drag.
 */
#include "app/visual_editor/items.h"

#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <numbers>

namespace visual_editor {

namespace detail {

const std::vector<std::pair<QString, Qt::CursorShape>>& HANDLE_CURSORS() {
    static const std::vector<std::pair<QString, Qt::CursorShape>> table = {
        {QStringLiteral("tl"), Qt::SizeFDiagCursor}, {QStringLiteral("br"), Qt::SizeFDiagCursor},
        {QStringLiteral("tr"), Qt::SizeBDiagCursor}, {QStringLiteral("bl"), Qt::SizeBDiagCursor},
        {QStringLiteral("ml"), Qt::SizeHorCursor},   {QStringLiteral("mr"), Qt::SizeHorCursor},
        {QStringLiteral("tm"), Qt::SizeVerCursor},   {QStringLiteral("bm"), Qt::SizeVerCursor},
    };
    return table;
}

// A key that is not in the table gets the four-way move cursor.
Qt::CursorShape handle_cursor(const QString& key) {
    for (const auto& [name, shape] : HANDLE_CURSORS()) {
        if (name == key) return shape;
    }
    return Qt::SizeAllCursor;
}

// Leaves its pen and brush set on the painter, so a caller that goes on drawing must set its own,
// as ImportedImageItem::paint does.
void paint_selection_frame(QPainter* painter, const QRectF& rect) {
    painter->setPen(QPen(QColor(QStringLiteral("#2563eb")), 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
}

}  // namespace detail

// ---- sheet, pixmap, crop band ----

CanvasBackgroundItem::CanvasBackgroundItem(const QRectF& rect, const QString& color) : QGraphicsRectItem(rect) {
    setBrush(QBrush(QColor(color)));
    setPen(QPen(QColor(QStringLiteral("#cbd5e1")), 1));
    // Keeps the sheet under items left at Qt's default z of 0.
    setZValue(-1000);
}

EditablePixmapItem::EditablePixmapItem(const QPixmap& pixmap) : QGraphicsPixmapItem(pixmap) {
    setFlags(ItemIsSelectable | ItemIsMovable);
    setTransformationMode(Qt::SmoothTransformation);
}

void EditablePixmapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (_live.isNull()) {
        QGraphicsPixmapItem::paint(painter, option, widget);
    } else {
        // The base paint sets this hint from the transformation mode. The live branch bypasses it,
        // so without this line the picture's smoothing could change during an edit.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, transformationMode() == Qt::SmoothTransformation);
        painter->drawImage(offset(), _live);
    }
    if (isSelected()) detail::paint_selection_frame(painter, boundingRect());
}

void EditablePixmapItem::set_view_cache(bool on) {
    _view_cache = on;
    apply_cache_mode();
}

QVariant EditablePixmapItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Qt sends this change after the selection has switched, so apply_cache_mode() reads the new
    // state from isSelected().
    if (change == ItemSelectedHasChanged) apply_cache_mode();
    return QGraphicsPixmapItem::itemChange(change, value);
}

void EditablePixmapItem::apply_cache_mode() {
    const CacheMode mode = _view_cache && !isSelected() ? DeviceCoordinateCache : NoCache;
    if (cacheMode() != mode) setCacheMode(mode);
}

// The image should match the pixmap's size, since boundingRect() still comes from the pixmap
// during the edit. A null image leaves the item not live, and paint_live() then does nothing.
void EditablePixmapItem::begin_live_edit(QImage image) {
    _live = std::move(image);
    update();
}

void EditablePixmapItem::paint_live(const std::function<void(QPainter&)>& draw, const QRect& dirty) {
    if (_live.isNull()) return;
    {
        QPainter painter(&_live);
        draw(painter);
    }
    // `dirty` is in image pixels and update() takes item coordinates: with an offset of -50, a
    // change at x 10 repaints at x -40.
    update(QRectF(dirty).translated(offset()));
}

QPixmap EditablePixmapItem::end_live_edit() {
    if (_live.isNull()) return pixmap();
    QPixmap edited = QPixmap::fromImage(std::move(_live));
    // is_live() and paint() go by whether this image is null, so it is cleared explicitly before
    // the new pixmap is set.
    _live = QImage();
    setPixmap(edited);
    return edited;
}

SelectionRectItem::SelectionRectItem(const QRectF& rect) : QGraphicsRectItem(rect) {
    setZValue(5000);
    setPen(QPen(QColor(QStringLiteral("#2563eb")), 1, Qt::DashLine));
    setBrush(QBrush(QColor(37, 99, 235, 35)));
}

// ---- line, arrow, pencil ----

EditableLineItem::EditableLineItem(const QLineF& line, const QPen& pen) : CachedWhenIdle(line) {
    setPen(pen);
    setFlags(ItemIsSelectable | ItemIsMovable);
}

void EditableLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    QGraphicsLineItem::paint(painter, option, widget);
    if (isSelected()) detail::paint_selection_frame(painter, boundingRect());
}

EditableArrowItem::EditableArrowItem(const QPainterPath& path, const QPen& pen) : CachedWhenIdle(path) {
    setPen(pen);
    setBrush(QBrush(pen.color()));
    setFlags(ItemIsSelectable | ItemIsMovable);
}

void EditableArrowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    QGraphicsPathItem::paint(painter, option, widget);
    if (isSelected()) detail::paint_selection_frame(painter, boundingRect());
}

EditablePencilItem::EditablePencilItem(const QPainterPath& path, const QPen& pen) : CachedWhenIdle(path) {
    setPen(pen);
    // Qt fills an open path as if it were closed, so a brush would colour the area that a curved
    // stroke goes round.
    setBrush(Qt::NoBrush);
    setFlags(ItemIsSelectable | ItemIsMovable);
}

void EditablePencilItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    QGraphicsPathItem::paint(painter, option, widget);
    if (isSelected()) detail::paint_selection_frame(painter, boundingRect());
}

QPainterPath build_arrow_path(const QPointF& start, const QPointF& end, double head_size) {
    QPainterPath path;
    path.moveTo(start);
    path.lineTo(end);
    // For a shaft from (0, 0) to (100, 0) the angle is 0, and a head of 14 ends near (87.9, -7)
    // and (87.9, 7). When both ends coincide, atan2 gives 0 and the head still appears, pointing
    // right.
    const double angle = std::atan2(end.y() - start.y(), end.x() - start.x());
    const double spread = 150.0 * std::numbers::pi / 180.0;
    const double a1 = angle - spread;
    const double a2 = angle + spread;
    const QPointF p1(end.x() + head_size * std::cos(a1), end.y() + head_size * std::sin(a1));
    const QPointF p2(end.x() + head_size * std::cos(a2), end.y() + head_size * std::sin(a2));
    path.moveTo(end);
    path.lineTo(p1);
    path.moveTo(end);
    path.lineTo(p2);
    return path;
}

// ---- rectangle, ellipse ----

HandleResizable* as_handle_resizable(QGraphicsItem* item) {
    // qgraphicsitem_cast compares type() and gives null for a null item. The return then converts
    // to the HandleResizable base, so a new resizable shape needs its own line here.
    if (auto* rect = qgraphicsitem_cast<EditableRectItem*>(item)) return rect;
    if (auto* ellipse = qgraphicsitem_cast<EditableEllipseItem*>(item)) return ellipse;
    return nullptr;
}

EditableRectItem::EditableRectItem(const QRectF& rect, const QPen& pen, const QBrush& brush) {
    _build(rect, pen, brush);
}

void EditableRectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(pen());
    painter->setBrush(brush());
    painter->drawRect(_rect);
    _paint_handles(painter);
}

EditableEllipseItem::EditableEllipseItem(const QRectF& rect, const QPen& pen, const QBrush& brush) {
    _build(rect, pen, brush);
}

void EditableEllipseItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(pen());
    painter->setBrush(brush());
    // `_rect` and the base's rect() stay equal: _build() sets both, and set_box_rect() passes
    // changes on through _sync_rect().
    painter->drawEllipse(_rect);
    _paint_handles(painter);
}

// ---- imported picture layer ----

ImportedImageItem::ImportedImageItem(const QPixmap& pixmap)
    : _pixmap(pixmap),
      _w(pixmap.width()),
      _h(pixmap.height()),
      _state(detail::STATE_FLOATING),
      _resize_start_w(_w),
      _resize_start_h(_h) {
    // Above the sheet at -1000 and below the crop band at 5000.
    setZValue(1500);
    setAcceptHoverEvents(true);
    setFlag(ItemIsMovable, false);
    setFlag(ItemIsSelectable, false);
    setOpacity(0.55);
}

bool ImportedImageItem::contains_scene_point(const QPointF& scene_pt) const {
    const QPointF p = mapFromScene(scene_pt);
    // Both edges count as inside. The parts of the corner squares that stick out of the picture do
    // not; corner_at() covers those.
    return p.x() >= 0.0 && p.x() <= _w && p.y() >= 0.0 && p.y() <= _h;
}

// Squares centred on the corners: with H at 7 and a picture of 200 by 100, "br" spans x 193 to 207
// and y 93 to 107.
HandleRects ImportedImageItem::_corner_rects() const {
    const double d = detail::H;
    return {
        {QStringLiteral("tl"), QRectF(-d, -d, 2 * d, 2 * d)},
        {QStringLiteral("tr"), QRectF(_w - d, -d, 2 * d, 2 * d)},
        {QStringLiteral("bl"), QRectF(-d, _h - d, 2 * d, 2 * d)},
        {QStringLiteral("br"), QRectF(_w - d, _h - d, 2 * d, 2 * d)},
    };
}

std::optional<QString> ImportedImageItem::_hit_corner(const QPointF& item_pos) const {
    if (is_floating()) return std::nullopt;
    // The first match wins where squares overlap. On a picture 10 wide, "tl" reaches x 7 and "tr"
    // begins at x 3, so a point at x 5 on the top edge gives "tl".
    for (const auto& [key, square] : _corner_rects()) {
        if (square.contains(item_pos)) return key;
    }
    return std::nullopt;
}

// Centres the picture on the point: at 200 by 100, moving to (300, 200) puts the item's position
// at (200, 150).
void ImportedImageItem::move_to(const QPointF& scene_pos) {
    setPos(scene_pos.x() - _w / 2.0, scene_pos.y() - _h / 2.0);
}

void ImportedImageItem::place(const QPointF& scene_pos) {
    if (!is_floating()) return;
    _state = detail::STATE_PENDING;
    move_to(scene_pos);
    setOpacity(1.0);
    setFlag(ItemIsMovable, true);
    setFlag(ItemIsSelectable, true);
    // Must follow the selectable flag, because Qt refuses to select an item without it.
    setSelected(true);
    prepareGeometryChange();
}

void ImportedImageItem::commit() {
    if (!is_pending()) return;
    _state = detail::STATE_COMMITTED;
    // A committed layer shows its frame and corners only while selected, so this keeps them on
    // screen after the commit.
    setSelected(true);
}

QRectF ImportedImageItem::boundingRect() const {
    // Once placed, the bounds take in the outer halves of the corner squares: 200 by 100 becomes
    // 214 by 114 from (-7, -7). Without the margin, presses there would miss the item.
    const double m = is_floating() ? 0.0 : detail::H;
    return {-m, -m, _w + 2 * m, _h + 2 * m};
}

void ImportedImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // Scales the original pixmap at each paint, so repeated resizing loses no detail. The target
    // is rounded to whole units: a width of 100.6 is painted 101 wide.
    painter->drawPixmap(_img_rect().toRect(), _pixmap);
    if (!(is_pending() || (is_committed() && isSelected()))) return;
    detail::paint_selection_frame(painter, _img_rect());
    painter->setPen(QPen(QColor(QStringLiteral("#2563eb")), 1));
    painter->setBrush(QBrush(QColor(QStringLiteral("#ffffff"))));
    for (const auto& entry : _corner_rects()) painter->drawRect(entry.second);
}

void ImportedImageItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (is_floating()) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (const auto key = _hit_corner(event->pos())) {
            _resize_corner = key;
            // Kept in scene coordinates, because a drag on a left or top corner moves the item and
            // with it the item's own coordinates.
            _resize_start_scene = event->scenePos();
            _resize_start_w = _w;
            _resize_start_h = _h;
            _resize_start_item_pos = pos();
            event->accept();
            return;
        }
    }
    QGraphicsObject::mousePressEvent(event);
}

void ImportedImageItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (is_floating()) {
        event->ignore();
        return;
    }
    if (_resize_corner && _resize_start_scene) {
        constexpr double min_side = 20.0;
        // Measured from the press, not from the last move, so steps cut off by the minimum side do
        // not add up. Scene distances are used as item sizes, which assumes an item without scale
        // or rotation.
        const QPointF d = event->scenePos() - *_resize_start_scene;
        const double sw = _resize_start_w;
        const double sh = _resize_start_h;
        const QPointF s = _resize_start_item_pos.value_or(pos());
        const QString& c = *_resize_corner;
        const bool left = c.endsWith(QLatin1Char('l'));
        const bool top = c.startsWith(QLatin1Char('t'));
        const double nw = std::max(min_side, left ? sw - d.x() : sw + d.x());
        const double nh = std::max(min_side, top ? sh - d.y() : sh + d.y());
        // Derived from the clamped width, so the right edge stays put. From x 50 and width 200,
        // dragging "tl" right by 190 clamps the width to 20 and gives x 230; the right edge
        // remains at 250.
        const double nx = left ? s.x() + (sw - nw) : s.x();
        const double ny = top ? s.y() + (sh - nh) : s.y();
        // Must come before the size changes, since boundingRect() reads `_w` and `_h` and the
        // scene needs the old bounds.
        prepareGeometryChange();
        _w = nw;
        _h = nh;
        setPos(nx, ny);
        event->accept();
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void ImportedImageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (is_floating()) {
        event->ignore();
        return;
    }
    if (_resize_corner) {
        // Clearing the corner sends later moves back to the base class, which handles ordinary
        // dragging.
        _resize_corner.reset();
        _resize_start_scene.reset();
        _resize_start_item_pos.reset();
        event->accept();
        return;
    }
    QGraphicsObject::mouseReleaseEvent(event);
}

void ImportedImageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    if (is_floating()) return;
    const auto key = _hit_corner(event->pos());
    // Away from the corners the cursor shows that the layer can be moved.
    setCursor(QCursor(key ? detail::handle_cursor(*key) : Qt::SizeAllCursor));
}

}  // namespace visual_editor
