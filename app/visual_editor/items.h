#pragma once
// Every item the visual editor's scene puts on its canvas: the sheet, the base
// picture, the imported picture layer, the crop band and the annotations.
// The scene creates, stacks and owns them; the canvas drives the text item and
// the imported layer while they are edited or placed. Interface thread only.
#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsObject>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace visual_editor {

// Item types for qgraphicsitem_cast.
enum ItemType {
    CanvasBackgroundType = QGraphicsItem::UserType + 1,
    EditablePixmapType,
    ImportedImageType,
    SelectionRectType,
    EditableLineType,
    EditableArrowType,
    EditableRectType,
    EditableEllipseType,
    EditablePencilType,
    EditableTextType,
    CanvasBorderType,
};

// Ordered handle key -> square (insertion order is hit-test and paint order).
using HandleRects = std::vector<std::pair<QString, QRectF>>;

// A rectangle or ellipse as its handles are dragged: what the canvas drives
// and an undo step puts back. Implemented by ResizableMixin.
class HandleResizable {
public:
    virtual ~HandleResizable() = default;
    // The handle under a scene point; none unless the item is selected.
    virtual std::optional<QString> handle_at(const QPointF& scene_pos) const = 0;
    // A drag of `handle` from `scene_pos`; each step resizes from the
    // rectangle at this start, never below a side of 10.
    virtual void begin_handle_drag(const QString& handle, const QPointF& scene_pos) = 0;
    virtual void drag_handle_to(const QPointF& scene_pos) = 0;
    // Ends the drag; the rectangle it started from.
    virtual std::optional<QRectF> end_handle_drag() = 0;
    virtual bool handle_drag_active() const = 0;
    virtual QRectF box_rect() const = 0;
    virtual void set_box_rect(const QRectF& rect) = 0;
};

// The item's handle interface, or null for items without one.
HandleResizable* as_handle_resizable(QGraphicsItem* item);

namespace detail {

// Half the side of a resize handle square.
inline constexpr double H = 7.0;
inline const QString STATE_FLOATING = QStringLiteral("floating");
inline const QString STATE_PENDING = QStringLiteral("pending");
inline const QString STATE_COMMITTED = QStringLiteral("committed");

// Resize cursor per handle key, in the table's order.
const std::vector<std::pair<QString, Qt::CursorShape>>& HANDLE_CURSORS();
Qt::CursorShape handle_cursor(const QString& key);

// The dashed "#2563eb" frame that marks a selected item.
void paint_selection_frame(QPainter* painter, const QRectF& rect);

// Unselected annotations are drawn from a device-resolution cache, so
// repaints of a drawing with many of them (every mouse move repaints the whole
// view) cost a blit each. A selected item paints directly: its frame and
// handles may reach past its bounding rectangle, which a cache would clip.
template <class Base>
class CachedWhenIdle : public Base {
public:
    template <class... Args>
        requires(std::is_constructible_v<Base, Args...> &&
                 (!std::is_base_of_v<CachedWhenIdle, std::remove_cvref_t<Args>> && ...))
    explicit CachedWhenIdle(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    }

protected:
    QVariant itemChange(QGraphicsItem::GraphicsItemChange change, const QVariant& value) override {
        if (change == QGraphicsItem::ItemSelectedHasChanged) {
            this->setCacheMode(value.toBool() ? QGraphicsItem::NoCache : QGraphicsItem::DeviceCoordinateCache);
        }
        return Base::itemChange(change, value);
    }
};

// Eight-handle resize over a Qt item that keeps its geometry in `_rect`.
// Hosts implement `_sync_rect`, call `_resize_init` last in their
// constructor and forward press, move, release and hover-move events.
template <class Base>
class ResizableMixin : public Base, public HandleResizable {
public:
    using Base::Base;

    std::optional<QString> handle_at(const QPointF& scene_pos) const override {
        return _hit_handle(this->mapFromScene(scene_pos));
    }
    void begin_handle_drag(const QString& handle, const QPointF& scene_pos) override {
        _rz_handle = handle;
        _rz_start_scene = scene_pos;
        _rz_start_rect = _rect;
    }
    void drag_handle_to(const QPointF& scene_pos) override;
    std::optional<QRectF> end_handle_drag() override;
    bool handle_drag_active() const override { return _rz_handle.has_value(); }
    QRectF box_rect() const override { return _rect; }
    void set_box_rect(const QRectF& rect) override {
        this->prepareGeometryChange();
        _rect = rect;
        _sync_rect();
    }

