// Benchmark of the editor canvas's repaint cost: a 6000x4000 base picture
// with 300 annotations in a 1920x1080 view, at fit, at 100 % and at 800 %,
// and over 50 pan steps at 800 %, each against a bare QGraphicsView with one
// pixmap item and the same render hints (the floor). Also the resident
// memory growth over 200 frames, and a tool switch over 2,000 items against
// one QGraphicsScene::update() of the same scene, repainted.
//
//   bench_canvas_frames [--frames N]
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/items.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <functional>
#include <random>

using namespace visual_editor;

namespace {

// One scene unit is one pixel of the base picture, so these sizes bound the picture, the
// annotation positions and the rectangle that the fit zoom shows.
constexpr int BASE_W = 6000;
constexpr int BASE_H = 4000;

// Every item is allocated here and handed to the scene by addItem, which then owns it. The kind
// cycles with i % 6, so 300 items give 50 of each of the six kinds.
void add_annotations(QGraphicsScene& scene, int count, unsigned seed) {
    std::mt19937 rng(seed);
    // Starts stop 400 and 300 short of the far edges and offsets stay below 300, so a shape's end
    // point lies inside the picture: at most 5600 + 300 = 5900 across and 3700 + 300 = 4000 down.
    std::uniform_real_distribution<double> x(0, BASE_W - 400), y(0, BASE_H - 300), s(20, 300);
    const QPen round(QColor("#111827"), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen square(QColor("#dc2626"), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    for (int i = 0; i < count; ++i) {
        const QPointF a(x(rng), y(rng));
        // Both offsets are at least 20, so b lies right of and below a, and QRectF(a, b) has a
        // positive width and height.
        const QPointF b = a + QPointF(s(rng), s(rng));
        QGraphicsItem* item = nullptr;
        switch (i % 6) {
        case 0: item = new EditableLineItem(QLineF(a, b), round); break;
        case 1: item = new EditableArrowItem(build_arrow_path(a, b, 18), round); break;
        case 2: item = new EditableRectItem(QRectF(a, b), square, QBrush(QColor(255, 255, 255, 80))); break;
        case 3: item = new EditableEllipseItem(QRectF(a, b), square, Qt::NoBrush); break;
        case 4: {
            QPainterPath path(a);
            // Draws a zigzag: x grows by 8 a step while y alternates between 15 and 0, so the last
            // point, k = 20, is a + (160, 0).
            for (int k = 1; k <= 20; ++k) path.lineTo(a + QPointF(k * 8, (k % 2) * 15));
            item = new EditablePencilItem(path, round);
            break;
        }
        default: {
            auto* t = new EditableTextItem(QStringLiteral("Note %1").arg(i), QFont(QStringLiteral("DejaVu Sans"), 24),
                                           QColor("#111827"));
            // The text's place comes from setPos, while the other kinds get scene coordinates in
            // their geometry.
            t->setPos(a);
            item = t;
        }
        }
        // i % 6 == 5 is the default branch above, the text items. Adding i stacks later items of a
        // band over earlier ones.
        item->setZValue(i % 6 == 5 ? Z_TEXT + i : Z_SHAPE + i);
        scene.addItem(item);
    }
}

// Milliseconds per synchronous full repaint of the view, over `frames`.
double per_frame(QGraphicsView& view, int frames, const std::function<void(int)>& before = {}) {
    // repaint() paints before it returns, where update() would only queue a request, so each call
    // in the loop is a frame of its own. The view must already be shown, since a hidden widget
    // ignores repaint().
    view.viewport()->repaint();  // warm-up
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i) {
        // The hook runs inside the timed span, so moving the scroll bar counts towards the pan
        // figures.
        if (before) before(i);
        view.viewport()->repaint();
    }
    // Nanoseconds to milliseconds, then per frame: 50,000,000 ns over 20 frames gives 2.5. frames
    // must not be zero.
    return double(t.nsecsElapsed()) / 1e6 / frames;
}

void setup_view(QGraphicsView& view, QGraphicsScene& scene) {
    view.setScene(&scene);
    view.setRenderHint(QPainter::Antialiasing, true);
    view.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // With full updates a scroll redraws the whole viewport instead of shifting its pixels and
    // painting the exposed strip.
    view.setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    view.resize(1920, 1080);
    view.show();
}

void set_zoom(QGraphicsView& view, double z, const QPointF& centre) {
    // scale() multiplies the current transform, so without the reset a zoom of 8 after a fit would
    // be 8 times the fit scale.
    view.resetTransform();
    view.scale(z, z);
    view.centerOn(centre);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. A value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int frames = 20;
    // Stopping one short of the end ignores a trailing --frames without a value. Text that is no
    // number reads as 0 and becomes 1 frame.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--frames") frames = std::max(1, atoi(argv[i + 1]));
    }
    const QPixmap base = QPixmap::fromImage(bench::gradient_picture(BASE_W, BASE_H));
    const QRectF canvas_rect(0, 0, BASE_W, BASE_H);
    const QPointF centre = canvas_rect.center();

    QGraphicsScene scene;
    scene.setSceneRect(canvas_rect.adjusted(-200, -200, 200, 200));
    scene.addItem(new CanvasBackgroundItem(canvas_rect));
    auto* base_item = new EditablePixmapItem(base);
    base_item->setFlag(QGraphicsItem::ItemIsMovable, false);
    scene.addItem(base_item);
    add_annotations(scene, 300, 1);
    // Declared after the scene and so destroyed before it; a view does not own the scene it shows.
    EditorCanvas canvas;
    canvas.setScene(&scene);
    canvas.resize(1920, 1080);
    canvas.show();

    QGraphicsScene floor_scene;
    floor_scene.setSceneRect(scene.sceneRect());
    auto* floor_item = floor_scene.addPixmap(base);
    // A pixmap item applies its own transformation mode when it paints, overriding the view's
    // smooth hint, and that mode is fast by default.
    floor_item->setTransformationMode(Qt::SmoothTransformation);
    QGraphicsView floor;
    setup_view(floor, floor_scene);
    // Delivers the pending show and resize events before the fits below depend on the viewport
    // size.
    QApplication::processEvents();

    auto fit = [&](QGraphicsView& v) { v.fitInView(canvas_rect, Qt::KeepAspectRatio); };
    fit(canvas);
    fit(floor);
    const double fit_ms = per_frame(canvas, frames);
    const double fit_floor_ms = per_frame(floor, frames);
    set_zoom(canvas, 1.0, centre);
    set_zoom(floor, 1.0, centre);
    const double z100_ms = per_frame(canvas, frames);
    const double z100_floor_ms = per_frame(floor, frames);
    set_zoom(canvas, 8.0, centre);
    set_zoom(floor, 8.0, centre);
    const double zoom800_ms = per_frame(canvas, frames);
    const double zoom800_floor_ms = per_frame(floor, frames);
    auto pan = [](QGraphicsView& v) {
        // Even steps go 40 pixels right and odd ones 40 back, so 50 steps end where they began. At
        // 800 % that is 5 scene units.
        return [&v](int i) { v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->value() + (i % 2 ? -40 : 40)); };
    };
    const double pan_ms = per_frame(canvas, 50, pan(canvas));
    const double pan_floor_ms = per_frame(floor, 50, pan(floor));

