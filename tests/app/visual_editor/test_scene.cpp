/*
 * Runs the editor scene through its operations and checks what each one leaves: the items with
 * their stacking values, the flattened picture, the undo history and the order of signals. Small
 * helpers turn those into values that can be compared, so that a state can be recorded, changed,
 * undone and compared again. A bare EditorScene serves where the scene alone matters; the rig puts
 * a canvas and a window around it where mouse input or tool changes matter. The undo stack is the
 * state that ties the tests together: ordinary additions push onto it, whereas flattening
 * operations empty it first.
 */
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/scene.h"
#include "app/visual_editor/scene_commands.h"
#include "app/visual_editor/tools.h"
#include "fake_scene.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTextCursor>

using namespace visual_editor;
using vetest::solid;

namespace {

// What a step leaves: each content item's kind, stacking value and position,
// topmost first, and the flattened picture.
struct Snapshot {
    // Held as text and not as pointers, so that a failed comparison prints the item that differs.
    // The picture is kept apart, as it can catch a change in colour or size that the text does not
    // show.
    QStringList items;
    QImage picture;
    bool operator==(const Snapshot& o) const { return items == o.items && picture == o.picture; }
};

Snapshot snapshot(EditorScene& scene) {
    Snapshot s;
    // The sheet, its border and the scene's other fixed items are no content, so they are skipped;
    // the lists then hold just what an undo step has to restore.
    const QList<QGraphicsItem*> fixed = scene.fixed_items();
    for (QGraphicsItem* item : scene.items(Qt::DescendingOrder)) {
        if (fixed.contains(item)) continue;
        s.items << QStringLiteral("%1@%2 %3,%4")
                       .arg(item->type() - QGraphicsItem::UserType)
                       .arg(item->zValue())
                       .arg(item->pos().x())
                       .arg(item->pos().y());
    }
    s.picture = scene.render_to_image();
    return s;
}

QStringList history(const QUndoStack* stack) {
    QStringList out;
    // The oldest command comes first. The count includes commands that are undone but can still be
    // redone, so this lists the whole stack and not just the part in effect.
    for (int i = 0; i < stack->count(); ++i) out << stack->text(i);
    return out;
}

QStringList variants_to_text(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy) {
        const QVariant v = args.at(0);
        // The band signal carries a null variant when there is no band and a rectangle otherwise.
        // A band at the origin measuring 50 by 50 becomes "0,0 50x50".
        if (v.isNull()) {
            out << QStringLiteral("null");
        } else {
            const QRectF r = v.toRectF();
            out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
    }
    return out;
}

// The canvas on the real scene, inside a window with tool settings.
struct EditorRig {
    EditorRig() {
        window = std::make_unique<vetest::FakeWindow>();
        // The scene and the canvas are created with the window as parent, so the window's
        // unique_ptr is the one owner and the two raw pointers must not be deleted.
        scene = new EditorScene(window.get());
        canvas = new EditorCanvas(window.get());
        canvas->setScene(scene);
        canvas->setGeometry(0, 0, 800, 600);
        window->resize(800, 600);
        // The size is fixed and the window shown before any input is sent, so that scene points
        // map to viewport positions in a laid-out view.
        window->show();
    }
    // Takes scene coordinates and converts them, so tests need not know the zoom or scroll
    // position. The last argument is the set of buttons down after the event, as Qt defines it: a
    // press includes its own button, a release does not. The event goes to the viewport, where a
    // graphics view receives its mouse input, and is handled before the call returns.
    void mouse(QEvent::Type type, const QPointF& p, Qt::MouseButton b, Qt::MouseButtons held) {
        const QPointF local = canvas->mapFromScene(p);
        QMouseEvent ev(type, local, canvas->viewport()->mapToGlobal(local), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas->viewport(), &ev);
    }
    void move(const QPointF& p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void click(const QPointF& p) {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    std::unique_ptr<vetest::FakeWindow> window;
    EditorScene* scene = nullptr;
    EditorCanvas* canvas = nullptr;
};

}  // namespace

class TestScene : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void new_scene() {
        EditorScene scene;
        QCOMPARE(scene.canvas_rect(), QRectF(0, 0, 1600, 1000));
        // The scene reaches 200 beyond the sheet on each side: 1600 + 400 gives 2000 and 1000 +
        // 400 gives 1400.
        QCOMPARE(scene.sceneRect(), QRectF(-200, -200, 2000, 1400));
        QCOMPARE(scene.items().size(), 2);
        QCOMPARE(scene.background_item()->zValue(), -1000.0);
        QCOMPARE(scene.border_item()->zValue(), 9000.0);
        // With no flags set the border can be neither selected nor moved, although it lies above
        // the content.
        QCOMPARE(int(scene.border_item()->flags()), 0);
        QVERIFY(!scene.has_content());
        QVERIFY(!scene.selection_rect());
        QCOMPARE(scene.undo_stack->count(), 0);
    }

    void tool_state_defaults() {
        ToolState a;
        ToolState b;
        QCOMPARE(a.active_tool, TOOL_SELECT);
        QCOMPARE(a.stroke_width, 3);
        QCOMPARE(a.font_size, 18);
        QCOMPARE(a.outline_color, QColor("#111827"));
        QCOMPARE(a.fill_color, QColor("#ffffff"));
        QCOMPARE(a.text_color, QColor("#111827"));
        QVERIFY(!a.fill_enabled);
        // Altering one state must leave another at its defaults, which would fail if the two
        // shared a colour.
        a.outline_color.setRed(255);
        QCOMPARE(b.outline_color, QColor("#111827"));
    }

