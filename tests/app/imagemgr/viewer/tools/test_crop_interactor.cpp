/*
 * Checks the crop tool at two levels. The geometry helpers in crop_interactor::detail are pure
 * functions and run over tables of rectangles; CropInteractor itself is attached to a bare widget
 * and driven by synthetic mouse and key events sent to that widget. Delivery is synchronous, so
 * each test can read current_rect() and its signal spies right after an event. Spies are often
 * created after a preparatory drag, so that they count only the gesture under test. Rectangles
 * follow QRect's inclusive corners: a drag from 100 to 299 is 200 pixels wide.
 */
#include "app/imagemgr/viewer/tools/crop_interactor.h"
#include "support/test_env.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSignalSpy>

// Lets a CropAspect travel through the QVariant-based columns that apply_aspect_data fills and
// QFETCH reads.
Q_DECLARE_METATYPE(CropAspect)

namespace {

// Builds one event and delivers it before returning, so nothing has to spin the event loop.
// Passing Qt::NoButton with a move gives a plain hover, because the held mask is then empty as
// well.
void send_mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    // Qt reports the buttons still down after the event: a release therefore carries an empty
    // mask, while a press or a move includes the button itself.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent ev(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// A whole gesture with a single move. Since both end points belong to the rectangle, (100, 100) to
// (104, 104) yields 5 x 5, not 4 x 4.
void drag(QWidget* w, QPoint from, QPoint to) {
    send_mouse(w, QEvent::MouseButtonPress, from);
    send_mouse(w, QEvent::MouseMove, to);
    send_mouse(w, QEvent::MouseButtonRelease, to);
}

// A plain widget that counts the mouse events that reach it.
class Viewport : public QWidget {
public:
    // Goes up only when an event gets past the interactor, so an unchanged count means that the
    // event was consumed.
    int mouse_events = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++mouse_events; }
    void mouseMoveEvent(QMouseEvent*) override { ++mouse_events; }
    void mouseReleaseEvent(QMouseEvent*) override { ++mouse_events; }
};

}  // namespace

// Qt Test runs a slot once per row of the table built by the slot of the same name with _data
// added; each row starts with fresh local objects.
class TestCropInteractor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<QRect>(); }

    void hit_test_data();
    void hit_test();
    void hit_test_small_rects();
    void resize_from_hit_data();
    void resize_from_hit();
    void apply_aspect_data();
    void apply_aspect();
    void clamp_data();
    void clamp();

    void click_outside_makes_one_pixel_rect();
    void click_inside_keeps_rect_and_finishes();
    void handle_press_emits_nothing_then_snaps();
    void five_by_five_rule_data();
    void five_by_five_rule();
    void new_rect_not_clamped_move_clamped();
    void aspect_on_new_drag();
    void escape_cancels();
    void cancel_twice();
    void set_aspect_while_inactive();
    void start_shows_kept_rect();
    void other_events_pass_through();
    void moves_recomputed_from_press();
};

// The rows probe the limits of the handle zones for a 200 x 100 rectangle at (100, 100) with
// tolerance 10. A zone runs from edge - 10 up to, but not including, edge + 10: for the left edge
// at 100 that is 90 to 109, so 89 and 110 miss it.
void TestCropInteractor::hit_test_data() {
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<QString>("code");
    QTest::newRow("tl outer corner") << QPoint(90, 90) << "tl";
    QTest::newRow("tl near") << QPoint(95, 95) << "tl";
    QTest::newRow("tl inner corner") << QPoint(109, 109) << "tl";
    QTest::newRow("tl on left edge") << QPoint(100, 105) << "tl";
    QTest::newRow("left of tl") << QPoint(89, 95) << "";
    // The right edge is QRect::right(), 100 + 200 - 1 = 299, which puts its zone at 289 to 308.
    // Using 300 instead would shift these limits by one.
    QTest::newRow("tr inner") << QPoint(308, 109) << "tr";
    QTest::newRow("right of tr") << QPoint(309, 109) << "";
    QTest::newRow("bl") << QPoint(95, 205) << "bl";
    QTest::newRow("br") << QPoint(300, 200) << "br";
    // Column 110 is the first one past the top left corner square, so the top edge takes over from
    // the corner here.
    QTest::newRow("t inner") << QPoint(110, 109) << "t";
    QTest::newRow("t outer") << QPoint(200, 90) << "t";
    QTest::newRow("above t") << QPoint(200, 89) << "";
    QTest::newRow("l outer") << QPoint(90, 150) << "l";
    QTest::newRow("l inner") << QPoint(109, 150) << "l";
    QTest::newRow("left of l") << QPoint(89, 150) << "";
    QTest::newRow("r inner") << QPoint(289, 150) << "r";
    QTest::newRow("r outer") << QPoint(308, 150) << "r";
    // The bottom edge is at 199, so 208 is the last row that still hits it.
    QTest::newRow("b outer") << QPoint(200, 208) << "b";
    QTest::newRow("below b") << QPoint(200, 209) << "";
    QTest::newRow("inside near tl") << QPoint(110, 150) << "";
    QTest::newRow("inside centre") << QPoint(200, 150) << "";
}

