/*
 * Stands in for the editor's scene and window so that canvas tests can see what the canvas asks
 * for. Requests become lines of text in calls, and tests compare those lines in order. Text
 * placing and the import methods also change real items, since the canvas goes on to work with
 * them, while shape, stroke and ordering requests are recorded without drawing anything. The
 * window can withhold its settings record to show how the canvas behaves without one.
 */
#pragma once
// A scene that records every call the canvas makes on it, and a window that
// carries (or lacks) the tool settings record.
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/canvas_scene.h"
#include "app/visual_editor/item_ownership.h"
#include "app/visual_editor/items.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace vetest {

using namespace visual_editor;

// A picture of one colour.
inline QPixmap solid(int w, int h, const QColor& c) {
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// arg(double) prints whole values without decimals, so QPointF(10, 20) gives "10,20" and the
// expected strings in the tests stay short.
inline QString pt(const QPointF& p) {
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

inline QString rc(const QRectF& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QString col(const std::optional<QColor>& c) {
    return c ? c->name() : QStringLiteral("none");
}

class FakeScene : public QGraphicsScene, public CanvasScene {
public:
    // The scene is 200 larger than the sheet on each side: the default 400 by 300 sheet gives a
    // scene rectangle from (-200, -200) with size 800 by 700. Points off the sheet, such as (-50,
    // 350), still lie inside the scene.
    explicit FakeScene(const QRectF& canvas = QRectF(0, 0, 400, 300)) : _canvas(canvas) {
        setSceneRect(canvas.adjusted(-200, -200, 200, 200));
        background = new CanvasBackgroundItem(canvas);
        // addItem passes ownership to the scene, so background is a plain pointer that must not be
        // deleted separately.
        addItem(background);
    }

    QStringList calls;
    CanvasBackgroundItem* background = nullptr;
    // Null when no layer is floating or pending. A test that removes the layer by hand has to
    // clear this too, or fixed_items and a later start_import would use a stale pointer.
    ImportedImageItem* current_import = nullptr;

    QRectF canvas_rect() const override { return _canvas; }
    void clear_selection_rect() override { calls << QStringLiteral("clear_selection_rect"); }
    void set_selection_rect(const std::optional<QRectF>& rect) override {
        calls << QStringLiteral("set_selection_rect %1").arg(rect ? rc(*rect) : QStringLiteral("none"));
    }
    void show_line_preview(const QPointF& a, const QPointF& b, const QColor& c, int w) override {
        // The three strings go in through one arg call, and the width through the next, which
        // fills the lowest marker left, %4.
        calls << QStringLiteral("show_line_preview %1 %2 %3 %4").arg(pt(a), pt(b), c.name()).arg(w);
    }
    void show_arrow_preview(const QPointF& a, const QPointF& b, const QColor& c, int w) override {
        calls << QStringLiteral("show_arrow_preview %1 %2 %3 %4").arg(pt(a), pt(b), c.name()).arg(w);
    }
    void show_rect_preview(const QPointF& a, const QPointF& b, const QColor& c, int w,
                           const std::optional<QColor>& f) override {
        calls << QStringLiteral("show_rect_preview %1 %2 %3 %4 %5").arg(pt(a), pt(b), c.name()).arg(w).arg(col(f));
    }
    void show_ellipse_preview(const QPointF& a, const QPointF& b, const QColor& c, int w,
                              const std::optional<QColor>& f) override {
        calls << QStringLiteral("show_ellipse_preview %1 %2 %3 %4 %5")
                     .arg(pt(a), pt(b), c.name())
                     .arg(w)
                     .arg(col(f));
    }
    bool commit_line(const QPointF& a, const QPointF& b, const QColor& c, int w) override {
        calls << QStringLiteral("commit_line %1 %2 %3 %4").arg(pt(a), pt(b), c.name()).arg(w);
        // Reports success to the canvas although no item is made.
        return true;
    }
    bool commit_arrow(const QPointF& a, const QPointF& b, const QColor& c, int w) override {
        calls << QStringLiteral("commit_arrow %1 %2 %3 %4").arg(pt(a), pt(b), c.name()).arg(w);
        return true;
    }
    bool commit_rect(const QPointF& a, const QPointF& b, const QColor& c, int w,
                     const std::optional<QColor>& f) override {
        calls << QStringLiteral("commit_rect %1 %2 %3 %4 %5").arg(pt(a), pt(b), c.name()).arg(w).arg(col(f));
        return true;
    }
    bool commit_ellipse(const QPointF& a, const QPointF& b, const QColor& c, int w,
                        const std::optional<QColor>& f) override {
        calls << QStringLiteral("commit_ellipse %1 %2 %3 %4 %5").arg(pt(a), pt(b), c.name()).arg(w).arg(col(f));
        return true;
    }
    void clear_preview_item() override { calls << QStringLiteral("clear_preview_item"); }
    void begin_pencil_stroke(const QPointF& p, const QColor& c, int w) override {
        calls << QStringLiteral("begin_pencil_stroke %1 %2 %3").arg(pt(p), c.name()).arg(w);
    }
    void extend_pencil_stroke(const QPointF& p) override { calls << QStringLiteral("extend_pencil_stroke %1").arg(pt(p)); }
    bool commit_pencil_stroke() override {
        calls << QStringLiteral("commit_pencil_stroke");
        return true;
    }
    void begin_eraser_stroke(const QPointF& p, int r) override {
        calls << QStringLiteral("begin_eraser_stroke %1 %2").arg(pt(p)).arg(r);
    }
    void extend_eraser_stroke(const QPointF& p) override { calls << QStringLiteral("extend_eraser_stroke %1").arg(pt(p)); }
    void commit_eraser_stroke() override { calls << QStringLiteral("commit_eraser_stroke"); }

    EditableTextItem* place_text(const QPointF& pos, const QColor& color, int font_size) override {
        calls << QStringLiteral("place_text %1 %2 %3").arg(pt(pos), color.name()).arg(font_size);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(font_size);
        auto* item = new EditableTextItem(EditableTextItem::PLACEHOLDER, font, color);
        item->setPos(pos);
        addItem(item);
        // Clearing first leaves the new text as the sole selected item.
        clearSelection();
        item->setSelected(true);
        item->start_editing();
        return item;
    }

    // Puts a red layer in the middle of the sheet: 40 by 20 on 400 by 300 lands at (180, 140). An
    // earlier layer is deleted after removeItem, which hands ownership back to the caller.
    ImportedImageItem* start_import(const QSize& size) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::red);
        if (current_import) {
            removeItem(current_import);
            delete current_import;
        }
        current_import = new ImportedImageItem(pixmap);
        current_import->setPos(_canvas.width() / 2 - size.width() / 2.0, _canvas.height() / 2 - size.height() / 2.0);
        addItem(current_import);
        return current_import;
    }
    void place_floating_import(const QPointF& p) override {
        calls << QStringLiteral("place_floating_import %1").arg(pt(p));
        // The call is recorded before this check, so a request for a layer that is already placed
        // shows up in calls though it moves nothing.
        if (current_import && current_import->is_floating()) current_import->place(p);
    }
    void commit_pending_import() override {
        calls << QStringLiteral("commit_pending_import");
        if (current_import && current_import->is_pending()) {
            current_import->commit();
            // The committed layer stays in the scene. Dropping the pointer takes it out of
            // fixed_items and keeps a later cancel from deleting it.
            current_import = nullptr;
        }
    }
    void cancel_floating_import() override {
        calls << QStringLiteral("cancel_floating_import");
        if (current_import) {
            removeItem(current_import);
            delete current_import;
            current_import = nullptr;
        }
    }
    // Leaves no line in calls, so tests look at the item itself to learn whether it was discarded.
    void discard_text(EditableTextItem* text) override {
        removeItem(text);
        ownership::drop_if_orphan(text);
    }
    void commit_resize(QGraphicsItem*, const QRectF&) override { calls << QStringLiteral("commit_resize"); }
    void bring_to_front() override { calls << QStringLiteral("bring_to_front"); }
    void send_to_back() override { calls << QStringLiteral("send_to_back"); }
    // The number of selected items is part of the line, so a test can tell an empty delete from
    // one that would hit a single item.
    void delete_selected() override { calls << QStringLiteral("delete_selected %1").arg(selectedItems().size()); }
    void duplicate_selected() override { calls << QStringLiteral("duplicate_selected"); }
    QList<QGraphicsItem*> fixed_items() const override {
        QList<QGraphicsItem*> out{background};
        if (current_import) out << current_import;
        return out;
    }

private:
    QRectF _canvas;
};

// The top-level window the canvas sits in.
class FakeWindow : public QWidget, public ToolStateSource {
public:
    explicit FakeWindow(bool with_record = true) : _with_record(with_record) {}
    ToolState state;
    // A null result means the window has no settings, although state itself still exists, so
    // callers have to check before use, as Rig::set_tool does.
    ToolState* tool_state() override { return _with_record ? &state : nullptr; }

private:
    bool _with_record;
};

}  // namespace vetest
