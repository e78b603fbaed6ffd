// Benchmark of the editor scene's pixel work on a 6000x4000 base picture:
// flattening it with 200 shapes and texts (side by side with ImageMagick
// drawing the same shapes onto the same base), one eraser dab against one
// QPainter ellipse of the dab's size on the same picture, the resident memory
// over a 1,000-dab stroke, and the memory that a crop, its undo and its redo
// of the 45-megapixel picture keep.
//
//   bench_scene_flatten [--magick PATH]
#include "app/visual_editor/scene.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <random>

using namespace visual_editor;

namespace {

// Every position range below is derived from this size, so a smaller picture needs the margins in
// draw_items and in the dab loop checked again.
constexpr int W = 6000;
constexpr int H = 4000;

// Adds the 200 items to the scene and writes the same drawing as MVG.
void draw_items(EditorScene& scene, QTextStream& mvg) {
    // The fixed seed makes each run draw the same shapes, so timings from different runs stay
    // comparable.
    std::mt19937 rng(7);
    // The margins keep both corners inside the picture: the first corner lies below 5500 across
    // and 3600 down, and adding at most 300 gives 5800 and 3900.
    std::uniform_real_distribution<double> x(100, W - 500), y(100, H - 400), s(30, 300);
    mvg << "stroke-linecap round\nstroke-linejoin round\n";
    for (int i = 0; i < 200; ++i) {
        // Whole coordinates print exactly in the MVG text, so both drawings get the same numbers.
        const QPointF a(std::round(x(rng)), std::round(y(rng)));
        const QPointF b = a + QPointF(std::round(s(rng)), std::round(s(rng)));
        // The five kinds take turns, which gives 40 items of each.
        switch (i % 5) {
        case 0:
            scene.commit_line(a, b, QColor("#111827"), 6);
            mvg << QStringLiteral("push graphic-context stroke '#111827' stroke-width 6 fill none line %1,%2 %3,%4 pop graphic-context\n")
                       .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
            break;
        case 1:
            scene.commit_rect(a, b, QColor("#dc2626"), 6, QColor(255, 255, 255));
            mvg << QStringLiteral("push graphic-context stroke '#dc2626' stroke-width 6 fill white rectangle %1,%2 %3,%4 pop graphic-context\n")
                       .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
            break;
        case 2:
            scene.commit_ellipse(a, b, QColor("#16a34a"), 6, std::nullopt);
            // MVG wants a centre and radii where the scene takes two corners: (100,100) and
            // (200,160) become centre 150,130 and radii 50,30. The radii are positive because b is
            // at least 30 right of and below a.
            mvg << QStringLiteral("push graphic-context stroke '#16a34a' stroke-width 6 fill none ellipse %1,%2 %3,%4 0,360 pop graphic-context\n")
                       .arg((a.x() + b.x()) / 2).arg((a.y() + b.y()) / 2).arg((b.x() - a.x()) / 2).arg((b.y() - a.y()) / 2);
            break;
        case 3: {
            scene.commit_arrow(a, b, QColor("#2563eb"), 6);
            const QPainterPath path = build_arrow_path(a, b, 18);
            QString d;
            for (int k = 0; k < path.elementCount(); ++k) {
                // Each element that is not a move is written as a straight line, so this copy is
                // exact only while the arrow path has no curves.
                const auto e = path.elementAt(k);
                d += QStringLiteral("%1 %2,%3 ").arg(e.isMoveTo() ? "M" : "L").arg(e.x).arg(e.y);
            }
            mvg << QStringLiteral("push graphic-context stroke '#2563eb' stroke-width 6 fill none path '%1' pop graphic-context\n").arg(d.trimmed());
            break;
        }
        default: {
            EditableTextItem* t = scene.place_text(a, QColor("#111827"), 24);
            t->setPlainText(QStringLiteral("Note %1").arg(i));
            t->stop_editing();
            // MVG places text by its baseline, hence the shift down by the font size of 32.
            mvg << QStringLiteral("push graphic-context fill '#111827' stroke none font-size 32 text %1,%2 'Note %3' pop graphic-context\n")
                       .arg(a.x()).arg(a.y() + 32).arg(i);
        }
        }
    }
    scene.clearSelection();
}

}  // namespace

