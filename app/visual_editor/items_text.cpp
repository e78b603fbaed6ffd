// The text annotation of the items module.
#include "app/visual_editor/items.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace visual_editor {

// The item starts idle: it can be selected, but takes no typing until start_editing() turns text
// interaction on. ItemIsMovable is not among the flags, so Qt does not drag the item by itself.
EditableTextItem::EditableTextItem(const QString& text, const QFont& font, const QColor& color)
    : CachedWhenIdle(text), _text_color(color) {
    setFont(font);
    setDefaultTextColor(color);
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setTextInteractionFlags(Qt::NoTextInteraction);
    _editing = false;
    // Lines wrap at this width, and the height follows the wrapped text until set_fixed_height()
    // sets one.
    setTextWidth(160.0);
    _has_real_content = false;
    _fixed_height.reset();
}

// The whole text ends up selected, so the first key typed replaces the placeholder or the earlier
// text.
void EditableTextItem::start_editing() {
    _editing = true;
    setSelected(true);
    // Typed text takes the chosen colour, never the placeholder grey.
    setDefaultTextColor(_text_color);
    // This has to come before setFocus(): Qt takes the focusable flag off a text item whose
    // interaction is off, and the focus request would then do nothing.
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::Document);
    setTextCursor(cursor);
    if (toPlainText().trimmed() == PLACEHOLDER) _has_real_content = false;
}

// Decides anew whether the text counts as real: blank text, or text equal to the placeholder after
// trimming, does not. The item stays selected afterwards, so its frame and handles remain visible.
void EditableTextItem::stop_editing() {
    const QString typed = toPlainText().trimmed();
    _has_real_content = !typed.isEmpty() && typed != PLACEHOLDER;
    // Cleared before the focus goes, so the focus-out finds the item idle.
    _editing = false;
    setTextInteractionFlags(Qt::NoTextInteraction);
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    clearFocus();
    setSelected(true);
}

// The flag is asked first, so text found real at the last stop_editing() still counts as content
// during a later edit, even once it is deleted, until that edit stops.
bool EditableTextItem::is_empty() const {
    if (_has_real_content) return false;
    const QString typed = toPlainText().trimmed();
    return typed.isEmpty() || typed == PLACEHOLDER;
}

void EditableTextItem::apply_font_size(int size) {
    if (size <= 0) return;
    QFont f = font();
    f.setPointSize(size);
    setFont(f);
}

// On an idle item that still shows the placeholder, the next paint() puts the grey back; the
// stored colour then waits for real text.
void EditableTextItem::apply_color(const QColor& color) {
    _text_color = color;
    setDefaultTextColor(color);
}

void EditableTextItem::set_fixed_height(double h) {
    // The scene must hear of the change while boundingRect() still gives the old height, or its
    // index and repaints would work from a stale rectangle.
    prepareGeometryChange();
    // The text's present height is the lower limit: with text 30 high, a request for 20 stores 30
    // and one for 50 stores 50.
    _fixed_height = std::max(h, document()->size().height());
}

QRectF EditableTextItem::boundingRect() const {
    const QRectF r = QGraphicsTextItem::boundingRect();
    if (!_fixed_height) return r;
    return {r.x(), r.y(), r.width(), *_fixed_height};
}

// Each handle is a 12 by 12 square centred on a corner or an edge's middle. For a rectangle from
// (0, 0) to (160, 40), "br" spans (154, 34) to (166, 46).
HandleRects EditableTextItem::handle_rects() const {
    const QRectF r = boundingRect();
    const double d = 6.0;
    const QPointF c = r.center();
    const std::pair<const char*, QPointF> anchors[] = {
        {"tl", QPointF(r.left(), r.top())},     {"tm", QPointF(c.x(), r.top())},
        {"tr", QPointF(r.right(), r.top())},    {"ml", QPointF(r.left(), c.y())},
        {"mr", QPointF(r.right(), c.y())},      {"bl", QPointF(r.left(), r.bottom())},
        {"bm", QPointF(c.x(), r.bottom())},     {"br", QPointF(r.right(), r.bottom())},
    };
    HandleRects out;
    out.reserve(8);
    for (const auto& [key, p] : anchors) {
        out.emplace_back(QString::fromLatin1(key), QRectF(p.x() - d, p.y() - d, 2 * d, 2 * d));
    }
    return out;
}

// The position is in item coordinates, like the squares. Where squares overlap on a small item,
// the earlier entry wins: at width 10, x = 3 on the top edge lies in both "tl" and "tm" and gives
// "tl".
std::optional<QString> EditableTextItem::hit_handle(const QPointF& item_pos) const {
    for (const auto& [key, square] : handle_rects()) {
        if (square.contains(item_pos)) return key;
    }
    return std::nullopt;
}

// Only an edit passes the mouse to Qt's text handling. Otherwise the press is accepted without the
// base class, so Qt changes no selection, yet the item becomes the mouse grabber and receives the
// moves and the release.
void EditableTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (_editing) {
        QGraphicsTextItem::mousePressEvent(event);
        return;
    }
    event->accept();
}

void EditableTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (_editing) {
        QGraphicsTextItem::mouseMoveEvent(event);
        return;
    }
    event->accept();
}

void EditableTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (_editing) {
        QGraphicsTextItem::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

// Swallowed during an edit too, so a double click neither selects a word nor starts editing here.
void EditableTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
}

void EditableTextItem::focusOutEvent(QFocusEvent* event) {
    // stop_editing() clears the focus itself; a nested focus-out finds _editing false and goes
    // straight to the base class.
    if (_editing) stop_editing();
    QGraphicsTextItem::focusOutEvent(event);
}

// With _bare_paint set, only the text is drawn, without tint, frame or handles.
void EditableTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    if (_bare_paint) {
        if (is_empty()) return;  // the placeholder is not part of the picture
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout takes its text colour from this palette, not from the item's default colour,
        // which may still be the placeholder grey.
        context.palette.setColor(QPalette::Text, _text_color);
        context.clip = boundingRect();
        painter->save();
        // Intersecting keeps any clip the painter already has.
        painter->setClipRect(boundingRect(), Qt::IntersectClip);
        document()->documentLayout()->draw(painter, context);
        painter->restore();
        return;
    }
    // Grey only while the bare placeholder shows; otherwise the chosen colour.
    // Set only on a change, since each change schedules another repaint.
    const QColor wanted = (is_empty() && !_editing) ? PLACEHOLDER_COLOR : _text_color;
    if (defaultTextColor() != wanted) setDefaultTextColor(wanted);
    const bool framed = isSelected() || _editing;
    if (framed) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 30));
        painter->drawRect(boundingRect());
    }
    QGraphicsTextItem::paint(painter, option, widget);
    if (!framed) return;
    detail::paint_selection_frame(painter, boundingRect());
    painter->setPen(QPen(QColor(QStringLiteral("#1d4ed8")), 1));
    painter->setBrush(QBrush(QColor(QStringLiteral("#ffffff"))));
    // These are the squares hit_handle() tests, so what is drawn is what can be grabbed; they come
    // last to lie over the text and frame.
    for (const auto& entry : handle_rects()) painter->drawRect(entry.second);
}

}  // namespace visual_editor