void TestCropInteractor::hit_test() {
    QFETCH(QPoint, p);
    QFETCH(QString, code);
    QCOMPARE(crop_interactor::detail::hit_test(QRect(100, 100, 200, 100), p, 10), code);
}

// Edge handles exist only where the corner squares leave a gap. For the 40 x 15 rectangle the left
// and right squares cover x 50 to 69 and 89 to 108, leaving room for t and b, but vertically 70 to
// 89 and 84 to 103 overlap, so l and r vanish. At 15 x 12 the squares overlap both ways and only
// corners remain. The scan covers an area larger than all the zones.
void TestCropInteractor::hit_test_small_rects() {
    QSet<QString> wide, tiny;
    for (int x = 40; x <= 160; ++x)
        for (int y = 40; y <= 140; ++y) {
            wide.insert(crop_interactor::detail::hit_test(QRect(60, 80, 40, 15), QPoint(x, y), 10));
            tiny.insert(crop_interactor::detail::hit_test(QRect(60, 80, 15, 12), QPoint(x, y), 10));
        }
    QVERIFY(wide.contains("t") && wide.contains("b"));
    QVERIFY(!wide.contains("l") && !wide.contains("r"));
    QCOMPARE(tiny, (QSet<QString>{"", "tl", "tr", "bl", "br"}));
}

// A hit code decides which edges follow the pointer; the coordinate that the code does not name is
// ignored, which is why some rows pass wild values for it.
void TestCropInteractor::resize_from_hit_data() {
    QTest::addColumn<QString>("hit");
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<QRect>("expected");
    // base: L 100, T 100, R 299, B 199
    QTest::newRow("tl") << "tl" << QPoint(95, 95) << QRect(95, 95, 205, 105);
    // The right edge lands on 350 itself, so the width is 350 - 100 + 1 = 251; y = 10 has no
    // effect.
    QTest::newRow("r moves right edge only") << "r" << QPoint(350, 10) << QRect(100, 100, 251, 100);
    QTest::newRow("b") << "b" << QPoint(0, 250) << QRect(100, 100, 200, 151);
    QTest::newRow("bl") << "bl" << QPoint(120, 180) << QRect(QPoint(120, 100), QPoint(299, 180));
    // Crossing the opposite edge is not normalised here: left 320 with right 299 gives a width of
    // -20, and callers must expect that.
    QTest::newRow("l across right") << "l" << QPoint(320, 0) << QRect(QPoint(320, 100), QPoint(299, 199));
    QTest::newRow("none") << "" << QPoint(5, 5) << QRect(100, 100, 200, 100);
}

void TestCropInteractor::resize_from_hit() {
    QFETCH(QString, hit);
    QFETCH(QPoint, p);
    QFETCH(QRect, expected);
    const QRect base(100, 100, 200, 100);
    QCOMPARE(crop_interactor::detail::resize_from_hit(base, hit, p), expected);
    QCOMPARE(base, QRect(100, 100, 200, 100));
}