int main(int argc, char** argv) {
    // This must be set before QApplication is constructed, which is when Qt picks its platform
    // plugin; a value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString magick = QStringLiteral("/usr/bin/convert");
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--magick") magick = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir dir;
    const double rss_start = bench::rss_mb();
    // Four bytes per pixel, which comes to about 92 MB.
    const double picture_mb = double(W) * H * 4 / (1024.0 * 1024.0);

    // Flattening.
    double flatten_ms = 0;
    // Stays -1 in the report when the ImageMagick program does not exist.
    double magick_ms = -1;
    {
        EditorScene scene;
        const QImage base = bench::gradient_picture(W, H);
        base.save(dir.filePath(QStringLiteral("base.ppm")));
        scene.load_base_pixmap(QPixmap::fromImage(base));
        QFile mvg_file(dir.filePath(QStringLiteral("shapes.mvg")));
        mvg_file.open(QIODevice::WriteOnly);
        QTextStream mvg(&mvg_file);
        draw_items(scene, mvg);
        // The stream buffers its text, so it is flushed before the file under it closes; otherwise
        // the end of the drawing could be missing when it is read back.
        mvg.flush();
        mvg_file.close();
        flatten_ms = bench::best_ms(3, [&] { (void)scene.render_to_image(); });
        // The drawing goes on the command line: the usual policy refuses
        // reading it from a file.
        mvg_file.open(QIODevice::ReadOnly);
        const QString drawing = QString::fromUtf8(mvg_file.readAll());
        if (QFile::exists(magick)) {
            // This time covers starting the process and reading the base picture as well as
            // drawing; the null: output leaves out encoding and writing a result.
            magick_ms = bench::best_ms(3, [&] {
                QProcess p;
                p.start(magick, {dir.filePath(QStringLiteral("base.ppm")), QStringLiteral("-draw"), drawing,
                                 QStringLiteral("null:")});
                p.waitForFinished(-1);
                if (p.exitCode() != 0) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
            });
        }
    }

    // One dab against one QPainter ellipse of the dab's size.
    double dab_ms = 0;
    double ellipse_ms = 0;
    double stroke_rss = 0;
    {
        // Read before the scene exists, so the stroke's figure includes the base picture itself,
        // as the budget of four pictures printed at the end does.
        const double before_scene = bench::rss_mb();
        EditorScene scene;
        scene.load_base_pixmap(QPixmap::fromImage(bench::gradient_picture(W, H)));
        const int radius = 18;
        scene.begin_eraser_stroke(QPointF(100, 100), radius);
        double peak = bench::rss_mb();
        const int dabs = 1000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < dabs; ++i) {
            // Dabs step 5 pixels right and drop 40 pixels every 50 dabs: dab 50 lands at
            // (350,140), the last at (5095,860). With 1,000 dabs the modulo never wraps.
            scene.extend_eraser_stroke(QPointF(100 + (i * 5) % (W - 200), 100 + (i / 50) * 40));
            // Memory is sampled inside the timed loop, so only every hundredth dab pays for a
            // reading.
            if (i % 100 == 0) peak = std::max(peak, bench::rss_mb());
        }
        // Taken before the commit, so the figure is the mean cost of extending the stroke, without
        // beginning or committing it.
        dab_ms = double(t.nsecsElapsed()) / 1e6 / dabs;
        peak = std::max(peak, bench::rss_mb());
        scene.commit_eraser_stroke();
        stroke_rss = peak - before_scene;

        QImage picture = bench::gradient_picture(W, H);
        t.restart();
        for (int i = 0; i < dabs; ++i) {
            // A new painter for each ellipse counts its setup and teardown in every dab.
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRect(100 + (i * 5) % (W - 200), 100 + (i / 50) * 40, 2 * radius, 2 * radius));
        }
        ellipse_ms = double(t.nsecsElapsed()) / 1e6 / dabs;
    }

    // Crop, undo and redo of a 45-megapixel picture.
    {
        const double before_scene = bench::rss_mb();
        EditorScene scene;
        scene.load_base_pixmap(QPixmap::fromImage(bench::gradient_picture(8200, 5500)));
        scene.set_selection_rect(QRectF(100, 100, 8000, 5300));
        scene.crop_to_selection();
        // Undo followed by redo ends in the cropped state with the command still on the stack, so
        // whatever the history holds is counted.
        scene.undo_stack->undo();
        scene.undo_stack->redo();
        // Read while the scene is still alive; its destructor would release the pictures being
        // measured. One such picture is about 172 MB.
        const double kept = bench::rss_mb() - before_scene;
        std::printf("crop/undo/redo of 8200x5500 keeps %.0f MB (one picture %.0f MB)\n", kept,
                    8200.0 * 5500 * 4 / (1024 * 1024));
    }
    std::printf("picture %.0f MB; stroke over base + 3 pictures = %.0f MB budget; start rss %.0f MB\n", picture_mb,
                4 * picture_mb, rss_start);
    std::printf("flatten_ms=%.1f magick_ms=%.1f dab_ms=%.3f ellipse_ms=%.3f stroke_rss_mb=%.0f\n", flatten_ms,
                magick_ms, dab_ms, ellipse_ms, stroke_rss);
    // The exit code does not depend on the figures; comparing them with the budget is left to
    // whoever reads the output.
    return 0;
}
