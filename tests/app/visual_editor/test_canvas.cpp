/*
 * Drives the editor canvas with Qt events and checks what it does to the scene, the selection, the
 * cursor and its signals. Mouse input is given in scene coordinates, mapped to the viewport and
 * sent there, while keys go to the canvas widget. The canvas turns input into requests on a
 * recording scene, whose calls are compared in order; text and import tests also look at the items
 * themselves. Tool letters make a round trip: the canvas asks for a tool, and the rig, acting as
 * the window, sets it in the record and on the canvas.
 */
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/constants.h"
#include "fake_scene.h"
#include "support/test_env.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

using namespace visual_editor;
using namespace vetest;

namespace {

// A window with the canvas and a recording scene, wired as the editor window
// wires them (tool letters come back through the window's tool switch).
struct Rig {
    explicit Rig(bool with_record = true, const QRectF& canvas_rect = QRectF(0, 0, 400, 300)) {
        window = std::make_unique<FakeWindow>(with_record);
        scene = new FakeScene(canvas_rect);
        // The window owns the scene and the canvas through Qt's parent links, so the raw pointers
        // in this struct last as long as the Rig and must not be deleted by a test.
        scene->setParent(window.get());
        canvas = new EditorCanvas(window.get());
        canvas->setScene(scene);
        canvas->setGeometry(0, 0, 600, 500);
        window->resize(600, 500);
        // The lambda holds this, so a Rig must not be moved once it is built.
        QObject::connect(canvas, &EditorCanvas::toolChangeRequested, canvas,
                         [this](const QString& id) { set_tool(id); });
        set_tool(TOOL_SELECT);
        window->show();
        // Drops whatever the setup itself asked for, so that tests can compare calls with an exact
        // list from their first event on.
        scene->calls.clear();
    }
    // The record is set before the canvas, so the two agree by the time the canvas reacts to the
    // new tool. Without a record the canvas alone is told.
    void set_tool(const QString& id) {
        if (auto* s = window->tool_state()) s->active_tool = id;
        canvas->set_active_tool(id);
    }
    // mapFromScene rounds to whole view pixels, so a point may shift by a fraction when the view
    // is zoomed.
    QPoint vp(const QPointF& p) const { return canvas->mapFromScene(p); }
    // Follows Qt's rule for mouse events: button is the one that caused the event, and buttons are
    // those held after it. A press therefore names its button in both, a release leaves it out of
    // buttons, and a move has no causing button.
    void mouse(QEvent::Type type, const QPointF& p, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF local = vp(p);
        QMouseEvent ev(type, local, canvas->viewport()->mapToGlobal(local), button, buttons, mods);
        // A graphics view takes mouse input through its viewport, so the event goes there and not
        // to the canvas widget. sendEvent returns after the event has been handled, so a test can
        // check the result on its next line.
        QCoreApplication::sendEvent(canvas->viewport(), &ev);
    }
    void press(const QPointF& p, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, p, b, b); }
    void move(const QPointF& p, Qt::MouseButtons held = Qt::LeftButton) {
        mouse(QEvent::MouseMove, p, Qt::NoButton, held);
    }
    void release(const QPointF& p, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    void double_click(const QPointF& p) { mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton); }
    // The last move and the release share one point; tests that need them to differ spell out the
    // three steps.
    void drag(const QPointF& from, const QPointF& to) {
        press(from);
        move(to);
        release(to);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(canvas, Qt::Key(k), mods); }
    Qt::CursorShape cursor() const { return canvas->cursor().shape(); }
    // The text being edited, if any.
    EditableTextItem* editing_text() const {
        for (QGraphicsItem* item : scene->items()) {
            auto* text = qgraphicsitem_cast<EditableTextItem*>(item);
            if (text && text->is_editing()) return text;
        }
        return nullptr;
    }
    // Goes around place_text, so the item starts unselected and not in editing, and calls stays
    // untouched. The scene owns it after addItem.
    EditableTextItem* add_text(const QString& text, const QPointF& pos) {
        auto* t = new EditableTextItem(text, QFont(QStringLiteral("DejaVu Sans"), 18), Qt::black);
        t->setPos(pos);
        scene->addItem(t);
        return t;
    }

    std::unique_ptr<FakeWindow> window;
    FakeScene* scene = nullptr;
    EditorCanvas* canvas = nullptr;
};

void send_wheel(EditorCanvas* canvas, const QPoint& angle, Qt::KeyboardModifiers mods) {
    const QPointF pos(100, 100);
    // The pixel delta is left empty, so the angle is what tells the canvas how the wheel turned.
    QWheelEvent ev(pos, canvas->viewport()->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, mods,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas->viewport(), &ev);
}

}  // namespace