    void set_canvas_size_keeps_content() {
        EditorScene scene;
        // The line lies beyond the 800 by 600 sheet set further down. Shrinking the canvas neither
        // removes it nor touches the history.
        scene.commit_line(QPointF(1000, 700), QPointF(1100, 720), Qt::black, 3);
        QSignalSpy band(&scene, &EditorScene::selectionChangedRect);
        QSignalSpy changed(&scene, &EditorScene::sceneChangedForExport);
        scene.set_canvas_size(800, 600);
        QCOMPARE(scene.sceneRect(), QRectF(-200, -200, 1200, 1000));
        QVERIFY(scene.has_content());
        QCOMPARE(scene.undo_stack->count(), 1);
        QCOMPARE(variants_to_text(band), QStringList({"null"}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(scene.background_item()->rect(), QRectF(0, 0, 800, 600));
    }

    void load_signal_order() {
        EditorScene scene;
        scene.commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);
        scene.commit_line(QPointF(0, 10), QPointF(50, 60), Qt::black, 3);
        QStringList order;
        connect(&scene, &EditorScene::selectionChangedRect, &scene,
                [&](const QVariant& v) { order << (v.isNull() ? "band null" : "band"); });
        connect(&scene, &EditorScene::sceneChangedForExport, &scene, [&] { order << "changed"; });
        connect(&scene, &EditorScene::imageLoaded, &scene,
                [&](int w, int h) { order << QStringLiteral("loaded %1x%2").arg(w).arg(h); });
        scene.load_base_pixmap(solid(640, 480, Qt::red));
        // The first pair comes from clearing the old content and the second from resizing the
        // canvas, each of which emits the same two signals when called alone. The load then
        // reports the size and ends with one more change signal, so a listener to imageLoaded
        // already sees the new canvas size.
        QCOMPARE(order, QStringList({"band null", "changed", "band null", "changed", "loaded 640x480", "changed"}));
        QCOMPARE(scene.undo_stack->count(), 0);
        QCOMPARE(scene.canvas_rect(), QRectF(0, 0, 640, 480));
        QList<QGraphicsItem*> content;
        for (QGraphicsItem* i : scene.items()) {
            if (!scene.fixed_items().contains(i)) content << i;
        }
        QCOMPARE(content.size(), 1);
        QCOMPARE(content[0]->zValue(), 0.0);
        // The loaded picture can be picked, for instance to delete it, but cannot be dragged away
        // from the sheet.
        QVERIFY(content[0]->flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(!(content[0]->flags() & QGraphicsItem::ItemIsMovable));

        EditorScene empty;
        QSignalSpy loaded(&empty, &EditorScene::imageLoaded);
        // A null pixmap is not refused: the load reports a size of 1 by 1 and the scene counts as
        // having content.
        empty.load_base_pixmap(QPixmap());
        QCOMPARE(loaded.at(0), QList<QVariant>({1, 1}));
        QVERIFY(empty.has_content());
    }

    void clear_on_blank_scene() {
        EditorScene scene;
        QSignalSpy band(&scene, &EditorScene::selectionChangedRect);
        QSignalSpy changed(&scene, &EditorScene::sceneChangedForExport);
        scene.start_floating_import(solid(10, 10, Qt::red));
        // An import that still floats is no content yet. Clearing has to remove it all the same,
        // and has to send its signals even though the scene counted as empty.
        QVERIFY(!scene.has_content());
        scene.clear_content_items();
        QVERIFY(!scene.import_item());
        QCOMPARE(variants_to_text(band), QStringList({"null"}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(scene.items().size(), 2);
    }

    // ---- undo round trips ----

    void undo_round_trips_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("texts");  // commands the step pushes
        QTest::newRow("line") << "line" << QStringList({"Add Line"});
        QTest::newRow("arrow") << "arrow" << QStringList({"Add Arrow"});
        QTest::newRow("rectangle") << "rect" << QStringList({"Add Rectangle"});
        QTest::newRow("ellipse") << "ellipse" << QStringList({"Add Ellipse"});
        QTest::newRow("text") << "text" << QStringList({"Add Text"});
        QTest::newRow("duplicates") << "duplicate" << QStringList({"Duplicate", "Duplicate"});
        QTest::newRow("pencil") << "pencil" << QStringList({"Pencil Stroke"});
        QTest::newRow("committed import") << "import" << QStringList({"Import Image"});
        QTest::newRow("delete") << "delete" << QStringList({"Delete"});
        QTest::newRow("crop") << "crop" << QStringList({"Crop"});
        // An eraser stroke is recorded with the same command as a crop, hence the text "Crop" in
        // this row.
        QTest::newRow("eraser") << "eraser" << QStringList({"Crop"});
    }
    void undo_round_trips() {
        QFETCH(QString, op);
        QFETCH(QStringList, texts);
        EditorScene scene;
        scene.load_base_pixmap(solid(200, 150, QColor("#336699")));
        // Crop and eraser empty the history before they push their own step, so they start from
        // the bare photo. Marks added beforehand would lose their commands, and an undo of one
        // step could not be matched against them.
        const bool flattening = op == "crop" || op == "eraser";
        if (!flattening) {
            scene.commit_rect(QPointF(10, 10), QPointF(60, 40), Qt::red, 3, QColor(Qt::yellow));
            scene.place_text(QPointF(100, 20), Qt::blue, 12)->stop_editing();
        }
        // Duplicate and delete work on whatever is selected, so a selection left over from the
        // set-up would change what those rows act on.
        scene.clearSelection();
        const int base_count = scene.undo_stack->count();
        const Snapshot before = snapshot(scene);

        if (op == "line") scene.commit_line(QPointF(5, 5), QPointF(150, 100), Qt::green, 4);
        if (op == "arrow") scene.commit_arrow(QPointF(5, 100), QPointF(150, 10), Qt::green, 4);
        // The end point lies above and to the left of the start, so this row also covers a
        // rectangle dragged backwards. The missing colour means no fill.
        if (op == "rect") scene.commit_rect(QPointF(120, 90), QPointF(80, 60), Qt::black, 2, std::nullopt);
        if (op == "ellipse") scene.commit_ellipse(QPointF(20, 60), QPointF(90, 140), Qt::black, 2, QColor(Qt::red));
        if (op == "text") scene.place_text(QPointF(30, 100), Qt::black, 14);
        if (op == "duplicate") {
            // Two items are selected and two commands are expected, because duplicating pushes one
            // command for each copy. Deleting two items further down pushes a single command for
            // both.
            for (QGraphicsItem* i : scene.items()) {
                if (qgraphicsitem_cast<EditableRectItem*>(i) || qgraphicsitem_cast<EditableTextItem*>(i)) {
                    i->setSelected(true);
                }
            }
            scene.duplicate_selected();
        }
        if (op == "pencil") {
            scene.begin_pencil_stroke(QPointF(10, 120), Qt::black, 3);
            scene.extend_pencil_stroke(QPointF(40, 110));
            scene.extend_pencil_stroke(QPointF(70, 130));
            scene.extend_pencil_stroke(QPointF(100, 115));
            QVERIFY(scene.commit_pencil_stroke());
        }
        if (op == "import") {
            scene.start_floating_import(solid(30, 20, Qt::magenta));
            // An import has to be placed before it can be committed; while it still follows the
            // pointer, a commit does nothing.
            scene.place_floating_import(QPointF(150, 100));
            scene.commit_pending_import();
        }
        if (op == "delete") {
            for (QGraphicsItem* i : scene.items()) {
                if (qgraphicsitem_cast<EditableRectItem*>(i) || qgraphicsitem_cast<EditablePixmapItem*>(i)) {
                    i->setSelected(true);
                }
            }
            scene.delete_selected();
        }
        if (op == "crop") {
            scene.set_selection_rect(QRectF(10, 20, 100, 80));
            QVERIFY(scene.crop_to_selection());
        }
        if (op == "eraser") {
            // However many dabs a stroke has, one command is pushed, and that happens at the
            // commit.
            scene.begin_eraser_stroke(QPointF(50, 50), 9);
            scene.extend_eraser_stroke(QPointF(60, 55));
            scene.commit_eraser_stroke();
        }
        scene.clearSelection();
        // The ordinary rows start with two commands, the rectangle and the text. After
        // duplicating, the stack holds 4, so 2 were pushed and mid(2) gives their names. The
        // flattening rows leave 1 in all, and that one is theirs.
        const int pushed = scene.undo_stack->count() - (flattening ? 0 : base_count);
        QCOMPARE(history(scene.undo_stack).mid(scene.undo_stack->count() - pushed), texts);
        const Snapshot after = snapshot(scene);
        // Without a visible change the round trip below would pass for an operation that did
        // nothing.
        QVERIFY(!(after == before));

        for (int i = 0; i < pushed; ++i) scene.undo_stack->undo();
        scene.clearSelection();
        // The item lists are compared first because their mismatch prints readable text; unequal
        // pictures can only be reported as unequal.
        QCOMPARE(snapshot(scene).items, before.items);
        QVERIFY(snapshot(scene).picture == before.picture);
        for (int i = 0; i < pushed; ++i) scene.undo_stack->redo();
        scene.clearSelection();
        QCOMPARE(snapshot(scene).items, after.items);
        QVERIFY(snapshot(scene).picture == after.picture);
        // The second undo works on items that a redo has put back, so a redo that adds a different
        // item or loses track of the old one shows up here.
        for (int i = 0; i < pushed; ++i) scene.undo_stack->undo();
        scene.clearSelection();
        QVERIFY(snapshot(scene) == before);
    }

    void operations_that_empty_history_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("left");  // commands left afterwards
        QTest::newRow("load") << "load" << 0;
        QTest::newRow("clear") << "clear" << 0;
        QTest::newRow("rotate left") << "rotl" << 0;
        QTest::newRow("rotate right") << "rotr" << 0;
        QTest::newRow("flip") << "flip" << 0;
        QTest::newRow("eraser start") << "erase" << 0;
        // Crop empties the two earlier commands and then pushes its own, leaving 1. A resize
        // leaves both in place because the items they refer to are untouched.
        QTest::newRow("crop pushes only itself") << "crop" << 1;
        QTest::newRow("resize keeps") << "resize" << 2;
    }
    void operations_that_empty_history() {
        QFETCH(QString, op);
        QFETCH(int, left);
        EditorScene scene;
        scene.commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);
        scene.commit_line(QPointF(0, 10), QPointF(50, 60), Qt::black, 3);
        if (op == "load") scene.load_base_pixmap(solid(20, 20, Qt::red));
        if (op == "clear") scene.clear_content_items();
        if (op == "rotl") QVERIFY(scene.rotate_left());
        if (op == "rotr") QVERIFY(scene.rotate_right());
        if (op == "flip") QVERIFY(scene.flip());
        // The history is already gone when the stroke begins, before any commit. Code that starts
        // a stroke must therefore reckon with losing the undo steps even if the stroke goes no
        // further.
        if (op == "erase") scene.begin_eraser_stroke(QPointF(5, 5), 4);
        if (op == "crop") {
            scene.set_selection_rect(QRectF(0, 0, 100, 100));
            QVERIFY(scene.crop_to_selection());
        }
        if (op == "resize") scene.set_canvas_size(300, 300);
        QCOMPARE(scene.undo_stack->count(), left);
    }

    void changes_that_push_nothing() {
        EditorScene scene;
        scene.commit_rect(QPointF(0, 0), QPointF(50, 50), Qt::black, 3, std::nullopt);
        for (QGraphicsItem* i : scene.items()) {
            if (!scene.fixed_items().contains(i)) i->setSelected(true);
        }
        scene.bring_to_front();
        scene.send_to_back();
        scene.add_pasted_pixmap(solid(10, 10, Qt::red));
        scene.start_floating_import(solid(10, 10, Qt::red));
        scene.place_floating_import(QPointF(50, 50));
        scene.cancel_floating_import();
        scene.set_selection_rect(QRectF(0, 0, 30, 30));
        scene.clear_selection_rect();
        scene.show_line_preview(QPointF(0, 0), QPointF(9, 9), Qt::black, 3);
        scene.clear_preview_item();
        // The one command is the rectangle from the first step. Restacking, pasting, a cancelled
        // import, the band and previews cannot be undone through the stack.
        QCOMPARE(scene.undo_stack->count(), 1);
    }

    // ---- thresholds, counters ----

    void commit_thresholds_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<bool>("added");
        // Every shape starts at (10, 10). A line or arrow is measured by its length, so an end at
        // x = 12 gives exactly 2 and passes while 11.9 gives 1.9 and fails. A rectangle or ellipse
        // needs 2 on both sides, so 50 by 1.5 is refused despite its width.
        QTest::newRow("line exactly 2") << "line" << QPointF(12, 10) << true;
        QTest::newRow("line 1.9") << "line" << QPointF(11.9, 10) << false;
        QTest::newRow("line zero") << "line" << QPointF(10, 10) << false;
        QTest::newRow("arrow 1.9") << "arrow" << QPointF(10, 11.9) << false;
        QTest::newRow("arrow 2") << "arrow" << QPointF(10, 12) << true;
        QTest::newRow("rect 2x2") << "rect" << QPointF(12, 12) << true;
        QTest::newRow("rect 50x1.5") << "rect" << QPointF(60, 11.5) << false;
        QTest::newRow("rect reversed 2x2") << "rect" << QPointF(8, 8) << true;
        QTest::newRow("ellipse 1.5x50") << "ellipse" << QPointF(11.5, 60) << false;
        QTest::newRow("ellipse 2x2") << "ellipse" << QPointF(12, 12) << true;
    }
    void commit_thresholds() {
        QFETCH(QString, shape);
        QFETCH(QPointF, end);
        QFETCH(bool, added);
        EditorScene scene;
        QSignalSpy changed(&scene, &EditorScene::sceneChangedForExport);
        const QPointF start(10, 10);
        bool result = false;
        if (shape == "line") {
            // A preview is put up first, as during a drag, because the commit has to take it down
            // whether it adds the shape or refuses it.
            scene.show_line_preview(start, end, Qt::black, 3);
            result = scene.commit_line(start, end, Qt::black, 3);
        } else if (shape == "arrow") {
            scene.show_arrow_preview(start, end, Qt::black, 3);
            result = scene.commit_arrow(start, end, Qt::black, 3);
        } else if (shape == "rect") {
            scene.show_rect_preview(start, end, Qt::black, 3, std::nullopt);
            result = scene.commit_rect(start, end, Qt::black, 3, std::nullopt);
        } else {
            scene.show_ellipse_preview(start, end, Qt::black, 3, std::nullopt);
            result = scene.commit_ellipse(start, end, Qt::black, 3, std::nullopt);
        }
        QCOMPARE(result, added);
        QVERIFY(!scene.preview_item());
        QCOMPARE(scene.undo_stack->count(), added ? 1 : 0);
        // A refused shape sends no change signal, so listeners are not told of a change that did
        // not happen.
        QCOMPARE(changed.size(), added ? 1 : 0);
        QCOMPARE(scene.has_content(), added);
    }

