/*
 * Exercises the editor's scene items without a view: the tests build items, put them in a
 * QGraphicsScene where selection, focus or mouse input matters, and check geometry, handles,
 * states and text. Mouse events are built by hand and sent to the scene, which delivers them to
 * the items, so their real event handlers run. Slots ending in _data fill a table, and Qt Test
 * runs the slot of the same name once per row. Handles go by short keys such as "tl" for top left,
 * and where their squares overlap the earlier key wins.
 */
#include "app/visual_editor/items.h"
#include "support/test_env.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

using namespace visual_editor;

namespace {

// Delivers the event synchronously, so its effect can be checked right after the call. As in Qt,
// `button` is the one that changed and `buttons` are those held afterwards: Left and Left for a
// left press, NoButton and Left for a move during the drag, Left and NoButton for the release.
void scene_mouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& p, Qt::MouseButton button,
                 Qt::MouseButtons buttons) {
    QGraphicsSceneMouseEvent ev(type);
    ev.setScenePos(p);
    ev.setScreenPos(p.toPoint());
    ev.setButton(button);
    ev.setButtons(buttons);
    ev.setButtonDownScenePos(button, p);
    QCoreApplication::sendEvent(&scene, &ev);
}

// A complete left-button drag with a single move, so the result depends on the two end points
// alone.
void drag(QGraphicsScene& scene, const QPointF& from, const QPointF& to) {
    scene_mouse(scene, QEvent::GraphicsSceneMousePress, from, Qt::LeftButton, Qt::LeftButton);
    scene_mouse(scene, QEvent::GraphicsSceneMouseMove, to, Qt::NoButton, Qt::LeftButton);
    scene_mouse(scene, QEvent::GraphicsSceneMouseRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A new QPixmap has undefined content until it is filled.
QPixmap pixmap_of(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::green);
    return p;
}

// A full arrow has six elements: a move and a line for the shaft and for each head stroke. Stroke
// 1 then ends at index 6 - 3 = 3 and stroke 2 at 6 - 1 = 5. Counting from the end also works for a
// zero-length shaft, where four elements give 1 and 3.
QPointF head_point(const QPainterPath& path, int which) {
    // The two head strokes are the last two subpaths (move, line); a
    // zero-length shaft adds no element of its own.
    const int n = path.elementCount();
    const QPainterPath::Element e = path.elementAt(which == 1 ? n - 3 : n - 1);
    return {e.x, e.y};
}

// The tables list rounded head points, so an exact comparison would fail: 100 - 14 * cos 30° is
// 87.87564, against 87.8757 in the table.
bool near(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 0.001 && std::abs(a.y() - b.y()) < 0.001;
}

}  // namespace

class TestItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixed_items_look() {
        CanvasBackgroundItem sheet(QRectF(0, 0, 10, 10));
        QCOMPARE(sheet.brush().color(), QColor(Qt::white));
        // The sheet lies far below and the selection band far above the other items. With no flags
        // set, neither can be selected or moved by the user.
        QCOMPARE(sheet.zValue(), -1000.0);
        QCOMPARE(int(sheet.flags()), 0);
        SelectionRectItem band(QRectF(0, 0, 10, 10));
        QCOMPARE(band.zValue(), 5000.0);
        QCOMPARE(band.brush().color(), QColor(37, 99, 235, 35));
        QCOMPARE(int(band.flags()), 0);
        EditablePixmapItem pix(pixmap_of(4, 4));
        QCOMPARE(pix.flags(), QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
        QCOMPARE(pix.transformationMode(), Qt::SmoothTransformation);
        // qgraphicsitem_cast compares the number that type() returns, so two item classes with the
        // same number would be taken for each other. The cast must succeed for the item's own
        // class and fail for another.
        QCOMPARE(qgraphicsitem_cast<EditablePixmapItem*>(static_cast<QGraphicsItem*>(&pix)), &pix);
        QVERIFY(!qgraphicsitem_cast<EditableRectItem*>(static_cast<QGraphicsItem*>(&pix)));
    }