class TestCanvas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Other tests lean on this: a whole scene point sent through the viewport must come back
    // unchanged at the starting zoom, also off the sheet as with (-50, 350).
    void scene_points_are_exact() {
        Rig rig;
        for (const QPointF p : {QPointF(0, 0), QPointF(100, 100), QPointF(40, 160), QPointF(-50, 350)}) {
            QCOMPARE(rig.canvas->mapToScene(rig.vp(p)), p);
        }
        // Tracking delivers moves while no button is held, which hover cursors and a floating
        // import depend on.
        QVERIFY(rig.canvas->viewport()->hasMouseTracking());
        QCOMPARE(rig.canvas->viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
    }

    // ---- zoom ----

    void zoom_steps_data() {
        QTest::addColumn<QString>("ops");  // i = in, o = out, r = reset, digits = set_zoom_factor
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("emissions");
        QTest::newRow("one in") << "i" << 1.15 << 1;
        QTest::newRow("one out") << "o" << 1.0 / 1.15 << 1;
        // 1.15 to the 14th is about 7.08 and to the 15th about 8.14, so the fifteenth step is the
        // first to hit the limit of 8. The next row shows that a step at the limit is still
        // announced.
        QTest::newRow("fifteen in clamp at 8") << QString(15, 'i') << 8.0 << 15;
        QTest::newRow("sixteen in stays and emits") << QString(16, 'i') << 8.0 << 16;
        QTest::newRow("out after clamp") << QString(15, 'i') + "o" << 8.0 / 1.15 << 16;
        // Sixteen steps out give about 0.107; the seventeenth would give 0.093 and is held at 0.1.
        QTest::newRow("seventeen out clamp at 0.1") << QString(17, 'o') << 0.1 << 17;
        QTest::newRow("reset at 1 emits") << "r" << 1.0 << 1;
        QTest::newRow("reset after steps") << "iiir" << 1.0 << 4;
        QTest::newRow("set 0") << "0" << 0.1 << 1;
        QTest::newRow("set 100") << "9" << 8.0 << 1;
    }
    void zoom_steps() {
        QFETCH(QString, ops);
        QFETCH(double, expected);
        QFETCH(int, emissions);
        Rig rig;
        QSignalSpy spy(rig.canvas, &EditorCanvas::zoomChanged);
        for (QChar c : ops) {
            if (c == 'i') rig.canvas->zoom_in();
            if (c == 'o') rig.canvas->zoom_out();
            if (c == 'r') rig.canvas->zoom_reset();
            if (c == '0') rig.canvas->set_zoom_factor(0);
            if (c == '9') rig.canvas->set_zoom_factor(100);
        }
        QVERIFY(qFuzzyCompare(rig.canvas->zoom_factor(), expected));
        QCOMPARE(spy.size(), emissions);
        // The stored factor, the value in the last signal and the view's scale on both axes have
        // to agree, or the zoom shown to the user would differ from what is drawn.
        QCOMPARE(spy.last().at(0).toDouble(), rig.canvas->zoom_factor());
        QCOMPARE(rig.canvas->transform().m11(), rig.canvas->zoom_factor());
        QCOMPARE(rig.canvas->transform().m22(), rig.canvas->zoom_factor());
    }

    void fit_is_not_clamped() {
        // A sheet of 20000 units in a view of 600 by 500 needs roughly 0.025, under the lower
        // limit of 0.1, and fitting may go there. The next step applies the limits again, so
        // zooming out from there raises the factor to 0.1.
        Rig rig(true, QRectF(0, 0, 20000, 20000));
        QSignalSpy spy(rig.canvas, &EditorCanvas::zoomChanged);
        rig.canvas->fit_canvas();
        QCOMPARE(spy.size(), 1);
        QVERIFY(rig.canvas->zoom_factor() < MIN_ZOOM);
        QCOMPARE(spy.last().at(0).toDouble(), rig.canvas->zoom_factor());
        rig.canvas->zoom_out();
        QCOMPARE(rig.canvas->zoom_factor(), MIN_ZOOM);

        // The mirror case: ten units need a factor of around 50, and zooming in from there brings
        // it down to the limit of 8.
        Rig tiny(true, QRectF(0, 0, 10, 10));
        tiny.canvas->fit_canvas();
        QVERIFY(tiny.canvas->zoom_factor() > MAX_ZOOM);
        tiny.canvas->zoom_in();
        QCOMPARE(tiny.canvas->zoom_factor(), MAX_ZOOM);
    }

    void fit_without_editor_scene_does_nothing() {
        // Covers a canvas with no scene and one with a plain QGraphicsScene, which offers no
        // canvas_rect to fit. In both cases the factor stays 1 and no signal goes out.
        EditorCanvas bare;
        QSignalSpy spy(&bare, &EditorCanvas::zoomChanged);
        bare.fit_canvas();
        QGraphicsScene plain;
        bare.setScene(&plain);
        bare.fit_canvas();
        QCOMPARE(spy.size(), 0);
        QCOMPARE(bare.zoom_factor(), 1.0);
    }

    void ctrl_wheel_data() {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("mods");
        QTest::addColumn<double>("expected");
        QTest::newRow("ctrl away zooms in") << QPoint(0, 120) << int(Qt::ControlModifier) << 1.15;
        QTest::newRow("ctrl toward zooms out") << QPoint(0, -120) << int(Qt::ControlModifier) << 1.0 / 1.15;
        // A tilt has a vertical delta of 0, and a delta that is not above zero counts as zooming
        // out.
        QTest::newRow("ctrl tilt only zooms out") << QPoint(120, 0) << int(Qt::ControlModifier) << 1.0 / 1.15;
        QTest::newRow("ctrl shift away zooms in") << QPoint(0, 120) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                  << 1.15;
        // The sign of the delta decides, not its size: 5 gives the same full step as 120.
        QTest::newRow("small delta is one step") << QPoint(0, 5) << int(Qt::ControlModifier) << 1.15;
        QTest::newRow("plain wheel leaves zoom") << QPoint(0, -120) << 0 << 1.0;
    }
    void ctrl_wheel() {
        QFETCH(QPoint, angle);
        QFETCH(int, mods);
        QFETCH(double, expected);
        Rig rig(true, QRectF(0, 0, 4000, 4000));
        rig.canvas->zoom_reset();
        QScrollBar* bar = rig.canvas->verticalScrollBar();
        // Starts away from the end of the bar, so the plain wheel has room to scroll.
        bar->setValue(bar->minimum() + 500);
        const int before = bar->value();
        send_wheel(rig.canvas, angle, Qt::KeyboardModifiers(mods));
        QVERIFY(qFuzzyCompare(rig.canvas->zoom_factor(), expected));
        if (mods == 0) {
            QVERIFY(bar->value() != before);  // the plain wheel scrolls
        }
    }

    // ---- tools ----

    void cursors_per_tool_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("cursor");
        QTest::newRow("select") << TOOL_SELECT << int(Qt::ArrowCursor);
        QTest::newRow("line") << TOOL_LINE << int(Qt::CrossCursor);
        QTest::newRow("arrow") << TOOL_ARROW << int(Qt::CrossCursor);
        QTest::newRow("rect") << TOOL_RECT << int(Qt::CrossCursor);
        QTest::newRow("ellipse") << TOOL_ELLIPSE << int(Qt::CrossCursor);
        QTest::newRow("pencil") << TOOL_PENCIL << int(Qt::CrossCursor);
        QTest::newRow("text") << TOOL_TEXT << int(Qt::IBeamCursor);
        QTest::newRow("eraser") << TOOL_ERASER << int(Qt::ForbiddenCursor);
        // An id without a cursor of its own is still stored as the active tool, and the cursor
        // falls back to the arrow.
        QTest::newRow("unknown") << QStringLiteral("pan") << int(Qt::ArrowCursor);
    }
    void cursors_per_tool() {
        QFETCH(QString, tool);
        QFETCH(int, cursor);
        Rig rig;
        // Starts from the text cursor, so that the arrow rows prove a change; from the select tool
        // they would pass with nothing happening.
        rig.set_tool(TOOL_TEXT);
        rig.set_tool(tool);
        QCOMPARE(rig.canvas->active_tool(), tool);
        QCOMPARE(int(rig.cursor()), cursor);
    }

    void empty_text_removed_on_switch_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("removed");
        QTest::newRow("to select") << TOOL_SELECT << true;
        QTest::newRow("to line") << TOOL_LINE << true;
        QTest::newRow("unknown id") << QStringLiteral("pan") << true;
        QTest::newRow("to text keeps") << TOOL_TEXT << false;
    }
    void empty_text_removed_on_switch() {
        QFETCH(QString, tool);
        QFETCH(bool, removed);
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        // QPointer turns null when the item is deleted, so the checks below can tell a freed item
        // from a living one without touching freed memory.
        QPointer<EditableTextItem> editing = rig.scene->place_text(QPointF(10, 10), Qt::black, 18);
        QPointer<EditableTextItem> idle = rig.add_text(EditableTextItem::PLACEHOLDER, QPointF(200, 10));
        QPointer<EditableTextItem> real = rig.add_text(QStringLiteral("Hello"), QPointF(10, 200));
        // This text has been through editing once but holds its own words, not the placeholder, so
        // it has to survive the switch.
        real->start_editing();
        real->stop_editing();
        rig.set_tool(tool);
        QVERIFY(real && real->scene() == rig.scene);
        if (removed) {
            // Out of the scene; with no undo step naming them they are freed.
            QVERIFY(!editing);
            QVERIFY(!idle);
        } else {
            QVERIFY(editing && editing->scene() == rig.scene && editing->is_editing());
            QVERIFY(idle && idle->scene() == rig.scene);
        }
    }

    void draw_params_follow_the_record() {
        Rig rig;
        ToolState* s = rig.window->tool_state();
        // A fill colour alone gives no fill: the first rectangle is committed with none, because
        // fill_enabled has not been set yet.
        s->fill_color = QColor("#ff0000");
        rig.set_tool(TOOL_RECT);
        const QString outline = QColor(DEFAULT_OUTLINE_COLOR).name();
        rig.drag(QPointF(10, 20), QPointF(60, 50));
        QCOMPARE(rig.scene->calls.filter("commit_rect"),
                 QStringList({"commit_rect 10,20 60,50 " + outline + " 3 none"}));
        // These change while the rectangle tool is already active, with no new set_tool call, so
        // the canvas has to read the record when it draws and not keep values from the switch.
        s->fill_enabled = true;
        s->stroke_width = 8;
        rig.scene->calls.clear();
        rig.drag(QPointF(10, 20), QPointF(60, 50));
        QCOMPARE(rig.scene->calls.filter("commit_rect"),
                 QStringList({"commit_rect 10,20 60,50 " + outline + " 8 #ff0000"}));
        // Without the settings record there is no outline: nothing is drawn.
        Rig bare(false);
        bare.set_tool(TOOL_RECT);
        bare.drag(QPointF(10, 20), QPointF(60, 50));
        QVERIFY(bare.scene->calls.filter("rect").isEmpty());
    }

    void text_item_found_below_shapes() {
        Rig rig;
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello"), QPointF(50, 50));
        auto* r = new EditableRectItem(QRectF(0, 0, 300, 200), QPen(Qt::black, 2), QBrush(Qt::white));
        // The rectangle lies above the text and covers it, so a lookup of the topmost item would
        // find the rectangle. The point (280, 180) is on the rectangle but off the text, while
        // (60, 60) is on both.
        r->setZValue(500);
        rig.scene->addItem(r);
        rig.set_tool(TOOL_TEXT);
        // A double click edits the text under the point, shapes above it or not.
        rig.double_click(QPointF(280, 180));
        QVERIFY(!rig.editing_text());
        rig.double_click(QPointF(60, 60));
        QCOMPARE(rig.editing_text(), t);
    }

    // ---- drawing input ----

    void crop_band() {
        Rig rig;
        QSignalSpy dragged(rig.canvas, &EditorCanvas::selectionDragged);
        rig.press(QPointF(100, 100));
        // Dragging left and down from (100, 100) gives a normalised band with left 40, top 100 and
        // size 60 by 60. The release adds no scene call of its own; it sends the signal.
        rig.move(QPointF(40, 160));
        rig.release(QPointF(40, 160));
        QCOMPARE(rig.scene->calls,
                 QStringList({"clear_selection_rect", "set_selection_rect 40,100 60x60"}));
        QCOMPARE(dragged.size(), 1);
        QCOMPARE(dragged.at(0).at(0).toRectF(), QRectF(40, 100, 60, 60));
        // Past the sheet's edge the emitted rectangle runs to the cursor.
        rig.scene->calls.clear();
        rig.drag(QPointF(350, 250), QPointF(500, 380));
        QCOMPARE(dragged.last().at(0).toRectF(), QRectF(350, 250, 150, 130));
        // Press and release without moving: the old band goes, nothing emitted.
        rig.scene->calls.clear();
        rig.press(QPointF(10, 10));
        rig.release(QPointF(10, 10));
        QCOMPARE(rig.scene->calls, QStringList({"clear_selection_rect"}));
        QCOMPARE(dragged.size(), 2);
    }

    void crop_press_never_reaches_items() {
        Rig rig;
        auto* r = new EditableRectItem(QRectF(10, 10, 100, 100), QPen(Qt::black, 2), QBrush(Qt::white));
        rig.scene->addItem(r);
        // The drag starts inside the rectangle, so the base view would select or move the item if
        // it got the press.
        rig.drag(QPointF(50, 50), QPointF(80, 80));
        QVERIFY(!r->isSelected());
        QCOMPARE(r->pos(), QPointF(0, 0));
    }

    // A press on a handle of a selected rectangle or ellipse resizes it,
    // whatever the tool; the scene records the drag once, at the release.
    void handle_drag_resizes_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("ellipse");
        QTest::newRow("select, rectangle") << TOOL_SELECT << false;
        QTest::newRow("select, ellipse") << TOOL_SELECT << true;
        QTest::newRow("rectangle tool") << TOOL_RECT << false;
        QTest::newRow("line tool, ellipse") << TOOL_LINE << true;
        QTest::newRow("pencil") << TOOL_PENCIL << false;
    }
    void handle_drag_resizes() {
        QFETCH(QString, tool);
        QFETCH(bool, ellipse);
        Rig rig;
        rig.set_tool(tool);
        QGraphicsItem* item = nullptr;
        if (ellipse) {
            item = new EditableEllipseItem(QRectF(50, 50, 100, 60), QPen(Qt::black, 2), QBrush());
        } else {
            item = new EditableRectItem(QRectF(50, 50, 100, 60), QPen(Qt::black, 2), QBrush());
        }
        rig.scene->addItem(item);
        item->setSelected(true);
        rig.scene->calls.clear();
        rig.press(QPointF(150, 110));  // the "br" handle
        rig.move(QPointF(170, 130));
        rig.release(QPointF(180, 140));
        // The box ends at the release point and not at the last move: the corner goes from (150,
        // 110) to (180, 140), so 100 by 60 grows to 130 by 90. The fake scene merely records
        // commit_resize, so the item itself must already have its new box by then.
        QCOMPARE(as_handle_resizable(item)->box_rect(), QRectF(50, 50, 130, 90));
        QCOMPARE(rig.scene->calls, QStringList({"commit_resize"}));
        QVERIFY(item->isSelected());
        // Unselected, the same press does what the tool does.
        item->setSelected(false);
        rig.scene->calls.clear();
        // Pressed on the corner's new place, so the missing selection is the one thing that keeps
        // this from being a resize.
        rig.press(QPointF(180, 140));
        rig.release(QPointF(180, 140));
        QVERIFY(!rig.scene->calls.contains(QStringLiteral("commit_resize")));
        QCOMPARE(as_handle_resizable(item)->box_rect(), QRectF(50, 50, 130, 90));
    }

    // With Select, a click where no annotation lies clears the selection; one
    // on an annotation keeps it.
    void select_click_on_empty_canvas_deselects() {
        Rig rig;
        auto* r = new EditableRectItem(QRectF(50, 50, 100, 60), QPen(Qt::black, 2), QBrush(Qt::white));
        rig.scene->addItem(r);
        r->setSelected(true);
        // This press lands inside the rectangle, away from its handles; the one at (300, 250) hits
        // bare sheet. Neither may change the box.
        rig.press(QPointF(100, 80));
        rig.release(QPointF(100, 80));
        QVERIFY(r->isSelected());
        rig.press(QPointF(300, 250));
        rig.release(QPointF(300, 250));
        QVERIFY(!r->isSelected());
        QCOMPARE(r->rect(), QRectF(50, 50, 100, 60));
    }

    void other_buttons_pass_on() {
        Rig rig;
        rig.press(QPointF(100, 100), Qt::RightButton);
        rig.move(QPointF(150, 150), Qt::RightButton);
        rig.release(QPointF(150, 150), Qt::RightButton);
        QVERIFY(rig.scene->calls.isEmpty());
        rig.set_tool(TOOL_LINE);
        rig.press(QPointF(100, 100), Qt::MiddleButton);
        rig.move(QPointF(150, 150), Qt::MiddleButton);
        QVERIFY(rig.scene->calls.isEmpty());
    }

    void shapes_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("fill_on");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("line") << TOOL_LINE << false
                              << QStringList({"show_line_preview 10,10 30,30 #111827 3",
                                              "commit_line 10,10 50,60 #111827 3"});
        QTest::newRow("arrow") << TOOL_ARROW << false
                               << QStringList({"show_arrow_preview 10,10 30,30 #111827 3",
                                               "commit_arrow 10,10 50,60 #111827 3"});
        QTest::newRow("rect, no fill") << TOOL_RECT << false
                                       << QStringList({"show_rect_preview 10,10 30,30 #111827 3 none",
                                                       "commit_rect 10,10 50,60 #111827 3 none"});
        QTest::newRow("ellipse, fill") << TOOL_ELLIPSE << true
                                       << QStringList({"show_ellipse_preview 10,10 30,30 #111827 3 #ff0000",
                                                       "commit_ellipse 10,10 50,60 #111827 3 #ff0000"});
    }
    void shapes() {
        QFETCH(QString, tool);
        QFETCH(bool, fill_on);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.window->state.fill_enabled = fill_on;
        rig.window->state.fill_color = QColor("#ff0000");
        rig.set_tool(tool);
        rig.press(QPointF(10, 10));
        // A press alone asks for nothing; the first preview comes with a move.
        QVERIFY(rig.scene->calls.isEmpty());
        rig.move(QPointF(30, 30));
        // The shape ends at the release point, not at the last move.
        rig.release(QPointF(50, 60));
        QCOMPARE(rig.scene->calls, expected);
    }

    void shape_follows_mid_drag_tool_letter() {
        Rig rig;
        rig.set_tool(TOOL_LINE);
        rig.press(QPointF(10, 10));
        rig.move(QPointF(30, 30));
        // R passes through toolChangeRequested and the rig's set_tool in the middle of the drag.
        // The start point (10, 10) is kept and the new shape takes over at the next move, with no
        // clearing call in between.
        rig.key(Qt::Key_R);
        rig.move(QPointF(40, 40));
        rig.release(QPointF(50, 60));
        QCOMPARE(rig.scene->calls, QStringList({"show_line_preview 10,10 30,30 #111827 3",
                                                "show_rect_preview 10,10 40,40 #111827 3 none",
                                                "commit_rect 10,10 50,60 #111827 3 none"}));
    }

    void switch_out_of_shape_tools_ends_drag() {
        Rig rig;
        rig.set_tool(TOOL_ELLIPSE);
        rig.press(QPointF(10, 10));
        rig.move(QPointF(30, 30));
        // Select is no shape tool, so the preview is cleared once, and the rest of the drag asks
        // for nothing although the button is still held.
        rig.key(Qt::Key_S);
        rig.move(QPointF(40, 40));
        rig.release(QPointF(50, 60));
        QCOMPARE(rig.scene->calls, QStringList({"show_ellipse_preview 10,10 30,30 #111827 3 none",
                                                "clear_preview_item"}));
    }

    void shapes_without_record_draw_nothing() {
        Rig rig(false);
        rig.set_tool(TOOL_LINE);
        rig.drag(QPointF(10, 10), QPointF(50, 60));
        rig.set_tool(TOOL_PENCIL);
        rig.drag(QPointF(10, 10), QPointF(50, 60));
        QVERIFY(rig.scene->calls.isEmpty());
    }

    void pencil_stroke() {
        Rig rig;
        rig.window->state.stroke_width = 6;
        rig.set_tool(TOOL_PENCIL);
        rig.press(QPointF(10, 10));
        rig.move(QPointF(20, 15));
        rig.key(Qt::Key_L);  // a stroke runs to its release whatever the tool
        rig.move(QPointF(30, 25));
        // The release at the last move's point adds no further extend line, just the commit.
        rig.release(QPointF(30, 25));
        QCOMPARE(rig.scene->calls,
                 QStringList({"begin_pencil_stroke 10,10 #111827 6", "extend_pencil_stroke 20,15",
                              "extend_pencil_stroke 30,25", "commit_pencil_stroke"}));
    }

    void eraser_radius_data() {
        QTest::addColumn<int>("width");  // 0: the window has no record
        QTest::addColumn<int>("radius");
        // These radii fit three times the width with a floor of 4: width 1 gives 4 and not 3,
        // width 12 gives 36. Without a record the eraser still works, at radius 30, whereas the
        // line and pencil tools then draw nothing.
        for (const auto& [w, r] : std::vector<std::pair<int, int>>{
                 {1, 4}, {2, 6}, {3, 9}, {4, 12}, {6, 18}, {8, 24}, {10, 30}, {12, 36}, {0, 30}}) {
            QTest::addRow("width %d", w) << w << r;
        }
    }
    void eraser_radius() {
        QFETCH(int, width);
        QFETCH(int, radius);
        Rig rig(width != 0);
        if (width) rig.window->state.stroke_width = width;
        rig.set_tool(TOOL_ERASER);
        rig.press(QPointF(10, 10));
        rig.move(QPointF(12, 10));
        rig.release(QPointF(12, 10));
        QCOMPARE(rig.scene->calls, QStringList({QStringLiteral("begin_eraser_stroke 10,10 %1").arg(radius),
                                                "extend_eraser_stroke 12,10", "commit_eraser_stroke"}));
    }

    // ---- imports ----

    void import_float_place_commit() {
        Rig rig;
        rig.set_tool(TOOL_LINE);
        QSignalSpy zoom(rig.canvas, &EditorCanvas::zoomChanged);
        ImportedImageItem* layer = rig.scene->start_import(QSize(40, 20));
        rig.canvas->begin_floating_import(layer);
        QCOMPARE(rig.cursor(), Qt::SizeAllCursor);
        // A floating layer follows the pointer with no button held and is centred on it: 40 by 20
        // at (100, 100) puts its corner at (80, 90). The canvas moves it without a scene request,
        // so this leaves no line in calls.
        rig.move(QPointF(100, 100), Qt::NoButton);
        QCOMPARE(layer->pos(), QPointF(80, 90));
        // Middle press: nothing; the layer floats on.
        rig.press(QPointF(100, 100), Qt::MiddleButton);
        QVERIFY(layer->is_floating());
        // Left press places it, with any tool, and draws no line.
        rig.press(QPointF(120, 110));
        rig.release(QPointF(120, 110));
        QVERIFY(layer->is_pending());
        QCOMPARE(layer->pos(), QPointF(100, 100));
        QCOMPARE(rig.cursor(), Qt::ArrowCursor);
        QCOMPARE(rig.scene->calls, QStringList({"place_floating_import 120,110"}));
        // A press on a corner square just outside the picture does not commit.
        rig.press(QPointF(97, 97));
        // The layer's corner is at (100, 100), so the press was 3 units outside the picture yet on
        // the square. Pulling it 10 to the left widens 40 to 50 while the height stays 20, so the
        // sides are not tied to each other here.
        rig.move(QPointF(87, 97));
        rig.release(QPointF(87, 97));
        QVERIFY(layer->is_pending());
        QCOMPARE(layer->display_size(), QSizeF(50, 20));
        // A press elsewhere stamps it and starts nothing of the tool's.
        rig.scene->calls.clear();
        // The commit uses up this press: the line tool is active, yet neither the move nor the
        // release draws.
        rig.press(QPointF(300, 250));
        rig.move(QPointF(320, 260));
        rig.release(QPointF(320, 260));
        QCOMPARE(rig.scene->calls, QStringList({"commit_pending_import"}));
        QVERIFY(layer->is_committed());
        QVERIFY(!rig.canvas->import_item());
        // The zoom is announced once over the whole import, and the value sent still holds after
        // the commit.
        QCOMPARE(zoom.size(), 1);
        QCOMPARE(zoom.last().at(0).toDouble(), rig.canvas->zoom_factor());
    }

    void import_cancel_data() {
        QTest::addColumn<bool>("placed");
        QTest::addColumn<bool>("by_key");
        QTest::newRow("floating, right click") << false << false;
        QTest::newRow("pending, right click") << true << false;
        QTest::newRow("floating, escape") << false << true;
        QTest::newRow("pending, escape") << true << true;
    }
    void import_cancel() {
        QFETCH(bool, placed);
        QFETCH(bool, by_key);
        Rig rig;
        QSignalSpy cancelled(rig.canvas, &EditorCanvas::floatingImportCancelled);
        QPointer<ImportedImageItem> layer = rig.scene->start_import(QSize(40, 20));
        rig.canvas->begin_floating_import(layer);
        // The left press turns the floating layer into a pending one, so the same cancel is tried
        // in both states.
        if (placed) rig.press(QPointF(100, 100));
        if (by_key) {
            rig.key(Qt::Key_Escape);
        } else {
            rig.press(QPointF(300, 250), Qt::RightButton);
        }
        // The fake scene deletes the layer when asked to cancel, so a null pointer shows that the
        // request arrived.
        QVERIFY(!layer);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(rig.cursor(), Qt::ArrowCursor);
        // With the import gone, a second Escape must not announce another cancel.
        rig.key(Qt::Key_Escape);
        QCOMPARE(cancelled.size(), 1);
    }

    void return_commits_only_pending() {
        Rig rig;
        ImportedImageItem* layer = rig.scene->start_import(QSize(40, 20));
        rig.canvas->begin_floating_import(layer);
        // A floating layer has no chosen place yet, so Return leaves it alone. The later key is
        // Enter, which Qt reports with a code of its own, so the two keys are covered between
        // them.
        rig.key(Qt::Key_Return);
        QVERIFY(layer->is_floating());
        rig.press(QPointF(100, 100));
        rig.key(Qt::Key_Enter);
        QVERIFY(layer->is_committed());
    }

    // The scene can drop the layer behind the canvas's back (new canvas,
    // open, crop, undo): the canvas must forget it, not use it.
    void dropped_import_regression_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("removed and freed") << true;
        QTest::newRow("removed, still alive") << false;
    }
    void dropped_import_regression() {
        QFETCH(bool, destroyed);
        Rig rig;
        rig.set_tool(TOOL_PENCIL);
        std::unique_ptr<ImportedImageItem> keep;
        ImportedImageItem* layer = rig.scene->start_import(QSize(40, 20));
        rig.canvas->begin_floating_import(layer);
        // removeItem hands ownership back to the test, which either deletes the layer or holds it
        // in keep. The canvas is not told directly in either case.
        rig.scene->removeItem(layer);
        rig.scene->current_import = nullptr;
        if (destroyed) {
            delete layer;
        } else {
            keep.reset(layer);
        }
        // By the end of this move the canvas must have let go of the layer and gone back to the
        // pencil's cursor.
        rig.move(QPointF(50, 50), Qt::NoButton);
        QVERIFY(!rig.canvas->import_item());
        QCOMPARE(rig.cursor(), Qt::CrossCursor);
        // The first recorded call has to be the pencil stroke, so the press is not spent on
        // placing or committing the lost layer.
        rig.drag(QPointF(10, 10), QPointF(20, 20));
        QCOMPARE(rig.scene->calls.first(), QStringLiteral("begin_pencil_stroke 10,10 #111827 3"));
        // Nothing is compared after these keys; they must simply get by without the layer.
        rig.key(Qt::Key_Escape);
        rig.key(Qt::Key_Return);
    }

    // ---- text ----

    void text_place_and_switch_editing() {
        Rig rig;
        rig.window->state.text_color = QColor("#ff0000");
        rig.window->state.font_size = 24;
        rig.set_tool(TOOL_TEXT);
        rig.press(QPointF(20, 20));
        rig.release(QPointF(20, 20));
        QCOMPARE(rig.scene->calls, QStringList({"place_text 20,20 #ff0000 24"}));
        EditableTextItem* first = rig.editing_text();
        QVERIFY(first);
        // A press on bare sheet while a text is being edited ends that editing and places the next
        // text in one go.
        rig.press(QPointF(300, 250));
        rig.release(QPointF(300, 250));
        QVERIFY(!first->is_editing());
        EditableTextItem* second = rig.editing_text();
        QVERIFY(second && second != first);
        QCOMPARE(second->pos(), QPointF(300, 250));
        QVERIFY(second->isSelected());
    }

    void text_without_record_places_nothing() {
        Rig rig(false);
        rig.set_tool(TOOL_TEXT);
        rig.press(QPointF(20, 20));
        QVERIFY(rig.scene->calls.isEmpty());
    }

    void text_select_and_move() {
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello"), QPointF(50, 50));
        auto* other = new EditableRectItem(QRectF(300, 200, 20, 20), QPen(Qt::black, 1), QBrush());
        rig.scene->addItem(other);
        other->setSelected(true);
        const QPointF body = t->mapToScene(t->boundingRect().center());
        rig.press(body);
        QCOMPARE(rig.scene->selectedItems(), QList<QGraphicsItem*>{t});
        // Moving by (30, -10) takes the text from (50, 50) to (80, 40). The scene sees no request
        // for this, neither a move nor a new text.
        rig.move(body + QPointF(30, -10));
        rig.release(body + QPointF(30, -10));
        QCOMPARE(t->pos(), QPointF(80, 40));
        QVERIFY(rig.scene->calls.isEmpty());
        // Hover cursors over the selected item: move on the body, resize on squares.
        rig.move(t->mapToScene(t->boundingRect().center()), Qt::NoButton);
        QCOMPARE(rig.cursor(), Qt::SizeAllCursor);
        // The corner square shows the horizontal arrow because dragging it changes the width
        // alone, as the br row of text_resize_data expects.
        rig.move(t->mapToScene(t->boundingRect().bottomRight()), Qt::NoButton);
        QCOMPARE(rig.cursor(), Qt::SizeHorCursor);
        const QRectF r = t->boundingRect();
        rig.move(t->mapToScene(QPointF(r.center().x(), r.bottom())), Qt::NoButton);
        QCOMPARE(rig.cursor(), Qt::SizeVerCursor);
        rig.move(QPointF(350, 10), Qt::NoButton);
        QCOMPARE(rig.cursor(), Qt::IBeamCursor);
    }

    void text_hover_unselected_is_ibeam() {
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello"), QPointF(50, 50));
        rig.move(t->mapToScene(t->boundingRect().center()), Qt::NoButton);
        QCOMPARE(rig.cursor(), Qt::IBeamCursor);
    }

    void text_resize_data() {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<double>("width");       // expected text width
        QTest::addColumn<double>("dx");          // expected move of x
        QTest::addColumn<double>("dheight");     // expected change of the frame height
        QTest::addColumn<double>("dy");          // expected move of y
        // The frame starts 160 wide, so 50 to the right gives 210, and the 30 downward has no
        // effect.
        QTest::newRow("br widens only") << "br" << QPointF(50, 30) << 210.0 << 0.0 << 0.0 << 0.0;
        // (-1: the text rewraps at the narrow width, so the height is not fixed)
        QTest::newRow("ml stops at MIN_W") << "ml" << QPointF(150, 0) << 40.0 << 120.0 << -1.0 << 0.0;
        // The right edge stays put when the left one is dragged: 40 to the left gives a width of
        // 200 and takes x down by 40. In the row before, 150 to the right would leave 10, so the
        // width stops at 40 and x moves by 160 - 40 = 120.
        QTest::newRow("ml widens leftward") << "ml" << QPointF(-40, 0) << 200.0 << -40.0 << 0.0 << 0.0;
        QTest::newRow("tm up grows and moves") << "tm" << QPointF(0, -20) << 160.0 << 0.0 << 20.0 << -20.0;
        QTest::newRow("bm down grows") << "bm" << QPointF(0, 25) << 160.0 << 0.0 << 25.0 << 0.0;
        // The frame cannot become shorter than its text, so dragging up by 200 leaves the height
        // as it was.
        QTest::newRow("bm up stops at document") << "bm" << QPointF(0, -200) << 160.0 << 0.0 << 0.0 << 0.0;
    }
    void text_resize() {
        QFETCH(QString, handle);
        QFETCH(QPointF, delta);
        QFETCH(double, width);
        QFETCH(double, dx);
        QFETCH(double, dheight);
        QFETCH(double, dy);
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello"), QPointF(100, 80));
        t->setSelected(true);
        const QRectF before = t->boundingRect();
        QPointF anchor;
        // Finds the square by its name, so the test does not repeat where the handles sit. The
        // names in the rows must match the keys returned here, or the anchor stays at (0, 0).
        for (const auto& [key, square] : t->handle_rects()) {
            if (key == handle) anchor = t->mapToScene(square.center());
        }
        rig.press(anchor);
        rig.move(anchor + delta);
        rig.release(anchor + delta);
        QCOMPARE(t->textWidth(), width);
        QCOMPARE(t->pos(), QPointF(100 + dx, 80 + dy));
        if (dheight >= 0) QCOMPARE(t->boundingRect().height(), before.height() + dheight);
        QVERIFY(rig.scene->calls.isEmpty());
    }

    void text_handle_outside_document_is_a_press_on_the_item() {
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello"), QPointF(100, 80));
        t->setSelected(true);
        // 4 units outside the bounding rectangle, on the "br" square.
        const QPointF outside = t->mapToScene(t->boundingRect().bottomRight() + QPointF(4, 4));
        // Confirms that the scene does not report the text at this point, so the canvas has to
        // check the handle squares of the selected item itself.
        QVERIFY(!rig.scene->items(outside).contains(t));
        rig.press(outside);
        rig.move(outside + QPointF(20, 0));
        rig.release(outside + QPointF(20, 0));
        QVERIFY(rig.scene->calls.isEmpty());  // no new text placed
        // The starting width of 160 plus the 20 dragged.
        QCOMPARE(t->textWidth(), 180.0);
    }

    void text_edge_band_moves_while_editing() {
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello world, a longer line of text that wraps"),
                                           QPointF(100, 80));
        t->start_editing();
        const QRectF r = t->boundingRect();
        // Needed for the second half: the centre has to lie deeper than the edge band from both
        // top and bottom, or it would count as a press on the edge.
        QVERIFY(r.height() > 2 * detail::EDGE);
        // 5 units inside the top edge, away from the squares: a move.
        const QPointF near_top = t->mapToScene(QPointF(r.left() + 40, r.top() + 5));
        // This band is how a text can be moved without leaving its editor, so the position changes
        // by (10, 10) while editing goes on.
        rig.press(near_top);
        rig.move(near_top + QPointF(10, 10));
        rig.release(near_top + QPointF(10, 10));
        QCOMPARE(t->pos(), QPointF(110, 90));
        QVERIFY(t->is_editing());
        // Deep inside: the editor gets the press; the item stays put.
        const QPointF inside = t->mapToScene(r.center());
        rig.press(inside);
        rig.move(inside + QPointF(10, 10));
        rig.release(inside + QPointF(10, 10));
        QCOMPARE(t->pos(), QPointF(110, 90));
    }

    void text_double_click_starts_editing() {
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello"), QPointF(100, 80));
        auto* other = new EditableRectItem(QRectF(300, 200, 20, 20), QPen(Qt::black, 1), QBrush());
        rig.scene->addItem(other);
        other->setSelected(true);
        const QPointF body = t->mapToScene(t->boundingRect().center());
        rig.double_click(body);
        QVERIFY(t->is_editing());
        QCOMPARE(rig.scene->selectedItems(), QList<QGraphicsItem*>{t});
        // Starting by double click selects the whole text, so typing would replace it.
        QCOMPARE(t->textCursor().selectedText(), QStringLiteral("Hello"));
        // With another tool the double click goes to the base view.
        EditableTextItem* u = rig.add_text(QStringLiteral("Other"), QPointF(100, 200));
        rig.set_tool(TOOL_SELECT);
        rig.double_click(u->mapToScene(u->boundingRect().center()));
        QVERIFY(!u->is_editing());
    }

    void tool_switch_clears_text_gestures() {
        Rig rig;
        rig.set_tool(TOOL_TEXT);
        EditableTextItem* t = rig.add_text(QStringLiteral("Hello"), QPointF(100, 80));
        const QPointF body = t->mapToScene(t->boundingRect().center());
        // Left without a release, so that a move of the text is under way. Switching away and back
        // has to drop it, or the move below would carry the text along.
        rig.press(body);
        rig.set_tool(TOOL_SELECT);
        rig.set_tool(TOOL_TEXT);
        rig.move(body + QPointF(50, 50), Qt::NoButton);
        QCOMPARE(t->pos(), QPointF(100, 80));
    }

    // ---- keys ----

    void key_table_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("requested");  // tool id asked for, or ""
        QTest::addColumn<QStringList>("calls");
        // Select is already the active tool when this row runs, and the request is expected all
        // the same.
        QTest::newRow("S") << int(Qt::Key_S) << 0 << TOOL_SELECT << QStringList();
        QTest::newRow("L") << int(Qt::Key_L) << 0 << TOOL_LINE << QStringList();
        QTest::newRow("A") << int(Qt::Key_A) << 0 << TOOL_ARROW << QStringList();
        QTest::newRow("R") << int(Qt::Key_R) << 0 << TOOL_RECT << QStringList();
        QTest::newRow("E") << int(Qt::Key_E) << 0 << TOOL_ELLIPSE << QStringList();
        QTest::newRow("P") << int(Qt::Key_P) << 0 << TOOL_PENCIL << QStringList();
        QTest::newRow("T") << int(Qt::Key_T) << 0 << TOOL_TEXT << QStringList();
        QTest::newRow("X") << int(Qt::Key_X) << 0 << TOOL_ERASER << QStringList();
        QTest::newRow("Shift+L is no switch") << int(Qt::Key_L) << int(Qt::ShiftModifier) << "" << QStringList();
        QTest::newRow("Ctrl+D duplicates") << int(Qt::Key_D) << int(Qt::ControlModifier) << ""
                                           << QStringList({"duplicate_selected"});
        QTest::newRow("Ctrl+Shift+D duplicates") << int(Qt::Key_D) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                 << "" << QStringList({"duplicate_selected"});
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "" << QStringList({"delete_selected 0"});
        // Alt is added to show that it makes no difference to Backspace. The 0 is the number of
        // selected items, so the scene is asked even when nothing is selected.
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::AltModifier) << ""
                                   << QStringList({"delete_selected 0"});
        // With no import there is nothing to cancel, so cancel_floating_import is not asked for
        // either.
        QTest::newRow("Escape without import") << int(Qt::Key_Escape) << 0 << "" << QStringList();
    }
    void key_table() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, requested);
        QFETCH(QStringList, calls);
        Rig rig;
        QSignalSpy spy(rig.canvas, &EditorCanvas::toolChangeRequested);
        rig.key(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(spy.size(), requested.isEmpty() ? 0 : 1);
        if (!requested.isEmpty()) QCOMPARE(spy.at(0).at(0).toString(), requested);
        QCOMPARE(rig.scene->calls, calls);
    }

    void nudge_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QPointF>("moved");
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << QPointF(-1, 0);
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << QPointF(1, 0);
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << QPointF(0, -1);
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << QPointF(0, 1);
        QTest::newRow("shift right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << QPointF(10, 0);
        QTest::newRow("ctrl left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << QPointF(-1, 0);
    }
    void nudge() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QPointF, moved);
        Rig rig;
        // Steps are counted in scene units: at zoom 4 a plain arrow moves an item by 1 unit, which
        // is 4 pixels in the view.
        rig.canvas->set_zoom_factor(4.0);
        auto* a = new EditableRectItem(QRectF(0, 0, 20, 20), QPen(Qt::black, 1), QBrush());
        EditableTextItem* t = rig.add_text(QStringLiteral("Hi"), QPointF(50, 50));
        auto* unselected = new EditableRectItem(QRectF(0, 0, 20, 20), QPen(Qt::black, 1), QBrush());
        rig.scene->addItem(a);
        rig.scene->addItem(unselected);
        a->setSelected(true);
        t->setSelected(true);
        rig.key(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(a->pos(), moved);
        QCOMPARE(t->pos(), QPointF(50, 50) + moved);
        QCOMPARE(unselected->pos(), QPointF(0, 0));
    }

    void arrows_with_nothing_selected_do_not_scroll() {
        Rig rig(true, QRectF(0, 0, 4000, 4000));
        QScrollBar* bar = rig.canvas->verticalScrollBar();
        // The tall sheet leaves the view room to scroll, so an unchanged bar shows that the key
        // was kept from the base view, which would scroll on it.
        bar->setValue(bar->minimum() + 500);
        const int before = bar->value();
        rig.key(Qt::Key_Down);
        QCOMPARE(bar->value(), before);
    }

    void keys_while_editing_text() {
        Rig rig;
        // Typed keys reach the text through the scene's focus, which needs an active window and a
        // focused canvas. The checks on isActive and focusItem below confirm this before any
        // typing.
        QApplication::setActiveWindow(rig.window.get());
        rig.canvas->setFocus();
        rig.set_tool(TOOL_TEXT);
        rig.press(QPointF(20, 20));
        rig.release(QPointF(20, 20));
        EditableTextItem* t = rig.editing_text();
        QVERIFY(t);
        QVERIFY(rig.scene->isActive());
        QCOMPARE(rig.scene->focusItem(), t);
        QSignalSpy spy(rig.canvas, &EditorCanvas::toolChangeRequested);
        rig.scene->calls.clear();
        // L, A, R and S are tool letters, and none may switch tools while a text is being edited.
        // The word also has to replace the placeholder, since the whole text is compared.
        QTest::keyClicks(rig.canvas, QStringLiteral("lars"));
        QCOMPARE(spy.size(), 0);
        QCOMPARE(t->toPlainText(), QStringLiteral("lars"));
        rig.key(Qt::Key_Backspace);
        QCOMPARE(t->toPlainText(), QStringLiteral("lar"));
        // Left moves the caret here and must not nudge the item, although the item is selected.
        rig.key(Qt::Key_Left);
        QCOMPARE(t->pos(), QPointF(20, 20));
        // Ctrl+D still goes to the scene during editing, and it leaves the text as it was.
        rig.key(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(rig.scene->calls, QStringList({"duplicate_selected"}));
        QCOMPARE(t->toPlainText(), QStringLiteral("lar"));
    }

    void keys_without_scene() {
        EditorCanvas bare;
        QSignalSpy spy(&bare, &EditorCanvas::toolChangeRequested);
        // Asking for a tool needs no scene, so L still sends its signal. The two keys after it
        // have no scene to act on and must cope with that.
        QTest::keyClick(&bare, Qt::Key_L);
        QTest::keyClick(&bare, Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(&bare, Qt::Key_Delete);
        QCOMPARE(spy.size(), 1);
    }

    // ---- context menu ----

    void context_menu_targets_data() {
        QTest::addColumn<int>("preselected");   // how many of the three items are selected first
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("choice");    // entry picked, "" to dismiss
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<int>>("selected");  // indexes (0 bottom .. 2 top) selected after
        QTest::newRow("bare sheet, nothing selected: no menu")
            << 0 << QPointF(350, 250) << "" << false << QStringList() << QList<int>();
        QTest::newRow("outside the sheet: no menu")
            << 0 << QPointF(-100, -100) << "" << false << QStringList() << QList<int>();
        QTest::newRow("three overlapping: topmost only")
            << 0 << QPointF(50, 50) << "Bring to Front" << true << QStringList({"bring_to_front"}) << QList<int>{2};
        // With no item under the pointer the old selection is kept. The choice of Delete would
        // show up in calls if the menu ran after all.
        QTest::newRow("selection but nothing under the pointer: no menu")
            << 2 << QPointF(350, 250) << "Delete" << false << QStringList() << QList<int>{0, 1};
        QTest::newRow("another selected: the one under the pointer alone")
            << 1 << QPointF(50, 50) << "Send to Back" << true << QStringList({"send_to_back"}) << QList<int>{2};
        // The squares run from 10 to 90, 15 to 95 and 20 to 100, so (98, 98) hits the top one
        // alone. The lower two were selected, and the right click replaces that selection first,
        // so the delete counts 1 item.
        QTest::newRow("delete acts on the pointed item, not the selection")
            << 2 << QPointF(98, 98) << "Delete" << true << QStringList({"delete_selected 1"}) << QList<int>{2};
        // The selection moves to the pointed item before a choice is made, so dismissing the menu
        // leaves it there.
        QTest::newRow("dismissed") << 0 << QPointF(50, 50) << "" << true << QStringList() << QList<int>{2};
    }
    void context_menu_targets() {
        QFETCH(int, preselected);
        QFETCH(QPointF, at);
        QFETCH(QString, choice);
        QFETCH(bool, shown);
        QFETCH(QStringList, calls);
        QFETCH(QList<int>, selected);
        Rig rig;
        QList<QGraphicsItem*> items;
        for (int i = 0; i < 3; ++i) {
            auto* r = new EditableRectItem(QRectF(10 + i * 5, 10 + i * 5, 80, 80), QPen(Qt::black, 1), QBrush(Qt::white));
            r->setZValue(100 + i);
            rig.scene->addItem(r);
            items << r;
        }
        for (int i = 0; i < preselected; ++i) items[i]->setSelected(true);
        bool ran = false;
        QStringList entries;
        // Takes the place of a menu that would wait for the user: it notes the entries and returns
        // the one to pick, or null for a dismissed menu. It refers to locals of this test, so it
        // must not be run after they are gone.
        rig.canvas->set_menu_runner([&](QMenu& menu, const QPoint&) -> QAction* {
            ran = true;
            QAction* picked = nullptr;
            for (QAction* a : menu.actions()) {
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!choice.isEmpty() && a->text() == choice) picked = a;
            }
            return picked;
        });
        const QPoint local = rig.vp(at);
        QContextMenuEvent ev(QContextMenuEvent::Mouse, local, rig.canvas->viewport()->mapToGlobal(local));
        QCoreApplication::sendEvent(rig.canvas->viewport(), &ev);
        QCOMPARE(ran, shown);
        if (shown) {
            QCOMPARE(entries, QStringList({"Bring to Front", "Send to Back", "-", "Delete"}));
            QVERIFY(ev.isAccepted());
        }
        QCOMPARE(rig.scene->calls, calls);
        // Collected from bottom to top, so the indexes are in rising order and compare directly
        // with the expected list.
        QList<int> now;
        for (int i = 0; i < 3; ++i) {
            if (items[i]->isSelected()) now << i;
        }
        QCOMPARE(now, selected);
    }
};

MOREL_TEST_MAIN(TestCanvas)
#include "test_canvas.moc"