    QRectF boundingRect() const override { return _rect.adjusted(-H, -H, H, H); }
    // While selected the handle squares are part of the hit area, so every
    // handle can be grabbed, also the corners that lie off an ellipse.
    QPainterPath shape() const override;

protected:
    // The dashed frame and the handle squares, while selected.
    void _paint_handles(QPainter* painter) const;
    void _resize_init();
    virtual void _sync_rect() = 0;
    // The hosts' shared construction: geometry, pen, brush, flags, then
    // _resize_init last.
    void _build(const QRectF& rect, const QPen& pen, const QBrush& brush) {
        this->setRect(rect);
        _rect = rect;
        this->setPen(pen);
        this->setBrush(brush);
        this->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
        _resize_init();
    }

    bool _rz_mouse_press(QGraphicsSceneMouseEvent* event);
    bool _rz_mouse_move(QGraphicsSceneMouseEvent* event);
    bool _rz_mouse_release(QGraphicsSceneMouseEvent* event);
    void _rz_hover_move(QGraphicsSceneHoverEvent* event);

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        if (!_rz_mouse_press(event)) Base::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        if (!_rz_mouse_move(event)) Base::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (!_rz_mouse_release(event)) Base::mouseReleaseEvent(event);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override { _rz_hover_move(event); }

    QRectF _rect;
    std::optional<QString> _rz_handle;
    std::optional<QPointF> _rz_start_scene;
    std::optional<QRectF> _rz_start_rect;

private:
    HandleRects _handle_rects(const QRectF& r) const;
    // The handle under a point of the item; none unless selected.
    std::optional<QString> _hit_handle(const QPointF& pos) const;
    // The rectangle the drag's start rectangle becomes when `handle` moves
    // by the delta, no side below 10.
    QRectF _apply_resize(const QString& handle, double delta_x, double delta_y) const;
};

}  // namespace detail

// The canvas sheet: never selectable or movable, at z -1000.
class CanvasBackgroundItem : public QGraphicsRectItem {
public:
    enum { Type = CanvasBackgroundType };
    explicit CanvasBackgroundItem(const QRectF& rect, const QString& color = QStringLiteral("#ffffff"));
    int type() const override { return Type; }
};

// The base picture (and copies of pixmap items): selectable, movable,
// smoothly scaled, with the selection frame.
class EditablePixmapItem : public QGraphicsPixmapItem {
public:
    enum { Type = EditablePixmapType };
    explicit EditablePixmapItem(const QPixmap& pixmap);
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

    // Live editing (the eraser): the item shows `image` instead of its pixmap
    // and paint_live draws into it in place, so a change neither copies the
    // picture nor repaints more than its rectangle. end_live_edit makes the
    // edited picture the item's pixmap again and returns it.
    void begin_live_edit(QImage image);
    void paint_live(const std::function<void(QPainter&)>& draw, const QRect& dirty);
    QPixmap end_live_edit();
    bool is_live() const { return !_live.isNull(); }
    const QImage& live_image() const { return _live; }

    // Whether the picture may be kept, as the view shows it, in a cache: the
    // canvas asks for it while it shows pictures scaled down, where scaling
    // a camera-sized picture costs most of a frame. Never while selected (the
    // frame reaches past the picture), nor for a flattening.
    void set_view_cache(bool on);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void apply_cache_mode();

    QImage _live;
    bool _view_cache = false;
};

// The crop band: translucent blue, at z 5000, no flags.
class SelectionRectItem : public QGraphicsRectItem {
public:
    enum { Type = SelectionRectType };
    explicit SelectionRectItem(const QRectF& rect);
    int type() const override { return Type; }
};

class EditableLineItem : public detail::CachedWhenIdle<QGraphicsLineItem> {
public:
    enum { Type = EditableLineType };
    EditableLineItem(const QLineF& line, const QPen& pen);
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
};

class EditableArrowItem : public detail::CachedWhenIdle<QGraphicsPathItem> {
public:
    enum { Type = EditableArrowType };
    EditableArrowItem(const QPainterPath& path, const QPen& pen);
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
};

class EditablePencilItem : public detail::CachedWhenIdle<QGraphicsPathItem> {
public:
    enum { Type = EditablePencilType };
    EditablePencilItem(const QPainterPath& path, const QPen& pen);
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
};