    void arrow_geometry_data() {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<double>("head");
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        // Each head stroke runs back from the tip at 30 degrees to the shaft. For a head of 14
        // that is 14 * cos 30° = 12.124 back and 14 * sin 30° = 7 to the side, so a tip at (100,
        // 0) gives x = 87.876 and y = -7 or 7.
        QTest::newRow("right") << QPointF(0, 0) << QPointF(100, 0) << 14.0 << QPointF(87.8757, -7.0)
                               << QPointF(87.8757, 7.0);
        QTest::newRow("down") << QPointF(0, 0) << QPointF(0, 100) << 14.0 << QPointF(7.0, 87.8757)
                              << QPointF(-7.0, 87.8757);
        QTest::newRow("head 24") << QPointF(0, 0) << QPointF(100, 0) << 24.0 << QPointF(79.2154, -12.0)
                                 << QPointF(79.2154, 12.0);
        // Equal points give no direction, so the head is built as if the arrow pointed along
        // positive x: 50 - 12.124 = 37.876.
        QTest::newRow("zero length points along x") << QPointF(50, 50) << QPointF(50, 50) << 14.0
                                                    << QPointF(37.8757, 43.0) << QPointF(37.8757, 57.0);
        // The head is not shortened to fit the shaft and reaches back past the start: 5 - 12.124 =
        // -7.124.
        QTest::newRow("shorter than head") << QPointF(0, 0) << QPointF(5, 0) << 14.0 << QPointF(-7.1243, -7.0)
                                           << QPointF(-7.1243, 7.0);
    }
    void arrow_geometry() {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(double, head);
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        const QPainterPath path = build_arrow_path(start, end, head);
        QCOMPARE(path.elementCount(), start == end ? 4 : 6);
        QVERIFY(path.elementAt(0).isMoveTo());
        QCOMPARE(QPointF(path.elementAt(0).x, path.elementAt(0).y), start);
        QVERIFY2(near(head_point(path, 1), p1), qPrintable(QStringLiteral("p1 %1,%2").arg(head_point(path, 1).x()).arg(head_point(path, 1).y())));
        QVERIFY(near(head_point(path, 2), p2));
    }

    void arrow_default_head_and_brush() {
        const QPainterPath path = build_arrow_path(QPointF(0, 0), QPointF(100, 0));
        // This is the first head point of the "right" row above, which fixes the default head size
        // at 14.
        QVERIFY(near(head_point(path, 1), QPointF(87.8757, -7.0)));
        EditableArrowItem arrow(path, QPen(Qt::red, 3));
        // The arrow takes its brush from the pen colour. A pencil stroke must have none, because a
        // brush would fill the area its open path encloses.
        QCOMPARE(arrow.brush().color(), QColor(Qt::red));
        EditablePencilItem pencil(path, QPen(Qt::red, 3));
        QCOMPARE(pencil.brush().style(), Qt::NoBrush);
    }