    void previews() {
        EditorScene scene;
        scene.show_rect_preview(QPointF(0, 0), QPointF(10, 10), Qt::black, 3, QColor(Qt::red));
        scene.show_rect_preview(QPointF(0, 0), QPointF(20, 10), Qt::black, 3, QColor(Qt::red));
        scene.show_arrow_preview(QPointF(0, 0), QPointF(30, 10), Qt::black, 6);
        // The three items are the sheet, the border and one preview: each new preview replaces the
        // one before it, even when the shape is of another kind.
        QCOMPARE(scene.items().size(), 3);
        auto* arrow = qgraphicsitem_cast<EditableArrowItem*>(scene.preview_item());
        QVERIFY(arrow);
        QCOMPARE(arrow->opacity(), 0.6);
        // A preview has no flags, so it cannot be selected or dragged while the user is still
        // drawing.
        QCOMPARE(int(arrow->flags()), 0);
        QCOMPARE(arrow->zValue(), 0.0);
        // Head 18 for width 6: the head stroke's end lies 18 from the tip.
        const QPainterPath::Element tip = arrow->path().elementAt(arrow->path().elementCount() - 2);
        const QPainterPath::Element head = arrow->path().elementAt(arrow->path().elementCount() - 1);
        QVERIFY(qFuzzyCompare(QLineF(tip.x, tip.y, head.x, head.y).length(), 18.0));
        QVERIFY(!scene.has_content());
    }