// With a ratio wider than tall the width stays and the height is derived; with equal parts the
// height stays and the width follows, so 10 x 20 at 1:1 becomes 20 x 20. The top left corner stays
// put. A width of zero, a ratio part that is not positive, or no ratio at all leaves the rectangle
// as it was.
void TestCropInteractor::apply_aspect_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<CropAspect>("aspect");
    QTest::addColumn<QRect>("expected");
    const auto A = [](int w, int h) { return CropAspect(std::pair(w, h)); };
    QTest::newRow("4:3 height") << QRect(30, 40, 100, 50) << A(4, 3) << QRect(30, 40, 100, 75);
    QTest::newRow("1:1 tie to width") << QRect(30, 40, 10, 20) << A(1, 1) << QRect(30, 40, 20, 20);
    // Exact halves round to the even neighbour: 8 * 9 / 16 = 4.5 gives 4, while 13.5 in the next
    // row gives 14. Ordinary rounding up would fail here and in the 112.5 row.
    QTest::newRow("16:9 4.5 to 4") << QRect(30, 40, 8, 9) << A(16, 9) << QRect(30, 40, 8, 4);
    QTest::newRow("16:9 13.5 to 14") << QRect(30, 40, 24, 20) << A(16, 9) << QRect(30, 40, 24, 14);
    QTest::newRow("16:9 112.5 to 112") << QRect(30, 40, 200, 100) << A(16, 9) << QRect(30, 40, 200, 112);
    QTest::newRow("width 0") << QRect(30, 40, 0, 20) << A(4, 3) << QRect(30, 40, 0, 20);
    QTest::newRow("zero part") << QRect(30, 40, 10, 20) << A(0, 3) << QRect(30, 40, 10, 20);
    QTest::newRow("negative part") << QRect(30, 40, 10, 20) << A(4, -3) << QRect(30, 40, 10, 20);
    QTest::newRow("free") << QRect(30, 40, 10, 20) << CropAspect() << QRect(30, 40, 10, 20);
}

void TestCropInteractor::apply_aspect() {
    QFETCH(QRect, rect);
    QFETCH(CropAspect, aspect);
    QFETCH(QRect, expected);
    QCOMPARE(crop_interactor::detail::apply_aspect(rect, aspect), expected);
}

// Clamping moves the rectangle into the 800 x 600 viewport and leaves its size alone: 750 + 100
// overshoots 800, so x becomes 700.
void TestCropInteractor::clamp_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("left") << QRect(-20, 10, 100, 50) << QRect(0, 10, 100, 50);
    QTest::newRow("bottom right") << QRect(750, 580, 100, 50) << QRect(700, 550, 100, 50);
    // When it cannot fit, the far limit wins over the near one: x = 800 - 900 = -100, so the right
    // edges line up instead of the left ones. The order of the two limits matters for this result.
    QTest::newRow("wider than viewport") << QRect(-10, 0, 900, 50) << QRect(-100, 0, 900, 50);
    QTest::newRow("taller than viewport") << QRect(5, -10, 50, 700) << QRect(5, -100, 50, 700);
    QTest::newRow("inside") << QRect(100, 100, 200, 100) << QRect(100, 100, 200, 100);
}

void TestCropInteractor::clamp() {
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);
    QCOMPARE(crop_interactor::detail::clamp_to_viewport(rect, QRect(0, 0, 800, 600)), expected);
}

// A press away from the existing rectangle replaces it at once, even without a move. The result is
// below the minimum size, so the release does not finish.
void TestCropInteractor::click_outside_makes_one_pixel_rect() {
    QWidget vp;
    vp.resize(800, 600);
    CropInteractor ci(&vp);
    ci.start();
    drag(&vp, QPoint(100, 100), QPoint(300, 200));
    QSignalSpy changed(&ci, &CropInteractor::changed);
    QSignalSpy finished(&ci, &CropInteractor::finished);
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(500, 400));
    send_mouse(&vp, QEvent::MouseButtonRelease, QPoint(500, 400));
    QCOMPARE(ci.current_rect(), QRect(500, 400, 1, 1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(finished.count(), 0);
}

// A press inside begins a move. With no movement there is nothing to report as changed, yet the
// release still announces the rectangle through finished.
void TestCropInteractor::click_inside_keeps_rect_and_finishes() {
    QWidget vp;
    vp.resize(800, 600);
    CropInteractor ci(&vp);
    ci.start();
    drag(&vp, QPoint(100, 100), QPoint(299, 199));
    QCOMPARE(ci.current_rect(), QRect(100, 100, 200, 100));
    QSignalSpy changed(&ci, &CropInteractor::changed);
    QSignalSpy finished(&ci, &CropInteractor::finished);
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(200, 150));
    send_mouse(&vp, QEvent::MouseButtonRelease, QPoint(200, 150));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toRect(), QRect(100, 100, 200, 100));
}