    void rect_bounds_and_flags() {
        EditableRectItem r(QRectF(0, 0, 100, 50), QPen(Qt::black, 12), QBrush());
        // The margin is 7 on each side, so 100 by 50 becomes 114 by 64. That covers both the 6 by
        // which a pen of width 12 overhangs and the outer half of a handle square, which the
        // selected item needs.
        QCOMPARE(r.boundingRect(), QRectF(-7, -7, 114, 64));
        r.setSelected(true);  // not in a scene: stays unselected, bounds unchanged anyway
        QCOMPARE(r.boundingRect(), QRectF(-7, -7, 114, 64));
        QCOMPARE(r.flags(), QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
        QVERIFY(r.acceptHoverEvents());
    }

    void handle_hit_order_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unselected has none") << QRectF(0, 0, 100, 50) << false << QPointF(0, 0) << "";
        // Handle squares are 14 wide and centred on the corners and edge middles, with their
        // borders included. The "br" square around (100, 50) reaches to (107, 57), so x = 107.5 is
        // a miss.
        QTest::newRow("tl corner") << QRectF(0, 0, 100, 50) << true << QPointF(0, 0) << "tl";
        QTest::newRow("br on border") << QRectF(0, 0, 100, 50) << true << QPointF(107, 57) << "br";
        QTest::newRow("just outside br") << QRectF(0, 0, 100, 50) << true << QPointF(107.5, 57) << "";
        QTest::newRow("mr middle") << QRectF(0, 0, 100, 50) << true << QPointF(100, 25) << "mr";
        QTest::newRow("bm middle") << QRectF(0, 0, 100, 50) << true << QPointF(50, 50) << "bm";
        QTest::newRow("body") << QRectF(0, 0, 100, 50) << true << QPointF(50, 25) << "";
        // On an item of 10 by 10 the centre lies inside all eight squares, and "tl" is tried
        // first.
        QTest::newRow("tiny: centre is tl") << QRectF(0, 0, 10, 10) << true << QPointF(5, 5) << "tl";
        // The "tl" square spans x from -7 to 7 and "tm", centred at 14, from 7 to 21. Their shared
        // border at 7 goes to "tl".
        QTest::newRow("28 side: tl before tm") << QRectF(0, 0, 28, 28) << true << QPointF(7, 0) << "tl";
        QTest::newRow("offset rect") << QRectF(40, 30, 60, 60) << true << QPointF(100, 90) << "br";
    }
    void handle_hit_order() {
        QFETCH(QRectF, rect);
        QFETCH(bool, selected);
        QFETCH(QPointF, pos);
        QFETCH(QString, expected);
        QGraphicsScene scene;
        auto* r = new EditableRectItem(rect, QPen(Qt::black, 2), QBrush());
        scene.addItem(r);
        r->setSelected(selected);
        // handle_at() takes scene coordinates, hence the mapping. A miss is an empty optional,
        // turned into an empty string here so that one column serves hits and misses.
        QCOMPARE(r->handle_at(r->mapToScene(pos)).value_or(QString()), expected);
    }