    void counters() {
        EditorScene scene;
        scene.commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);
        scene.commit_rect(QPointF(0, 0), QPointF(50, 50), Qt::black, 3, std::nullopt);
        EditableTextItem* t = scene.place_text(QPointF(0, 0), Qt::black);
        QCOMPARE(t->zValue(), 200.0);
        QCOMPARE(t->font().pointSize(), 18);
        QCOMPARE(t->font().family(), QStringLiteral("Arial"));
        QCOMPARE(history(scene.undo_stack), QStringList({"Add Line", "Add Rectangle", "Add Text"}));
        QList<QGraphicsItem*> shapes;
        for (QGraphicsItem* i : scene.items(Qt::AscendingOrder)) {
            // The line took stacking value 100 and the rectangle 101. In ascending order shapes[0]
            // is therefore the line, and the pointer stays usable through the undo and redo below
            // because the undone command keeps its item.
            if (i->zValue() == 100 || i->zValue() == 101) shapes << i;
        }
        QCOMPARE(shapes.size(), 2);
        for (int i = 0; i < 3; ++i) scene.undo_stack->undo();
        // Undoing does not hand stacking values back. With all three additions undone the next
        // shape still gets 102 and the next text 201, so redone items cannot collide with later
        // ones.
        QCOMPARE(scene.next_shape_z(), 102);
        QCOMPARE(scene.next_text_z(), 201);
        for (int i = 0; i < 3; ++i) scene.undo_stack->redo();
        QCOMPARE(shapes[0]->zValue(), 100.0);
        // Bring to front raises before use: 103, counter at 103, next shape 103.
        scene.clearSelection();
        shapes[0]->setSelected(true);
        scene.bring_to_front();
        QCOMPARE(shapes[0]->zValue(), 103.0);
        QCOMPARE(scene.next_shape_z(), 103);
        // The new line takes 103 as well and so shares its value with the raised one; only then
        // does the counter move on to 104.
        scene.commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);
        QCOMPARE(scene.next_shape_z(), 104);
        // Send to back resets to the layer's first value; counters stay.
        t->setSelected(true);
        scene.send_to_back();
        QCOMPARE(shapes[0]->zValue(), 100.0);
        QCOMPARE(t->zValue(), 200.0);
        QCOMPARE(scene.next_shape_z(), 104);
        // Independent layers: the 101st shape after a clear gets 200.
        scene.clear_content_items();
        for (int i = 0; i < 100; ++i) scene.commit_line(QPointF(0, 0), QPointF(5, 5), Qt::black, 1);
        scene.commit_line(QPointF(0, 0), QPointF(5, 5), Qt::black, 1);
        // Counting from 100, the 101st shape takes 200 and the counter stands at 201. Shapes may
        // thus reach the values where texts begin, and the text counter does not move because of
        // it.
        QCOMPARE(scene.next_shape_z(), 201);
        QCOMPARE(scene.next_text_z(), 200);
    }

    // ---- band and import ----

    void band_signals_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QStringList>("emitted");
        // Setting a band first drops the old one, which accounts for the leading null even when
        // there was none. The new rectangle is then normalised and clipped to the canvas: a 100 by
        // 100 square from (-50, -50) keeps just its 50 by 50 part inside.
        QTest::newRow("clipped") << QRectF(-50, -50, 100, 100) << QStringList({"null", "0,0 50x50"});
        QTest::newRow("negative size") << QRectF(50, 50, -50, -50) << QStringList({"null", "0,0 50x50"});
        QTest::newRow("outside") << QRectF(2000, 2000, 10, 10) << QStringList({"null", "null"});
        // A band needs at least 2 on both sides, so a height of 1.5 leaves none and the second
        // signal is null again.
        QTest::newRow("too thin") << QRectF(10, 10, 100, 1.5) << QStringList({"null", "null"});
        QTest::newRow("exactly 2") << QRectF(10, 10, 2, 2) << QStringList({"null", "10,10 2x2"});
    }
    void band_signals() {
        QFETCH(QRectF, rect);
        QFETCH(QStringList, emitted);
        EditorScene scene;
        QSignalSpy spy(&scene, &EditorScene::selectionChangedRect);
        scene.set_selection_rect(rect);
        QCOMPARE(variants_to_text(spy), emitted);
        QCOMPARE(scene.selection_rect().has_value(), emitted.last() != "null");
        const QList<QGraphicsItem*> all = scene.items();
        const int bands = int(std::count_if(all.begin(), all.end(),
                                            [](QGraphicsItem* i) { return i->type() == SelectionRectType; }));
        // The item in the scene has to agree with the signal: one band item when a rectangle was
        // reported and none after a null.
        QCOMPARE(bands, emitted.last() != "null" ? 1 : 0);
        spy.clear();
        scene.set_selection_rect(std::nullopt);
        QCOMPARE(variants_to_text(spy), QStringList({"null"}));
    }

    void import_centring_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPointF>("pos");
        QTest::newRow("400x300") << QSize(400, 300) << QPointF(600, 350);
        // The position is half the leftover space, here (1600 - 401) / 2 = 599.5, and is not
        // rounded to whole pixels. A picture larger than the canvas gets a negative position:
        // (1600 - 3000) / 2 = -700.
        QTest::newRow("odd 401x301") << QSize(401, 301) << QPointF(599.5, 349.5);
        QTest::newRow("larger than canvas") << QSize(3000, 2000) << QPointF(-700, -500);
    }
    void import_centring() {
        QFETCH(QSize, size);
        QFETCH(QPointF, pos);
        EditorScene scene;
        ImportedImageItem* item = scene.start_floating_import(solid(size.width(), size.height(), Qt::red));
        QCOMPARE(item->pos(), pos);
        QCOMPARE(item->display_size(), QSizeF(size));
    }

    void import_states() {
        EditorScene scene;
        QPointer<ImportedImageItem> first = scene.start_floating_import(solid(40, 20, Qt::red));
        ImportedImageItem* second = scene.start_floating_import(solid(40, 20, Qt::blue));
        QVERIFY(!first);  // replaced and freed
        QSignalSpy changed(&scene, &EditorScene::sceneChangedForExport);
        scene.commit_pending_import();
        // The import has not been placed yet, so the commit has no effect: it stays floating and
        // no change is announced.
        QVERIFY(second->is_floating());
        QCOMPARE(changed.size(), 0);
        scene.place_floating_import(QPointF(100, 100));
        // Placing centres the picture on the point: half of 40 by 20 is taken off (100, 100),
        // which gives (80, 90).
        QCOMPARE(second->pos(), QPointF(80, 90));
        scene.commit_pending_import();
        QVERIFY(!scene.import_item());
        QCOMPARE(history(scene.undo_stack), QStringList({"Import Image"}));
        QCOMPARE(changed.size(), 1);
        scene.undo_stack->undo();
        // The undone item is out of the scene but still alive in its command, which is why the
        // same pointer can be used before and after the redo.
        QVERIFY(!second->scene());
        scene.undo_stack->redo();
        QCOMPARE(second->scene(), &scene);
        QCOMPARE(second->pos(), QPointF(80, 90));
    }

    void pasted_pixmap_grows_canvas() {
        EditorScene scene;
        scene.set_selection_rect(QRectF(0, 0, 50, 50));
        EditablePixmapItem* a = scene.add_pasted_pixmap(solid(300, 200, Qt::red));
        // Without a position the paste lands at (20, 20). A 300 by 200 picture fits there, so the
        // canvas keeps its size and the band survives.
        QCOMPARE(a->pos(), QPointF(20, 20));
        QCOMPARE(scene.canvas_rect(), QRectF(0, 0, 1600, 1000));
        QVERIFY(scene.selection_rect());
        scene.add_pasted_pixmap(solid(300, 200, Qt::red), 1500, 950);
        // The canvas grows just far enough to hold the picture: 1500 + 300 = 1800 and 950 + 200 =
        // 1150. Growing resizes the canvas, and that drops the band.
        QCOMPARE(scene.canvas_rect(), QRectF(0, 0, 1800, 1150));
        QVERIFY(!scene.selection_rect());
        QCOMPARE(scene.undo_stack->count(), 0);
    }

    // ---- pencil, text ----

    void pencil_smoothing() {
        EditorScene scene;
        scene.begin_pencil_stroke(QPointF(0, 0), Qt::black, 3);
        scene.extend_pencil_stroke(QPointF(10, 0));
        scene.extend_pencil_stroke(QPointF(10, 10));
        auto* item = qgraphicsitem_cast<EditablePencilItem*>(scene.preview_item());
        QVERIFY(item);
        QCOMPARE(int(item->flags()), 0);
        // With three points the path still ends on the last point itself; midpoints come in with
        // the fourth.
        QCOMPARE(item->path().currentPosition(), QPointF(10, 10));
        scene.extend_pencil_stroke(QPointF(20, 10));
        // From the fourth point on the path ends halfway between the last two points, here (10,
        // 10) and (20, 10), so it trails behind the pointer.
        QCOMPARE(item->path().currentPosition(), QPointF(15, 10));
        scene.extend_pencil_stroke(QPointF(20, 20));
        const QPainterPath path = item->path();
        QCOMPARE(path.currentPosition(), QPointF(20, 15));
        // The last segment is a curve bent toward (20, 10), from (15, 10).
        const int n = path.elementCount();
        // A Qt path stores a curve as three elements, so the last curve begins at n - 3.
        QCOMPARE(path.elementAt(n - 3).type, QPainterPath::CurveToElement);
        QVERIFY(path.intersects(QRectF(18.5, 11, 0.8, 0.8)) || path.pointAtPercent(0.97).x() > 18.0);
        QVERIFY(scene.commit_pencil_stroke());
        // The commit keeps the very item that served as the preview and makes it movable, so the
        // pointer taken above is still good. A second commit finds no stroke and returns false.
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        QCOMPARE(item->zValue(), 0.0);
        QVERIFY(!scene.commit_pencil_stroke());
        scene.begin_pencil_stroke(QPointF(0, 0), Qt::black, 3);
        QVERIFY(!scene.commit_pencil_stroke());  // no move: too short
        scene.begin_pencil_stroke(QPointF(0, 0), Qt::black, 3);
        scene.extend_pencil_stroke(QPointF(1.5, 0));
        // A stroke has to reach a length of 2 to be kept, like a line: 1.5 is dropped and exactly
        // 2 is added. With the first stroke that makes two commands.
        QVERIFY(!scene.commit_pencil_stroke());
        scene.begin_pencil_stroke(QPointF(0, 0), Qt::black, 3);
        scene.extend_pencil_stroke(QPointF(2, 0));
        QVERIFY(scene.commit_pencil_stroke());
        QCOMPARE(scene.undo_stack->count(), 2);
    }

    // ---- duplicate ----

    void duplicate_rules() {
        EditorScene scene;
        scene.load_base_pixmap(solid(300, 200, Qt::gray));
        scene.commit_rect(QPointF(50, 50), QPointF(250, 150), Qt::red, 3, QColor(Qt::yellow));
        EditableTextItem* t = scene.place_text(QPointF(10, 10), QColor("#ff0000"), 20);
        // The fixed size, and the half opacity set below, are there to show what a copy does not
        // take over.
        t->setTextWidth(300);
        t->set_fixed_height(120);
        t->stop_editing();
        QList<QGraphicsItem*> sources;
        for (QGraphicsItem* i : scene.items()) {
            if (!scene.fixed_items().contains(i)) sources << i;
        }
        for (QGraphicsItem* i : sources) {
            i->setOpacity(0.5);
            i->setSelected(true);
        }
        scene.duplicate_selected();
        const QList<QGraphicsItem*> copies = scene.selectedItems();
        QCOMPARE(copies.size(), 3);
        // The first two commands are the added rectangle and text; loading the picture pushed
        // none.
        QCOMPARE(history(scene.undo_stack).mid(2), QStringList({"Duplicate", "Duplicate", "Duplicate"}));
        for (QGraphicsItem* c : copies) {
            QVERIFY(!sources.contains(c));
            QCOMPARE(c->opacity(), 1.0);
            if (auto* tc = qgraphicsitem_cast<EditableTextItem*>(c)) {
                // Copies are shifted by (10, 10). The text stood at (10, 10) and moves to (20,
                // 20), while the rectangle keeps its coordinates in rect() with its position at
                // the origin, so its copy stands at (10, 10).
                QCOMPARE(tc->pos(), QPointF(20, 20));
                // A copied text starts again at the default width of 160 with no fixed height; its
                // colour is taken over.
                QCOMPARE(tc->textWidth(), 160.0);
                QVERIFY(!tc->fixed_height());
                QCOMPARE(tc->text_color(), QColor("#ff0000"));
                QCOMPARE(tc->zValue(), 201.0);
                QVERIFY(tc->is_empty());
            } else if (auto* rc = qgraphicsitem_cast<EditableRectItem*>(c)) {
                QCOMPARE(rc->pos(), QPointF(10, 10));
                QCOMPARE(rc->rect(), QRectF(50, 50, 200, 100));
                QCOMPARE(rc->brush().color(), QColor(Qt::yellow));
                QVERIFY(rc->zValue() >= 101);
            } else {
                auto* pc = qgraphicsitem_cast<EditablePixmapItem*>(c);
                QVERIFY(pc);
                QCOMPARE(pc->pos(), QPointF(10, 10));
                QVERIFY(!(pc->flags() & QGraphicsItem::ItemIsMovable));
                // The copy of the loaded picture gets a value from the shape counter rather than
                // the 0 of its source. The rectangle and the picture share that counter and the
                // order of copying is not fixed here, so the check is a lower bound.
                QVERIFY(pc->zValue() >= 101);
            }
        }
        // Only the band or the import selected: nothing.
        scene.clearSelection();
        scene.start_floating_import(solid(10, 10, Qt::red));
        scene.place_floating_import(QPointF(50, 50));
        const int before = scene.undo_stack->count();
        // A placed import is selected but is not committed content, so neither call may push a
        // command or take it out of the scene.
        scene.duplicate_selected();
        scene.delete_selected();
        QCOMPARE(scene.undo_stack->count(), before);
        QCOMPARE(scene.selectedItems(), QList<QGraphicsItem*>{scene.import_item()});
    }

    // ---- flattening ----

    void flatten_leaves_out_editor_marks() {
        EditorScene scene;
        scene.set_canvas_size(100, 80);
        const QImage blank = scene.render_to_image();
        QCOMPARE(blank.size(), QSize(100, 80));
        // The border runs along the edge of the sheet, so a white corner pixel shows that it was
        // left out.
        QCOMPARE(blank.pixel(0, 0), qRgb(255, 255, 255));  // no border, white sheet
        scene.set_selection_rect(QRectF(10, 10, 50, 50));
        scene.show_rect_preview(QPointF(0, 0), QPointF(90, 70), Qt::black, 5, QColor(Qt::black));
        scene.start_floating_import(solid(100, 80, Qt::red));
        EditableTextItem* t = scene.place_text(QPointF(5, 5), Qt::black, 12);  // placeholder, editing
        // With a band, a preview, a floating import and the placeholder of an empty text in place,
        // the picture still has to equal the blank one. Flattening hides such marks for the
        // moment, and the checks below make sure that they and the text's editing state come back.
        QCOMPARE(scene.render_to_image(), blank);
        QVERIFY(t->is_editing());
        // A scene that is not active gives no item focus, so the focus is only required when the
        // scene is active.
        QVERIFY(t->hasFocus() || !scene.isActive());
        QVERIFY(scene.selection_rect());
        QVERIFY(scene.preview_item()->isVisible());
        QVERIFY(scene.border_item()->isVisible());
        // A selected shape flattens without its frame and handles, and
        // keeps its selection.
        scene.clear_preview_item();
        scene.cancel_floating_import();
        scene.clear_selection_rect();
        t->setPlainText(QString());
        scene.commit_rect(QPointF(20, 20), QPointF(60, 60), Qt::black, 1, std::nullopt);
        scene.clearSelection();
        QGraphicsItem* r = nullptr;
        for (QGraphicsItem* i : scene.items()) {
            if (qgraphicsitem_cast<EditableRectItem*>(i)) r = i;
        }
        QVERIFY(r);
        const QImage unselected = scene.render_to_image();
        r->setSelected(true);
        // The spy is attached after the selection is made, so any emission it counts would come
        // from the flattening, which has to leave listeners undisturbed.
        QSignalSpy selection(&scene, &QGraphicsScene::selectionChanged);
        QCOMPARE(scene.render_to_image(), unselected);
        QVERIFY(r->isSelected());
        QCOMPARE(selection.size(), 0);
    }

    void crop_band_aligned_outward() {
        EditorScene scene;
        QImage img(200, 150, QImage::Format_ARGB32);
        for (int y = 0; y < 150; ++y) {
            // Each pixel stores its own coordinates in red and green, so a pixel in the result
            // tells where in the source it came from.
            for (int x = 0; x < 200; ++x) img.setPixel(x, y, qRgb(x, y, 0));
        }
        scene.load_base_pixmap(QPixmap::fromImage(img));
        scene.set_selection_rect(QRectF(QPointF(10.4, 20.6), QPointF(110.2, 80.0)));
        QVERIFY(scene.crop_to_selection());
        // The band is widened to whole pixels: 10.4 goes down to 10 and 110.2 up to 111, which is
        // 101 wide, and 20.6 to 80.0 becomes 20 to 80, which is 60 high. The last pixel (100, 59)
        // then comes from source pixel (110, 79).
        QCOMPARE(scene.canvas_rect(), QRectF(0, 0, 101, 60));
        const QImage cropped = scene.render_to_image();
        QCOMPARE(cropped.pixel(0, 0), qRgb(10, 20, 0));
        QCOMPARE(cropped.pixel(100, 59), qRgb(110, 79, 0));
        QVERIFY(!scene.selection_rect());
        QCOMPARE(history(scene.undo_stack), QStringList({"Crop"}));
        QVERIFY(!scene.crop_to_selection());  // no band
    }

    void rotations_and_flips() {
        EditorScene scene;
        QImage img(4, 2, QImage::Format_ARGB32);
        img.fill(Qt::white);
        // One red corner in a picture of unequal sides is enough to follow each step: turning left
        // takes it to the bottom left, turning right brings it back, the default flip mirrors it
        // to the right and flip(false) takes it to the bottom.
        img.setPixel(0, 0, qRgb(255, 0, 0));
        scene.load_base_pixmap(QPixmap::fromImage(img));
        QVERIFY(scene.rotate_left());
        QCOMPARE(scene.canvas_rect(), QRectF(0, 0, 2, 4));
        QCOMPARE(scene.render_to_image().pixel(0, 3), qRgb(255, 0, 0));
        QVERIFY(scene.rotate_right());
        QCOMPARE(scene.render_to_image().pixel(0, 0), qRgb(255, 0, 0));
        QVERIFY(scene.flip());
        QCOMPARE(scene.render_to_image().pixel(3, 0), qRgb(255, 0, 0));
        QVERIFY(scene.flip(false));
        QCOMPARE(scene.render_to_image().pixel(3, 1), qRgb(255, 0, 0));
        QCOMPARE(scene.undo_stack->count(), 0);
    }

    // A canvas that cannot be flattened: nothing changes and the window is told.
    void null_flatten_guard() {
        EditorScene scene;
        scene.commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);
        // A width of 0 gives no picture to flatten, while the line remains in the scene.
        scene.set_canvas_size(0, 100);
        QSignalSpy failed(&scene, &EditorScene::flattenFailed);
        QVERIFY(scene.render_to_image().isNull());
        scene.begin_eraser_stroke(QPointF(5, 5), 9);
        // The stroke reports the failure and stops before it touches the content or the history,
        // unlike a normal start, which empties the stack.
        QCOMPARE(failed.size(), 1);
        QVERIFY(scene.has_content());
        QCOMPARE(scene.undo_stack->count(), 1);
        // Moves and the release still arrive after a refused start, so both calls must do nothing
        // when no stroke is under way.
        scene.extend_eraser_stroke(QPointF(6, 6));
        scene.commit_eraser_stroke();
        QCOMPARE(scene.undo_stack->count(), 1);
        QVERIFY(!scene.rotate_left());
        QVERIFY(!scene.flip());
        // The refused rotation and flip each add one report to that of the eraser.
        QCOMPARE(failed.size(), 3);
        // Too large to allocate: the crop refuses and keeps everything.
        scene.set_canvas_size(100000000, 10);
        scene.set_selection_rect(QRectF(0, 0, 50, 5));
        QVERIFY(scene.selection_rect());
        QVERIFY(!scene.crop_to_selection());
        QCOMPARE(failed.size(), 4);
        QVERIFY(scene.selection_rect());
        QCOMPARE(scene.undo_stack->count(), 1);
    }

    // ---- eraser ----

    void dab_rectangles_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QPoint>("white");     // a pixel well inside the dab
        QTest::addColumn<QPoint>("untouched");  // a pixel just outside its rectangle
        // The rows fit a square of side 8 whose left edge is the position less 4 with its fraction
        // dropped. For x = 10.7 that edge is 6, so columns 6 to 13 are covered while 5 and 14 stay
        // black.
        QTest::newRow("fractional") << QPointF(10.7, 20.2) << QPoint(10, 20) << QPoint(14, 20);
        QTest::newRow("fraction dropped") << QPointF(10.7, 20.2) << QPoint(6, 20) << QPoint(5, 20);
        // -3.5 - 4 = -7.5 is cut to -7, so the square reaches column 0. Rounding down to -8 would
        // end it at -1 and leave that pixel black.
        QTest::newRow("negative toward zero") << QPointF(-3.5, 5) << QPoint(0, 5) << QPoint(1, 5);
    }
    void dab_rectangles() {
        QFETCH(QPointF, pos);
        QFETCH(QPoint, white);
        QFETCH(QPoint, untouched);
        EditorScene scene;
        scene.load_base_pixmap(solid(40, 40, Qt::black));
        scene.begin_eraser_stroke(pos, 4);
        const QImage img = scene.render_to_image();
        // The pixel need not be fully white, because one at the rim of the round dab may be
        // covered only in part. The message prints the red value that was found.
        QVERIFY2(qRed(img.pixel(white)) > 100, qPrintable(QString::number(qRed(img.pixel(white)))));
        QCOMPARE(img.pixel(untouched), qRgb(0, 0, 0));
        scene.commit_eraser_stroke();
    }

    void dabs_paint_in_place() {
        EditorScene scene;
        scene.load_base_pixmap(solid(300, 200, Qt::black));
        scene.commit_line(QPointF(0, 0), QPointF(50, 50), Qt::red, 3);
        scene.begin_eraser_stroke(QPointF(100, 100), 9);
        QCOMPARE(scene.undo_stack->count(), 0);
        EditablePixmapItem* base = nullptr;
        for (QGraphicsItem* i : scene.items()) {
            if (auto* p = qgraphicsitem_cast<EditablePixmapItem*>(i)) base = p;
        }
        QVERIFY(base && base->is_live());
        // The address of the pixel data serves as a marker. Painting on an image whose data is
        // shared makes Qt copy it first, so an unchanged address shows that the dabs went straight
        // into the same memory.
        const uchar* bits = base->live_image().constBits();
        for (int i = 0; i < 20; ++i) scene.extend_eraser_stroke(QPointF(100 + i * 5, 100));
        QCOMPARE(base->live_image().constBits(), bits);  // no copy per dab
        // Pixel (150, 100) is the centre of the dab at i = 10. The live image takes the dabs while
        // the item's pixmap keeps the state before the stroke, which the undo step needs; the
        // commit then moves the result into the pixmap.
        QCOMPARE(base->pixmap().toImage().pixel(150, 100), qRgb(0, 0, 0));  // before is untouched
        scene.commit_eraser_stroke();
        QVERIFY(!base->is_live());
        QCOMPARE(base->pixmap().toImage().pixel(150, 100), qRgb(255, 255, 255));
        QCOMPARE(history(scene.undo_stack), QStringList({"Crop"}));
    }

    // The pictures a command may replace, shared rather than copied: the
    // pictures on the canvas and both of each crop or eraser step.
    void held_pictures_share_the_documents_pixels() {
        EditorScene scene;
        scene.load_base_pixmap(solid(100, 80, Qt::black));
        scene.begin_eraser_stroke(QPointF(20, 20), 4);
        scene.commit_eraser_stroke();
        EditablePixmapItem* pasted = scene.add_pasted_pixmap(solid(10, 10, Qt::red));
        ImportedImageItem* import = scene.start_floating_import(solid(12, 12, Qt::blue));
        // The addresses are taken from images that share the pixmaps' data, so they can be found
        // again in held_pictures() only if that hands out shared images too.
        std::vector<const uchar*> expected = {pasted->pixmap().toImage().constBits(),
                                              import->pixmap().toImage().constBits()};
        for (int i = 0; i < scene.undo_stack->count(); ++i) {
            const auto* step = dynamic_cast<const scene_commands::CropCommand*>(scene.undo_stack->command(i));
            if (!step) continue;
            expected.push_back(step->before().toImage().constBits());
            expected.push_back(step->after().toImage().constBits());
        }
        // Makes sure the loop found exactly one step with its two pictures next to the pasted one
        // and the import; otherwise the search below could pass with too few addresses.
        QCOMPARE(expected.size(), size_t(4));
        const std::vector<QImage> held = scene.held_pictures();
        for (const uchar* bits : expected) {
            QVERIFY(std::any_of(held.begin(), held.end(), [bits](const QImage& image) { return image.constBits() == bits; }));
        }
    }

    // ---- ownership ----

    void ownership_add_delete_undo_push() {
        EditorScene scene;
        scene.commit_rect(QPointF(0, 0), QPointF(50, 50), Qt::black, 3, std::nullopt);
        QPointer<QGraphicsObject> probe;
        EditableTextItem* t = scene.place_text(QPointF(0, 0), Qt::black);
        // A QPointer turns null when its object is destroyed, so the test can see when the text is
        // freed without touching freed memory.
        probe = t;
        scene.clearSelection();
        t->setSelected(true);
        scene.delete_selected();
        scene.undo_stack->undo();  // delete undone
        scene.undo_stack->undo();  // add text undone: out of the scene, held
        QVERIFY(probe);
        // The stack held rectangle, text and delete, with the last two undone. A new push discards
        // both, and although each of them refers to the text, it has to be freed once.
        scene.commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);  // drops both commands
        QVERIFY(!probe);
    }

    void ownership_clear_with_undone_commands() {
        auto scene = std::make_unique<EditorScene>();
        QPointer<QGraphicsObject> text = scene->place_text(QPointF(0, 0), Qt::black);
        scene->start_floating_import(solid(10, 10, Qt::red));
        scene->place_floating_import(QPointF(5, 5));
        scene->commit_pending_import();
        scene->undo_stack->undo();
        scene->undo_stack->undo();
        // Both items are out of the scene and held by undone commands. Clearing empties the stack,
        // and that has to free what the commands hold.
        scene->clear_content_items();
        QVERIFY(!text);
        // A scene going with undone commands and items in it frees each once.
        scene->place_text(QPointF(0, 0), Qt::black);
        scene->commit_line(QPointF(0, 0), QPointF(50, 50), Qt::black, 3);
        scene->undo_stack->undo();
        // The line is held by its undone command while the text is still in the scene, so both
        // ways of being freed are covered. An item freed twice would most likely crash here, as
        // there is no comparison to fail.
        scene.reset();
    }

    // ---- the canvas on the real scene ----

    void canvas_draws_through_the_scene() {
        EditorRig rig;
        rig.canvas->set_active_tool(TOOL_RECT);
        rig.mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton);
        rig.mouse(QEvent::MouseMove, QPointF(150, 150), Qt::NoButton, Qt::LeftButton);
        QVERIFY(rig.scene->preview_item());
        // Changing the tool in mid-drag abandons the shape. The release that follows belongs to no
        // drag any more and must not commit anything.
        rig.canvas->set_active_tool(TOOL_SELECT);  // ends the drag, preview gone
        QVERIFY(!rig.scene->preview_item());
        rig.mouse(QEvent::MouseButtonRelease, QPointF(160, 160), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(rig.scene->undo_stack->count(), 0);
        rig.canvas->set_active_tool(TOOL_TEXT);
        rig.click(QPointF(300, 300));
        QCOMPARE(history(rig.scene->undo_stack), QStringList({"Add Text"}));
        rig.canvas->set_active_tool(TOOL_SELECT);  // an empty new text goes with its step
        QCOMPARE(rig.scene->undo_stack->count(), 0);
        QVERIFY(!rig.scene->has_content());
        // The empty text's step was taken off the stack rather than undone, so redo cannot bring
        // the text back. Both calls are made on an empty stack and only have to get through.
        rig.scene->undo_stack->undo();
        rig.scene->undo_stack->redo();
    }

    // Every path that drops the import behind the canvas's back.
    void dropped_import_paths_data() {
        QTest::addColumn<QString>("path");
        for (const char* p : {"clear", "load", "crop", "rotate", "flip", "undo crop", "redo crop", "new import"}) {
            QTest::newRow(p) << QString::fromLatin1(p);
        }
    }
    void dropped_import_paths() {
        QFETCH(QString, path);
        EditorRig rig;
        rig.scene->load_base_pixmap(solid(400, 300, Qt::gray));
        rig.canvas->zoom_reset();
        // This covers all three crop rows. They need a crop in the history already, and the redo
        // row undoes it so that there is a step to redo later.
        if (path.endsWith("crop")) {
            rig.scene->set_selection_rect(QRectF(10, 10, 200, 150));
            QVERIFY(rig.scene->crop_to_selection());
            if (path == "redo crop") rig.scene->undo_stack->undo();
        }
        // The plain crop row needs this band for its second crop, which is the one that drops the
        // import.
        rig.scene->set_selection_rect(QRectF(10, 10, 100, 100));
        QPointer<ImportedImageItem> layer = rig.scene->start_floating_import(solid(40, 30, Qt::red));
        // The canvas is told of the import here and nowhere later, so it has to notice by itself
        // that the item is gone.
        rig.canvas->begin_floating_import(layer);
        rig.move(QPointF(50, 50));
        if (path == "clear") rig.scene->clear_content_items();
        if (path == "load") rig.scene->load_base_pixmap(solid(100, 100, Qt::blue));
        if (path == "crop") QVERIFY(rig.scene->crop_to_selection());
        if (path == "rotate") QVERIFY(rig.scene->rotate_left());
        if (path == "flip") QVERIFY(rig.scene->flip());
        if (path == "undo crop") rig.scene->undo_stack->undo();
        if (path == "redo crop") rig.scene->undo_stack->redo();
        if (path == "new import") rig.scene->start_floating_import(solid(10, 10, Qt::green));
        QVERIFY(!layer);
        // Moves, a click and both keys would reach the import if it were still there, so a canvas
        // that kept a plain pointer would use freed memory in these steps.
        rig.move(QPointF(60, 60));
        rig.move(QPointF(70, 70));
        // This holds for the new import row as well: the scene has a fresh import there, but the
        // canvas was never handed it.
        QVERIFY(!rig.canvas->import_item());
        QCOMPARE(rig.canvas->cursor().shape(), Qt::ArrowCursor);
        rig.click(QPointF(80, 80));
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        QTest::keyClick(rig.canvas, Qt::Key_Return);
    }

    // The flattening in two parts (the sheet with the lowest picture made
    // elsewhere, the rest drawn by the scene) gives render_to_image's picture
    // to the byte, and leaves the scene as it was.
    void sheet_and_rest_match_render_data() {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<bool>("keep_alpha");
        QTest::addColumn<bool>("split");  // whether the lowest picture is drawn apart
        QTest::newRow("photo with marks") << "photo" << false << true;
        QTest::newRow("photo with marks, alpha asked") << "photo" << true << true;
        QTest::newRow("cut-out kept transparent") << "cut-out" << true << true;
        QTest::newRow("cut-out on white") << "cut-out" << false << true;
        QTest::newRow("photo at half strength") << "faded" << false << true;
        QTest::newRow("photo turned and scaled") << "turned" << false << true;
        QTest::newRow("pictures stacked") << "stacked" << true << true;
        // Without a picture there is nothing to draw apart. During an eraser stroke the lowest
        // picture is live and still changing, so the plan leaves it to the scene too.
        QTest::newRow("marks on the bare sheet") << "sheet" << false << false;
        QTest::newRow("eraser stroke under way") << "erasing" << false << false;
    }
    void sheet_and_rest_match_render() {
        QFETCH(QString, drawing);
        QFETCH(bool, keep_alpha);
        QFETCH(bool, split);
        EditorScene scene;
        QImage base(300, 200, drawing == "cut-out" ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                // The alpha takes many values across the cut-out, so a difference in blending or
                // rounding between the two ways of drawing would show up in some pixel.
                const int alpha = drawing == "cut-out" ? (x * 7 + y * 3) % 256 : 255;
                base.setPixel(x, y, qRgba(x % 256, y, (x * y) % 256, alpha));
            }
        }
        if (drawing != "sheet") scene.load_base_pixmap(QPixmap::fromImage(base));
        // Only the loaded picture can match at this point, as the pasted one comes later. In the
        // row without a picture this stays null.
        QGraphicsItem* lowest = nullptr;
        for (QGraphicsItem* item : scene.items()) {
            if (qgraphicsitem_cast<EditablePixmapItem*>(item)) lowest = item;
        }
        if (drawing == "faded") lowest->setOpacity(0.5);
        if (drawing == "turned") lowest->setTransform(QTransform().rotate(7).scale(0.9, 1.1).translate(12.5, -3.25));
        scene.commit_rect(QPointF(10.5, 10.25), QPointF(120, 90), Qt::black, 4, QColor(0, 200, 0, 120));
        scene.commit_ellipse(QPointF(100, 50), QPointF(220, 150), QColor(200, 0, 0), 6, std::nullopt);
        scene.commit_arrow(QPointF(250, 20), QPointF(150.5, 120.5), Qt::blue, 3);
        if (drawing == "stacked") {
            // Half-pixel positions, and the uneven scaling of the import below, make the pixels
            // depend on how the drawing interpolates, which whole positions would hide.
            EditablePixmapItem* pasted = scene.add_pasted_pixmap(QPixmap::fromImage(base.scaled(60, 40)), 200.5, 120.25);
            pasted->setOpacity(0.6);
            ImportedImageItem* imported = scene.start_floating_import(solid(50, 30, Qt::magenta));
            scene.place_floating_import(QPointF(60, 140));
            imported->setTransform(QTransform::fromScale(1.7, 1.55));
            scene.commit_pending_import();
        }
        EditableTextItem* text = scene.place_text(QPointF(30, 120), Qt::darkBlue, 20);
        text->setPlainText(QStringLiteral("Label"));
        // The selected text and the band put editor marks in the scene that both ways of
        // flattening have to leave out.
        text->setSelected(true);
        scene.set_selection_rect(QRectF(5, 5, 100, 80));
        if (drawing == "erasing") {
            scene.begin_eraser_stroke(QPointF(50, 50), 10);
            scene.extend_eraser_stroke(QPointF(80, 60));
        }
        const QImage expected = scene.render_to_image(keep_alpha);
        const QList<QGraphicsItem*> selected = scene.selectedItems();
        const SheetPlan plan = scene.sheet_plan(keep_alpha);
        QCOMPARE(bool(plan.base), split);
        // The plan alone is enough to draw the sheet with its picture, without the scene. The
        // scene then paints what lies above onto the same image, so this order cannot be reversed.
        QImage picture = draw_sheet(plan);
        scene.draw_over_sheet(picture, plan);
        // Images of different formats never compare equal, so the picture is first brought to the
        // format that render_to_image returns.
        picture.convertTo(QImage::Format_ARGB32);
        QCOMPARE(picture.format(), expected.format());
        QCOMPARE(picture.size(), expected.size());
        QVERIFY(picture == expected);
        // As it was: the marks and the sheet shown, the selection kept.
        QCOMPARE(scene.selectedItems(), selected);
        for (QGraphicsItem* item : scene.fixed_items()) {
            if (item != scene.preview_item() && item != scene.import_item()) QVERIFY(item->isVisible());
        }
        // In the erasing row the stroke began after this pointer was taken, so it is not used
        // there.
        if (lowest && drawing != "erasing") QVERIFY(lowest->isVisible());
        if (drawing == "erasing") scene.commit_eraser_stroke();
    }

    // The layers taken for a flattening elsewhere give the picture the
    // scene's own flattening gives, for every kind of item, stacked, moved,
    // translucent and selected.
    void flat_picture_matches_render() {
        EditorScene scene;
        QImage base(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) base.setPixel(x, y, qRgb(x % 256, y, (x + y) % 256));
        }
        scene.load_base_pixmap(QPixmap::fromImage(base));
        scene.commit_rect(QPointF(10, 10), QPointF(120, 90), Qt::black, 4, QColor(0, 200, 0));
        scene.commit_ellipse(QPointF(100, 50), QPointF(220, 150), QColor(200, 0, 0), 6, std::nullopt);
        scene.commit_line(QPointF(0, 199), QPointF(299, 0), Qt::blue, 3);
        scene.commit_arrow(QPointF(250, 20), QPointF(150, 120), Qt::black, 2);
        EditablePixmapItem* pasted = scene.add_pasted_pixmap(solid(60, 40, Qt::yellow), 200, 120);
        // The value lies above the one the next rectangle gets, so the drawing order differs from
        // the order of adding. The layers have to be sorted by stacking value for the
        // half-transparent picture to cover that rectangle.
        pasted->setZValue(Z_SHAPE + 50);  // above the shapes
        pasted->setOpacity(0.5);
        scene.commit_rect(QPointF(180, 100), QPointF(280, 190), Qt::magenta, 5, std::nullopt);  // below it
        EditableTextItem* text = scene.place_text(QPointF(30, 120), Qt::darkBlue, 20);
        text->setPlainText(QStringLiteral("Label"));
        text->stop_editing();
        text->setSelected(true);
        for (QGraphicsItem* item : scene.items()) {
            // A moved ellipse and translucent rectangles check that a layer carries the item's
            // position and opacity and not just its shape.
            if (qgraphicsitem_cast<EditableEllipseItem*>(item)) item->moveBy(-20, 10);
            if (qgraphicsitem_cast<EditableRectItem*>(item)) item->setOpacity(0.4);
        }
        const QImage expected = scene.render_to_image();
        const std::optional<FlatPicture> picture = scene.flat_picture();
        QVERIFY(picture);
        // Taking the layers must not cost the text its selection.
        QVERIFY(text->isSelected());
        const QImage composed = compose(*picture);
        QCOMPARE(composed.size(), expected.size());
        QCOMPARE(composed.format(), expected.format());
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = expected.pixel(x, y);
                const QRgb b = composed.pixel(x, y);
                // Keeps the largest difference found in any colour channel. Layers that are
                // blended separately may round differently, so up to 2 steps out of 255 are
                // accepted here, where the test before this one demands equal bytes.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        // An eraser stroke under way gives no layers.
        scene.begin_eraser_stroke(QPointF(50, 50), 10);
        QVERIFY(!scene.flat_picture());
        scene.commit_eraser_stroke();
        QVERIFY(scene.flat_picture());
    }

    // The fingerprint follows everything drawn, and nothing else.
    void content_fingerprint_follows_the_drawing() {
        EditorScene scene;
        scene.commit_rect(QPointF(10, 10), QPointF(120, 90), Qt::black, 4, std::nullopt);
        const QByteArray first = scene.content_fingerprint();
        QGraphicsItem* rect = nullptr;
        for (QGraphicsItem* item : scene.items()) {
            // The rectangle is the only content, so the item with resize handles must be it.
            if (as_handle_resizable(item)) rect = item;
        }
        rect->setSelected(true);
        scene.set_selection_rect(QRectF(0, 0, 50, 50));
        // Selecting the rectangle and drawing a band change what the editor shows but not what it
        // would export, so the fingerprint has to stay the same.
        QCOMPARE(scene.content_fingerprint(), first);
        rect->setOpacity(0.5);
        const QByteArray faded = scene.content_fingerprint();
        QVERIFY(faded != first);
        as_handle_resizable(rect)->set_box_rect(QRectF(10, 10, 50, 50));
        // Compared with the faded state and not the first one, so that the new size alone has to
        // account for the difference.
        QVERIFY(scene.content_fingerprint() != faded);
        EditableTextItem* text = scene.place_text(QPointF(30, 120), Qt::black, 20);
        // Taken after the text is placed, so that only the typed letter lies between the two
        // fingerprints.
        const QByteArray typed = scene.content_fingerprint();
        text->setPlainText(QStringLiteral("x"));
        QVERIFY(scene.content_fingerprint() != typed);
    }
};

MOREL_TEST_MAIN(TestScene)
#include "test_scene.moc"