// Shaft plus two open head strokes of length head_size, 150 degrees either
// side of the shaft's direction.
QPainterPath build_arrow_path(const QPointF& start, const QPointF& end, double head_size = 14.0);

class EditableRectItem : public detail::ResizableMixin<detail::CachedWhenIdle<QGraphicsRectItem>> {
public:
    enum { Type = EditableRectType };
    EditableRectItem(const QRectF& rect, const QPen& pen, const QBrush& brush);
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    void _sync_rect() override { setRect(_rect); }
};

class EditableEllipseItem : public detail::ResizableMixin<detail::CachedWhenIdle<QGraphicsEllipseItem>> {
public:
    enum { Type = EditableEllipseType };
    EditableEllipseItem(const QRectF& rect, const QPen& pen, const QBrush& brush);
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    void _sync_rect() override { setRect(_rect); }
};

// A picture brought onto a canvas with content: floating (follows the
// pointer, translucent, inert), pending (placed, resizable by its corners)
// and committed (stamped content). The scene moves it between the states.
class ImportedImageItem : public QGraphicsObject {
    Q_OBJECT
public:
    enum { Type = ImportedImageType };
    explicit ImportedImageItem(const QPixmap& pixmap);
    int type() const override { return Type; }

    bool is_floating() const { return _state == detail::STATE_FLOATING; }
    bool is_pending() const { return _state == detail::STATE_PENDING; }
    bool is_committed() const { return _state == detail::STATE_COMMITTED; }
    QString state() const { return _state; }
    QPixmap pixmap() const { return _pixmap; }
    QSizeF display_size() const { return {_w, _h}; }

    bool contains_scene_point(const QPointF& scene_pt) const;
    // The corner square under a scene point; none while floating.
    std::optional<QString> corner_at(const QPointF& scene_pos) const { return _hit_corner(mapFromScene(scene_pos)); }
    void move_to(const QPointF& scene_pos);
    void place(const QPointF& scene_pos);
    void commit();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    std::optional<QString> _hit_corner(const QPointF& item_pos) const;
    QRectF _img_rect() const { return {0.0, 0.0, _w, _h}; }
    HandleRects _corner_rects() const;

    QPixmap _pixmap;
    double _w = 0.0;
    double _h = 0.0;
    QString _state;
    std::optional<QString> _resize_corner;
    std::optional<QPointF> _resize_start_scene;
    double _resize_start_w = 0.0;
    double _resize_start_h = 0.0;
    std::optional<QPointF> _resize_start_item_pos;
};

// The text annotation. Passive: the canvas finds it, moves it, resizes it and
// starts and stops its editing. It keeps the colour it was given; only while
// it shows the bare placeholder is it painted grey.
class EditableTextItem : public detail::CachedWhenIdle<QGraphicsTextItem> {
    Q_OBJECT
public:
    enum { Type = EditableTextType };
    static constexpr double MIN_W = 40.0;
    static inline const QString PLACEHOLDER = QStringLiteral("Text");
    static inline const QColor PLACEHOLDER_COLOR = QColor(180, 180, 180);

    EditableTextItem(const QString& text, const QFont& font, const QColor& color);
    int type() const override { return Type; }

    void start_editing();
    void stop_editing();
    bool is_empty() const;
    bool is_editing() const { return _editing; }
    void apply_font_size(int size);
    void apply_color(const QColor& color);
    // The colour chosen for the text (never the placeholder grey).
    QColor text_color() const { return _text_color; }
    void set_fixed_height(double h);
    std::optional<double> fixed_height() const { return _fixed_height; }
    // While set, paint draws the text alone: no wash, frame, handles, caret
    // or selection highlight (for flattening the drawing into a picture).
    void set_bare_paint(bool bare) { _bare_paint = bare; }

    QRectF boundingRect() const override;
    HandleRects handle_rects() const;
    std::optional<QString> hit_handle(const QPointF& item_pos) const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool _editing = false;
    bool _has_real_content = false;
    std::optional<double> _fixed_height;
    QColor _text_color;
    bool _bare_paint = false;
};

}  // namespace visual_editor

// ---- ResizableMixin, defined here because it is a template ----