    void resize_steps_data() {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("expected");
        // The width would come out as 50 - 100 = -50. The dragged edges stop 10 away from the
        // fixed ones instead, so the rectangle never turns inside out.
        QTest::newRow("br no flip") << QRectF(0, 0, 50, 40) << "br" << QPointF(-100, -100) << QRectF(0, 0, 10, 10);
        QTest::newRow("br grows") << QRectF(10, 20, 50, 40) << "br" << QPointF(5, 7) << QRectF(10, 20, 55, 47);
        // The left edge would land at 80, past the right edge at 50, and is held at 50 - 10 = 40.
        // The right edge must not be pushed along.
        QTest::newRow("ml past right edge") << QRectF(0, 0, 50, 40) << "ml" << QPointF(80, 0) << QRectF(40, 0, 10, 40);
        QTest::newRow("tm sideways: top only") << QRectF(0, 0, 50, 40) << "tm" << QPointF(30, -5)
                                               << QRectF(0, -5, 50, 45);
        QTest::newRow("tl both edges") << QRectF(0, 0, 50, 40) << "tl" << QPointF(10, 5) << QRectF(10, 5, 40, 35);
        // The minimum of 10 applies along the axis the handle moves, even for a drag of no
        // distance: the right edge goes from 5 to 10.
        QTest::newRow("short side pushed out") << QRectF(0, 0, 5, 40) << "mr" << QPointF(0, 0)
                                               << QRectF(0, 0, 10, 40);
        // A "tm" drag changes the top edge only, so a width of 5 stays as it is although it is
        // below the minimum.
        QTest::newRow("short side kept off axis") << QRectF(0, 0, 5, 40) << "tm" << QPointF(0, 0)
                                                  << QRectF(0, 0, 5, 40);
        QTest::newRow("back to the press point") << QRectF(3, 4, 50, 40) << "bl" << QPointF(0, 0)
                                                 << QRectF(3, 4, 50, 40);
    }
    void resize_steps() {
        QFETCH(QRectF, start);
        QFETCH(QString, handle);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, expected);
        EditableRectItem r(start, QPen(Qt::black, 1), QBrush());
        // Only the distance from the press point counts. This point lies away from the rectangles
        // in the table, so a resize that used the absolute position would fail.
        const QPointF from(200, 150);
        r.begin_handle_drag(handle, from);
        r.drag_handle_to(from + delta);
        QCOMPARE(r.box_rect(), expected);
        // Ending the drag hands back the rectangle it started from, which a caller needs to undo
        // the resize; the new one is read from box_rect().
        QCOMPARE(r.end_handle_drag(), std::optional<QRectF>(start));
    }

    void resize_by_mouse_steps_from_the_press() {
        QGraphicsScene scene;
        auto* r = new EditableEllipseItem(QRectF(0, 0, 50, 40), QPen(Qt::black, 1), QBrush());
        scene.addItem(r);
        r->setSelected(true);
        // The press is on the "br" corner of a selected item, so the scene's move events now
        // resize it. The move by (20, 20) turns 50 by 40 into 70 by 60.
        scene_mouse(scene, QEvent::GraphicsSceneMousePress, QPointF(50, 40), Qt::LeftButton, Qt::LeftButton);
        scene_mouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(70, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(r->rect(), QRectF(0, 0, 70, 60));
        // Steps do not accumulate: back at the press point restores the rectangle.
        scene_mouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(50, 40), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(r->rect(), QRectF(0, 0, 50, 40));
        scene_mouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(60, 45), Qt::NoButton, Qt::LeftButton);
        scene_mouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(60, 45), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(r->rect(), QRectF(0, 0, 60, 45));
        // A resize changes the rectangle in item coordinates and leaves pos() alone, even when the
        // top left corner moves.
        QCOMPARE(r->pos(), QPointF(0, 0));
        // The ellipse's "tl" square lies off the drawn ellipse; it still takes the press.
        scene_mouse(scene, QEvent::GraphicsSceneMousePress, QPointF(-5, -5), Qt::LeftButton, Qt::LeftButton);
        // The move is (10, 5) from the press at (-5, -5), so the corner goes from (0, 0) to (10,
        // 5). If it jumped to the pointer, it would end at (5, 0). The bottom right stays at (60,
        // 45), leaving 50 by 40.
        scene_mouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(5, 0), Qt::NoButton, Qt::LeftButton);
        scene_mouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(5, 0), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(r->rect(), QRectF(10, 5, 50, 40));
    }

    void unselected_press_selects_then_handles_resize() {
        QGraphicsScene scene;
        auto* r = new EditableRectItem(QRectF(0, 0, 50, 40), QPen(Qt::black, 4), QBrush(Qt::white));
        scene.addItem(r);
        // On an unselected item the corner is an ordinary press: selects and drags.
        drag(scene, QPointF(0, 0), QPointF(10, 10));
        QVERIFY(r->isSelected());
        QCOMPARE(r->pos(), QPointF(10, 10));
        QCOMPARE(r->rect(), QRectF(0, 0, 50, 40));
        // A right press on a handle is not a resize.
        scene_mouse(scene, QEvent::GraphicsSceneMousePress, QPointF(60, 50), Qt::RightButton, Qt::RightButton);
        scene_mouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(60, 50), Qt::RightButton, Qt::NoButton);
        QCOMPARE(r->rect(), QRectF(0, 0, 50, 40));
        // With pos() at (10, 10), the "br" corner lies at (60, 50) in the scene. The item is
        // selected by now, so this drag of (10, 5) resizes it from 50 by 40 to 60 by 45 where the
        // first one moved it.
        drag(scene, QPointF(60, 50), QPointF(70, 55));
        QCOMPARE(r->rect(), QRectF(0, 0, 60, 45));
        QCOMPARE(r->pos(), QPointF(10, 10));
    }

    void import_corner_drags_data() {
        QTest::addColumn<QString>("corner");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("expected");  // position and size after the drag
        // The image spans (50, 40) to (250, 140). Moving "tl" by (30, 10) puts that corner at (80,
        // 50) and keeps the opposite one, leaving 170 by 90. Width and height change
        // independently, without keeping the aspect ratio.
        QTest::newRow("tl in") << "tl" << QPointF(30, 10) << QRectF(80, 50, 170, 90);
        QTest::newRow("br out") << "br" << QPointF(30, 10) << QRectF(50, 40, 230, 110);
        QTest::newRow("tr") << "tr" << QPointF(30, 10) << QRectF(50, 50, 230, 90);
        QTest::newRow("bl") << "bl" << QPointF(30, 10) << QRectF(80, 40, 170, 110);
        // Each side stops at 20, measured from the corner that stays: 250 - 20 = 230 and 140 - 20
        // = 120.
        QTest::newRow("tl past opposite stops at 20") << "tl" << QPointF(500, 500) << QRectF(230, 120, 20, 20);
        QTest::newRow("br past opposite stops at 20") << "br" << QPointF(-500, -500) << QRectF(50, 40, 20, 20);
    }
    void import_corner_drags() {
        QFETCH(QString, corner);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, expected);
        QGraphicsScene scene;
        auto* layer = new ImportedImageItem(pixmap_of(200, 100));
        scene.addItem(layer);
        // place() takes the centre of the image, so half of 200 by 100 is subtracted. Corner drags
        // work only after this call, as a floating layer has no corner squares.
        layer->place(QPointF(150, 90));  // top-left at (50, 40)
        QCOMPARE(layer->pos(), QPointF(50, 40));
        const QRectF img(layer->pos(), QSizeF(200, 100));
        const QPointF from = corner == "tl" ? img.topLeft()
                             : corner == "tr" ? img.topRight()
                             : corner == "bl" ? img.bottomLeft()
                                              : img.bottomRight();
        drag(scene, from, from + delta);
        // Unlike the rectangle and ellipse items, the layer shifts pos() when its left or top side
        // moves, so position and size are checked together.
        QCOMPARE(QRectF(layer->pos(), layer->display_size()), expected);
    }

    void import_small_side_grows_on_first_move() {
        QGraphicsScene scene;
        auto* layer = new ImportedImageItem(pixmap_of(10, 8));
        scene.addItem(layer);
        layer->place(QPointF(105, 104));  // top-left at (100, 100)
        // Squares overlap: the overlap belongs to "tl" first.
        QCOMPARE(layer->corner_at(layer->mapToScene(QPointF(5, 4))).value_or(QString()), QStringLiteral("tl"));
        scene_mouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
        // The press alone changes nothing that is checked here; the first move applies the
        // minimum. The opposite corner is at (110, 108), and two sides of 20 put the top left at
        // (110 - 20, 108 - 20) = (90, 88).
        scene_mouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(100.5, 100), Qt::NoButton, Qt::LeftButton);
        // Any button ends a corner drag.
        scene_mouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(100.5, 100), Qt::RightButton, Qt::NoButton);
        // Both sides brought up to 20 with the bottom-right corner fixed.
        QCOMPARE(layer->display_size(), QSizeF(20, 20));
        QCOMPARE(layer->pos(), QPointF(90, 88));
        // The drag is over, so a further move must leave the size alone, however far it goes.
        scene_mouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(50, 50), Qt::NoButton, Qt::NoButton);
        QCOMPARE(layer->display_size(), QSizeF(20, 20));
    }

    void import_state_table() {
        QGraphicsScene scene;
        auto* layer = new ImportedImageItem(pixmap_of(40, 30));
        scene.addItem(layer);
        // The layer goes from floating through pending to committed. While floating it is
        // translucent, cannot be selected and has neither corner squares nor the margin for them.
        QVERIFY(layer->is_floating());
        QCOMPARE(layer->opacity(), 0.55);
        QCOMPARE(layer->zValue(), 1500.0);
        QCOMPARE(layer->boundingRect(), QRectF(0, 0, 40, 30));
        QVERIFY(!layer->corner_at(layer->mapToScene(QPointF(0, 0))));
        QVERIFY(!(layer->flags() & QGraphicsItem::ItemIsSelectable));
        layer->commit();  // out of turn: nothing
        QVERIFY(layer->is_floating());
        layer->place(QPointF(20, 15));
        QVERIFY(layer->is_pending());
        QVERIFY(layer->isSelected());
        QCOMPARE(layer->opacity(), 1.0);
        // The corner squares of a pending layer overhang by 7, so the bounds grow to 40 + 14 by 30
        // + 14. A graphics item must not paint outside its bounding rectangle.
        QCOMPARE(layer->boundingRect(), QRectF(-7, -7, 54, 44));
        layer->place(QPointF(500, 500));  // second place: nothing
        // The first place() centred the 40 by 30 image on (20, 15), which gives (0, 0), and the
        // second call must not move it.
        QCOMPARE(layer->pos(), QPointF(0, 0));
        // The image's own edge counts as inside, but the margin does not. A press on the outer
        // part of a corner square is therefore found by corner_at() alone, and a caller has to ask
        // both.
        QVERIFY(layer->contains_scene_point(QPointF(40, 30)));
        QVERIFY(!layer->contains_scene_point(QPointF(-3, -3)));  // margin band, even on a square
        QCOMPARE(layer->corner_at(layer->mapToScene(QPointF(-3, -3))).value_or(QString()), QStringLiteral("tl"));
        layer->commit();
        QVERIFY(layer->is_committed());
        QVERIFY(layer->flags() & QGraphicsItem::ItemIsMovable);
    }

    void text_edit_passes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("empty");
        // A pass ends as empty when the text without outer spaces is nothing or exactly the
        // placeholder. A different case or one more letter makes it real text.
        QTest::newRow("unchanged") << "Text" << true;
        QTest::newRow("placeholder with spaces") << "  Text \n" << true;
        QTest::newRow("only spaces") << "   " << true;
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("placeholder plus a letter") << "Texts" << false;
        QTest::newRow("lower case placeholder") << "text" << false;
        QTest::newRow("real words") << "Hello" << false;
    }
    void text_edit_passes() {
        QFETCH(QString, typed);
        QFETCH(bool, empty);
        QGraphicsScene scene;
        auto* t = new EditableTextItem(EditableTextItem::PLACEHOLDER, QFont(), QColor("#ff0000"));
        scene.addItem(t);
        t->start_editing();
        QVERIFY(t->is_editing());
        // Starting a pass selects the whole text, so the first thing typed replaces the
        // placeholder.
        QCOMPARE(t->textCursor().selectedText(), QStringLiteral("Text"));
        // textCursor() returns a copy, so the changed cursor is handed back with setTextCursor()
        // after the insert.
        QTextCursor c = t->textCursor();
        c.insertText(typed);  // replaces the whole selection, as typing does
        t->setTextCursor(c);
        t->stop_editing();
        QVERIFY(!t->is_editing());
        QVERIFY(t->isSelected());
        QCOMPARE(t->is_empty(), empty);
        // Trimming serves the verdict only: the document keeps its spaces and line breaks, and an
        // empty result is not replaced.
        QCOMPARE(t->toPlainText(), typed);
    }

    void text_real_content_survives_until_pass_ends() {
        QGraphicsScene scene;
        auto* t = new EditableTextItem(QStringLiteral("Hello"), QFont(), Qt::black);
        scene.addItem(t);
        t->start_editing();
        t->stop_editing();
        // A pass that changes nothing must not mark real text as empty.
        QVERIFY(!t->is_empty());
        t->start_editing();
        QCOMPARE(t->textCursor().selectedText(), QStringLiteral("Hello"));
        t->setPlainText(QString());
        QVERIFY(!t->is_empty());  // verdict of the last pass until this one ends
        t->stop_editing();
        QVERIFY(t->is_empty());
        QCOMPARE(t->toPlainText(), QString());  // no placeholder put back
    }

    void text_focus_out_ends_pass() {
        QGraphicsScene scene;
        auto* t = new EditableTextItem(EditableTextItem::PLACEHOLDER, QFont(), Qt::black);
        scene.addItem(t);
        QEvent activate(QEvent::WindowActivate);
        // No view is there to activate the scene, and items in an inactive scene do not have
        // focus. Without this event the hasFocus() check below would fail.
        QCoreApplication::sendEvent(&scene, &activate);
        t->start_editing();
        QVERIFY(t->hasFocus());
        // stop_editing() is not called in this test: losing focus has to end the pass and select
        // the item by itself.
        t->clearFocus();
        QVERIFY(!t->is_editing());
        QVERIFY(t->isSelected());
    }

    void text_handle_order_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QString>("expected");
        // Text handles are 12 wide, 6 to each side of their point, with borders included: (-6, -6)
        // and (6, 6) both hit "tl". The x values 80, 160 and 166 stand for the middle, the right
        // edge and 6 beyond it.
        QTest::newRow("tl corner of square") << QPointF(-6, -6) << "tl";
        QTest::newRow("tl far edge") << QPointF(6, 6) << "tl";
        QTest::newRow("tm") << QPointF(80, 0) << "tm";
        QTest::newRow("tr") << QPointF(160, 0) << "tr";
        QTest::newRow("br") << QPointF(166, 46) << "br";
        QTest::newRow("outside") << QPointF(80, 80) << "";
        QTest::newRow("body") << QPointF(80, 20) << "";
    }
    void text_handle_order() {
        QFETCH(QPointF, pos);
        QFETCH(QString, expected);
        EditableTextItem t(QStringLiteral("x"), QFont(), Qt::black);
        t.set_fixed_height(40);
        const QRectF r = t.boundingRect();
        // The pinned height is only a lower limit, so this also shows that one line of the default
        // font fits into 40. Otherwise the y values in the table would be wrong.
        QCOMPARE(r.height(), 40.0);
        const double w = r.width();
        // Scale the table's x positions to the item's real width.
        const QPointF p(pos.x() == 160 || pos.x() == 166 ? w + (pos.x() - 160) : pos.x() == 80 ? w / 2 : pos.x(),
                        pos.y());
        // hit_handle() takes item coordinates and answers for an item that is neither selected nor
        // in a scene. handle_at() on a rectangle takes scene coordinates and finds nothing while
        // the item is unselected.
        QCOMPARE(t.hit_handle(p).value_or(QString()), expected);
    }

    void text_handle_squares() {
        EditableTextItem t(QStringLiteral("x"), QFont(), Qt::black);
        t.set_fixed_height(30);
        const QRectF r = t.boundingRect();
        const HandleRects squares = t.handle_rects();
        QStringList keys;
        for (const auto& e : squares) keys << e.first;
        // The order is row by row from the top left, without the centre. The indexes below rely on
        // it: 0 is "tl", 4 is "mr" and 7 is "br".
        QCOMPARE(keys, QStringList({"tl", "tm", "tr", "ml", "mr", "bl", "bm", "br"}));
        QCOMPARE(squares[0].second, QRectF(r.left() - 6, r.top() - 6, 12, 12));
        QCOMPARE(squares[4].second, QRectF(r.right() - 6, r.center().y() - 6, 12, 12));
        QCOMPARE(squares[7].second, QRectF(r.right() - 6, r.bottom() - 6, 12, 12));
        // A low item puts "ml" over "tl": the earlier key wins.
        QCOMPARE(t.hit_handle(QPointF(r.left(), r.top() + 2)).value_or(QString()), QStringLiteral("tl"));
    }

    void text_pin() {
        EditableTextItem t(QStringLiteral("x"), QFont(), Qt::black);
        const double doc_h = t.document()->size().height();
        QCOMPARE(t.boundingRect().height(), doc_h);
        // A pin below the height of the document has no effect, so the text is never cut off; a
        // larger one is taken as it is.
        t.set_fixed_height(1);
        QCOMPARE(t.boundingRect().height(), doc_h);
        t.set_fixed_height(doc_h + 50);
        QCOMPARE(t.boundingRect().height(), doc_h + 50);
        QCOMPARE(t.textWidth(), 160.0);
    }

    void text_font_size() {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(18);
        EditableTextItem t(QStringLiteral("x"), f, Qt::black);
        // Sizes of zero or less are ignored and leave the 18 points in place.
        t.apply_font_size(0);
        t.apply_font_size(-4);
        QCOMPARE(t.font().pointSize(), 18);
        t.apply_font_size(24);
        QCOMPARE(t.font().pointSize(), 24);
        // Only the size may change; the rest of the font has to come from the one already set.
        QCOMPARE(t.font().family(), f.family());
    }

    void text_colour_grey_only_for_placeholder() {
        QGraphicsScene scene(0, 0, 200, 100);
        auto* t = new EditableTextItem(EditableTextItem::PLACEHOLDER, QFont(), QColor("#ff0000"));
        scene.addItem(t);
        QImage img(200, 100, QImage::Format_ARGB32);
        // The grey is checked after painting, so each change of text or colour is followed by a
        // render before defaultTextColor() is read.
        auto render = [&] {
            QPainter p(&img);
            scene.render(&p);
        };
        render();
        // The item was built with red but shows its placeholder in grey while idle.
        QCOMPARE(t->defaultTextColor(), EditableTextItem::PLACEHOLDER_COLOR);
        t->start_editing();
        render();
        QCOMPARE(t->defaultTextColor(), QColor("#ff0000"));  // typed text never grey
        t->setPlainText(QStringLiteral("Hello"));
        t->stop_editing();
        render();
        QCOMPARE(t->defaultTextColor(), QColor("#ff0000"));
        // text_color() reports the chosen colour, kept apart from the one used for painting;
        // taking it from defaultTextColor() could return the placeholder grey.
        QCOMPARE(t->text_color(), QColor("#ff0000"));
        t->apply_color(QColor("#00ff00"));
        render();
        QCOMPARE(t->defaultTextColor(), QColor("#00ff00"));
    }

    // The repaint cache must not change a flattened picture.
    void cache_leaves_rendering_unchanged() {
        auto build = [](QGraphicsScene& scene) {
            QPen round(QColor("#111827"), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            // Positions off the pixel grid, such as 10.3 and 40.25, make a shift by part of a
            // pixel visible, and the half-transparent brush shows whether blending still matches.
            scene.addItem(new EditableLineItem(QLineF(10.3, 10.7, 150, 90), round));
            scene.addItem(new EditableArrowItem(build_arrow_path(QPointF(20, 150), QPointF(180, 120), 15), round));
            scene.addItem(new EditableRectItem(QRectF(30.5, 40.25, 80, 50), round, QBrush(QColor(255, 0, 0, 90))));
            scene.addItem(new EditableEllipseItem(QRectF(100, 100, 70, 40), round, Qt::NoBrush));
            auto* sel = new EditableRectItem(QRectF(5, 120, 40, 40), round, Qt::NoBrush);
            scene.addItem(sel);
            sel->setSelected(true);
            // A selected item must not be cached, unlike the others, whose cache mode is left as
            // their constructors set it.
            QVERIFY(sel->cacheMode() == QGraphicsItem::NoCache);
        };
        QGraphicsScene cached;
        build(cached);
        QGraphicsScene direct;
        build(direct);
        // Both scenes hold the same items; only the cache mode differs, so a difference between
        // the pictures can come from nothing else.
        for (QGraphicsItem* item : direct.items()) item->setCacheMode(QGraphicsItem::NoCache);
        auto flatten = [](QGraphicsScene& scene) {
            QImage img(200, 180, QImage::Format_ARGB32);
            // Without the fill the pixels would be undefined. On white each one is opaque, so
            // comparing red, green and blue is enough.
            img.fill(Qt::white);
            QPainter p(&img);
            // Equal source and target rectangles keep the scale at 1:1. By default the whole scene
            // rectangle would be fitted into the image.
            scene.render(&p, QRectF(img.rect()), QRectF(0, 0, 200, 180));
            return img;
        };
        const QImage a = flatten(cached);
        const QImage b = flatten(direct);
        // The largest difference in a single channel counts, not a sum, so one badly wrong pixel
        // is enough to fail.
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                                  std::abs(qBlue(pa) - qBlue(pb))});
            }
        }
        // Two levels out of 255 are allowed for rounding in the extra blending step through a
        // cached pixmap.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("largest channel difference %1").arg(worst)));
    }

    void idle_text_ignores_mouse() {
        QGraphicsScene scene;
        auto* t = new EditableTextItem(QStringLiteral("Hello"), QFont(), Qt::black);
        scene.addItem(t);
        const QPointF mid = t->mapToScene(t->boundingRect().center());
        // A click in the middle of idle text must not select it, in contrast to the rectangle item
        // above, which a plain press selects.
        scene_mouse(scene, QEvent::GraphicsSceneMousePress, mid, Qt::LeftButton, Qt::LeftButton);
        scene_mouse(scene, QEvent::GraphicsSceneMouseRelease, mid, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!t->isSelected());
        // A double click does not start a pass either; in these tests only start_editing() does.
        scene_mouse(scene, QEvent::GraphicsSceneMouseDoubleClick, mid, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!t->is_editing());
        QCOMPARE(t->toPlainText(), QStringLiteral("Hello"));
    }
};

// As in any source file that declares a Q_OBJECT class, the generated code is included last, where
// the class is complete.
MOREL_TEST_MAIN(TestItems)
#include "test_items.moc"