void TestCropInteractor::handle_press_emits_nothing_then_snaps() {
    QWidget vp;
    vp.resize(800, 600);
    CropInteractor ci(&vp);
    ci.start();
    drag(&vp, QPoint(100, 100), QPoint(299, 199));
    QSignalSpy changed(&ci, &CropInteractor::changed);
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(305, 150));  // right edge handle
    QCOMPARE(changed.count(), 0);
    // The offset between the grab point and the edge is not preserved: the press was 6 pixels
    // beyond 299, so a pointer step of one pixel moves the edge by 7, to 306.
    send_mouse(&vp, QEvent::MouseMove, QPoint(306, 150));
    QCOMPARE(changed.count(), 1);
    // The edge jumps to the pointer: right 306, left, top and bottom unchanged.
    QCOMPARE(ci.current_rect(), QRect(QPoint(100, 100), QPoint(306, 199)));
    send_mouse(&vp, QEvent::MouseButtonRelease, QPoint(306, 150));
}

// Both sides must reach 5 pixels for finished to fire. The 4 x 100 row shows that a large area
// does not make up for a narrow side.
void TestCropInteractor::five_by_five_rule_data() {
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("finishes");
    QTest::newRow("5x5") << QPoint(104, 104) << true;
    QTest::newRow("4x5") << QPoint(103, 104) << false;
    QTest::newRow("5x4") << QPoint(104, 103) << false;
    QTest::newRow("4x100") << QPoint(103, 199) << false;
}

void TestCropInteractor::five_by_five_rule() {
    QFETCH(QPoint, to);
    QFETCH(bool, finishes);
    QWidget vp;
    vp.resize(800, 600);
    CropInteractor ci(&vp);
    ci.start();
    QSignalSpy finished(&ci, &CropInteractor::finished);
    drag(&vp, QPoint(100, 100), to);
    QCOMPARE(finished.count(), finishes ? 1 : 0);
    QVERIFY(ci.is_active());
    QVERIFY(ci.current_rect().has_value());  // kept and drawn either way
}

// Drawing a new rectangle may run past the viewport, but moving an existing one may not. In a 400
// pixel wide view a shift of +500 would put x at 520; the clamp stops it at 400 - 100 = 300.
void TestCropInteractor::new_rect_not_clamped_move_clamped() {
    QWidget vp;
    vp.resize(400, 300);
    CropInteractor ci(&vp);
    ci.start();
    drag(&vp, QPoint(300, 100), QPoint(450, 150));
    QCOMPARE(ci.current_rect(), QRect(QPoint(300, 100), QPoint(450, 150)));
    drag(&vp, QPoint(20, 20), QPoint(119, 69));  // a 100 x 50 rect at (20, 20)
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(60, 40));
    send_mouse(&vp, QEvent::MouseMove, QPoint(560, 40));
    QCOMPARE(ci.current_rect(), QRect(300, 20, 100, 50));
    send_mouse(&vp, QEvent::MouseButtonRelease, QPoint(560, 40));
}

void TestCropInteractor::aspect_on_new_drag() {
    QWidget vp;
    vp.resize(800, 600);
    CropInteractor ci(&vp);
    ci.start(std::pair(1, 1));
    // The drag spans 31 x 11; at 1:1 the height is kept, giving 11 x 11.
    drag(&vp, QPoint(100, 100), QPoint(130, 110));
    QCOMPARE(ci.current_rect(), QRect(100, 100, 11, 11));
    ci.cancel();
    // Calling start() without a ratio makes the crop free again, so the ratio of the earlier
    // session does not carry over.
    ci.start();
    drag(&vp, QPoint(300, 300), QPoint(330, 310));
    QCOMPARE(ci.current_rect(), QRect(300, 300, 31, 11));
}

void TestCropInteractor::escape_cancels() {
    QWidget vp;
    vp.resize(800, 600);
    CropInteractor ci(&vp);
    ci.start();
    drag(&vp, QPoint(100, 100), QPoint(200, 200));
    QSignalSpy canceled(&ci, &CropInteractor::canceled);
    // A key other than Escape must leave the session running.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&vp, &other);
    QVERIFY(ci.is_active());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&vp, &esc);
    QCOMPARE(canceled.count(), 1);
    QVERIFY(!ci.is_active());
    QVERIFY(!vp.findChild<QRubberBand*>()->isVisible());
    QCOMPARE(ci.current_rect(), QRect(100, 100, 101, 101));  // kept for the next start
}