namespace visual_editor::detail {

template <class Base>
void ResizableMixin<Base>::_resize_init() {
    _rz_handle.reset();
    _rz_start_scene.reset();
    _rz_start_rect.reset();
    this->setAcceptHoverEvents(true);
}

template <class Base>
HandleRects ResizableMixin<Base>::_handle_rects(const QRectF& r) const {
    const double d = H;
    const QPointF c = r.center();
    const std::pair<const char*, QPointF> points[] = {
        {"tl", r.topLeft()},
        {"tr", r.topRight()},
        {"bl", r.bottomLeft()},
        {"br", r.bottomRight()},
        {"ml", QPointF(r.left(), c.y())},
        {"mr", QPointF(r.right(), c.y())},
        {"tm", QPointF(c.x(), r.top())},
        {"bm", QPointF(c.x(), r.bottom())},
    };
    HandleRects out;
    out.reserve(8);
    for (const auto& [key, p] : points) {
        out.emplace_back(QString::fromLatin1(key), QRectF(p.x() - d, p.y() - d, 2 * d, 2 * d));
    }
    return out;
}

template <class Base>
std::optional<QString> ResizableMixin<Base>::_hit_handle(const QPointF& pos) const {
    if (!this->isSelected()) return std::nullopt;
    for (const auto& [key, square] : _handle_rects(_rect)) {
        // Border points count as inside (QRectF::contains excludes none).
        if (pos.x() >= square.left() && pos.x() <= square.right() && pos.y() >= square.top() &&
            pos.y() <= square.bottom()) {
            return key;
        }
    }
    return std::nullopt;
}

template <class Base>
QRectF ResizableMixin<Base>::_apply_resize(const QString& handle, double delta_x, double delta_y) const {
    constexpr double min_side = 10.0;
    QRectF r = _rz_start_rect.value_or(_rect);
    if (handle.contains(QLatin1Char('l'))) r.setLeft(std::min(r.left() + delta_x, r.right() - min_side));
    if (handle.contains(QLatin1Char('r'))) r.setRight(std::max(r.right() + delta_x, r.left() + min_side));
    if (handle.contains(QLatin1Char('t'))) r.setTop(std::min(r.top() + delta_y, r.bottom() - min_side));
    if (handle.contains(QLatin1Char('b'))) r.setBottom(std::max(r.bottom() + delta_y, r.top() + min_side));
    return r;
}

template <class Base>
void ResizableMixin<Base>::_paint_handles(QPainter* painter) const {
    if (!this->isSelected()) return;
    painter->setPen(QPen(QColor(QStringLiteral("#2563eb")), 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(_rect);
    painter->setPen(QPen(QColor(QStringLiteral("#1d4ed8")), 1));
    painter->setBrush(QBrush(QColor(QStringLiteral("#ffffff"))));
    for (const auto& entry : _handle_rects(_rect)) painter->drawRect(entry.second);
}

template <class Base>
QPainterPath ResizableMixin<Base>::shape() const {
    QPainterPath path = Base::shape();
    if (this->isSelected()) {
        for (const auto& entry : _handle_rects(_rect)) path.addRect(entry.second);
        path.setFillRule(Qt::WindingFill);
    }
    return path;
}

template <class Base>
void ResizableMixin<Base>::drag_handle_to(const QPointF& scene_pos) {
    if (!_rz_handle || !_rz_start_scene) return;
    const QPointF delta = scene_pos - *_rz_start_scene;
    set_box_rect(_apply_resize(*_rz_handle, delta.x(), delta.y()));
}

template <class Base>
std::optional<QRectF> ResizableMixin<Base>::end_handle_drag() {
    if (!_rz_handle) return std::nullopt;
    _rz_handle.reset();
    _rz_start_scene.reset();
    return _rz_start_rect;
}

template <class Base>
bool ResizableMixin<Base>::_rz_mouse_press(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    const std::optional<QString> key = _hit_handle(event->pos());
    if (!key) return false;
    begin_handle_drag(*key, event->scenePos());
    event->accept();
    return true;
}

template <class Base>
bool ResizableMixin<Base>::_rz_mouse_move(QGraphicsSceneMouseEvent* event) {
    if (!_rz_handle || !_rz_start_scene) return false;
    drag_handle_to(event->scenePos());
    event->accept();
    return true;
}

template <class Base>
bool ResizableMixin<Base>::_rz_mouse_release(QGraphicsSceneMouseEvent* event) {
    if (!end_handle_drag()) return false;
    event->accept();
    return true;
}

template <class Base>
void ResizableMixin<Base>::_rz_hover_move(QGraphicsSceneHoverEvent* event) {
    const std::optional<QString> key = _hit_handle(event->pos());
    this->setCursor(QCursor(key ? handle_cursor(*key) : Qt::SizeAllCursor));
}

}  // namespace visual_editor::detail