    fit(canvas);
    // Painting once at this zoom keeps its cost in memory out of the growth measured next.
    canvas.viewport()->repaint();
    const double rss_before = bench::rss_mb();
    // Alternates 0.3 and 0.25 so that each frame follows a zoom change; the returned time is not
    // used.
    per_frame(canvas, 200, [&](int i) { canvas.set_zoom_factor(i % 2 ? 0.25 : 0.3); });
    const double rss_growth = bench::rss_mb() - rss_before;

    // Tool switch over 2,000 items against one update of the same scene.
    add_annotations(scene, 1700, 2);
    fit(canvas);
    // Handles the repaint queued by the new items and the fit before the clock starts.
    QApplication::processEvents();
    const int switches = 20;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < switches; ++i) {
        canvas.set_active_tool(i % 2 ? TOOL_LINE : TOOL_SELECT);
        // The repaint that a switch queues happens here, inside the timed span.
        QApplication::processEvents();
    }
    const double switch_ms = double(t.nsecsElapsed()) / 1e6 / switches;
    t.restart();
    for (int i = 0; i < switches; ++i) {
        // Only the canvas shows this scene, so the floor view adds nothing to the figure.
        scene.update();
        QApplication::processEvents();
    }
    const double update_ms = double(t.nsecsElapsed()) / 1e6 / switches;

    std::printf("repaint at 100%%: %.2f ms (floor %.2f ms)\n", z100_ms, z100_floor_ms);
    std::printf("fit_ms=%.2f fit_floor_ms=%.2f zoom800_ms=%.2f zoom800_floor_ms=%.2f pan_ms=%.2f pan_floor_ms=%.2f "
                "switch_ms=%.3f update_ms=%.3f rss_growth_mb=%.1f\n",
                fit_ms, fit_floor_ms, zoom800_ms, zoom800_floor_ms, pan_ms, pan_floor_ms, switch_ms, update_ms,
                rss_growth);
    return 0;
}