// Each cancel() emits canceled, even if the tool was never started, so receivers have to tolerate
// repeats.
void TestCropInteractor::cancel_twice() {
    QWidget vp;
    CropInteractor ci(&vp);
    QSignalSpy canceled(&ci, &CropInteractor::canceled);
    ci.cancel();
    ci.cancel();
    QCOMPARE(canceled.count(), 2);
}

// A ratio set before any rectangle exists has nothing to reshape and emits nothing. Once a
// rectangle has been kept, even a cancelled tool reshapes it: 100 x 50 at 4:3 becomes 100 x 75
// with one changed signal.
void TestCropInteractor::set_aspect_while_inactive() {
    QWidget vp;
    vp.resize(800, 600);
    CropInteractor ci(&vp);
    QSignalSpy changed(&ci, &CropInteractor::changed);
    ci.set_aspect(std::pair(4, 3));
    QCOMPARE(changed.count(), 0);
    ci.start();
    drag(&vp, QPoint(10, 10), QPoint(109, 59));
    ci.cancel();
    // Drops the signals of the drag, leaving only the one from set_aspect to count.
    changed.clear();
    ci.set_aspect(std::pair(4, 3));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toRect(), QRect(10, 10, 100, 75));
}

void TestCropInteractor::start_shows_kept_rect() {
    QWidget vp;
    vp.resize(800, 600);
    // A child widget counts as visible only while its parent is shown, so the band check below
    // needs this.
    vp.show();
    CropInteractor ci(&vp);
    ci.start();
    drag(&vp, QPoint(40, 50), QPoint(139, 99));
    ci.cancel();
    QSignalSpy changed(&ci, &CropInteractor::changed);
    ci.start();
    auto* band = vp.findChild<QRubberBand*>();
    QVERIFY(band->isVisible());
    QCOMPARE(band->geometry(), QRect(40, 50, 100, 50));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(vp.cursor().shape(), Qt::CrossCursor);
    // During a session the new ratio applies to the kept rectangle immediately: height 50 stays,
    // and the width shrinks from 100 to 50.
    ci.set_aspect(std::pair(1, 1));
    QCOMPARE(ci.current_rect(), QRect(40, 50, 50, 50));
}

void TestCropInteractor::other_events_pass_through() {
    Viewport vp;
    vp.resize(800, 600);
    vp.setMouseTracking(true);
    CropInteractor ci(&vp);
    ci.start();
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
    send_mouse(&vp, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton);  // no drag under way
    QCOMPARE(vp.mouse_events, 2);
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(10, 10));
    QCOMPARE(vp.mouse_events, 2);  // consumed
    // The release is consumed as well: the count is still 2 when the press after cancel() raises
    // it to 3.
    send_mouse(&vp, QEvent::MouseButtonRelease, QPoint(10, 10));
    ci.cancel();
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(10, 10));
    QCOMPARE(vp.mouse_events, 3);  // inactive: the view gets it again
}

// Each move is computed from the press position and the rectangle as it was then. Adding up steps
// from the clamped rectangle would turn the second move into 0 + 660, clamped to 300, instead of
// 100 + 10 = 110.
void TestCropInteractor::moves_recomputed_from_press() {
    QWidget vp;
    vp.resize(400, 300);
    CropInteractor ci(&vp);
    ci.start();
    drag(&vp, QPoint(100, 100), QPoint(199, 149));  // 100 x 50
    send_mouse(&vp, QEvent::MouseButtonPress, QPoint(150, 120));
    send_mouse(&vp, QEvent::MouseMove, QPoint(-500, 120));  // clamped at the left
    QCOMPARE(ci.current_rect(), QRect(0, 100, 100, 50));
    send_mouse(&vp, QEvent::MouseMove, QPoint(160, 120));  // from the press: +10, not from the clamp
    QCOMPARE(ci.current_rect(), QRect(110, 100, 100, 50));
    send_mouse(&vp, QEvent::MouseButtonRelease, QPoint(160, 120));
}

// The class with Q_OBJECT is defined in a .cpp, so its generated .moc must be included after the
// definition.
MOREL_TEST_MAIN(TestCropInteractor)
#include "test_crop_interactor.moc"
