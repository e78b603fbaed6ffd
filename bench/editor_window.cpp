// Benchmark of the editor window's file work, side by side with the vips
// command: opening a 45-megapixel JPEG the way Open Image reads it, against
// `vips copy` of the same file, and one autosave tick (flatten and encode) of
// a 6000x4000 drawing with 200 items, against `vips jpegsave` of the same
// pixels; with the resident memory that the tick adds.
//
//   bench_editor_window [--vips PATH]
#include "bench/bench_util.h"

#include "app/visual_editor/file_io.h"
#include "app/visual_editor/scene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace visual_editor;

namespace {

template <class F>
double best_ms(int runs, F&& f) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

double run_ms(const QString& program, const QStringList& args) {
    return best_ms(3, [&] {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(-1);
        if (p.exitCode() != 0) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString vips = QStringLiteral("/usr/bin/vips");
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--vips") vips = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("camera.jpg"));
    bench::gradient_picture(8200, 5500).save(jpeg, "JPEG", 90);

    const double open_ms = best_ms(3, [&] { (void)QPixmap::fromImage(read_image_upright(jpeg)); });
    const double vips_open_ms = run_ms(vips, {QStringLiteral("copy"), jpeg, dir.filePath(QStringLiteral("copy.v"))});

    EditorScene scene;
    scene.load_base_pixmap(QPixmap::fromImage(bench::gradient_picture(6000, 4000)));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(100, 5500), y(100, 3600), s(30, 300);
    for (int i = 0; i < 200; ++i) {
        const QPointF a(x(rng), y(rng));
        const QPointF b = a + QPointF(s(rng), s(rng));
        if (i % 4 == 3) {
            scene.place_text(a, Qt::black, 24)->setPlainText(QStringLiteral("Note %1").arg(i));
        } else if (i % 4 == 2) {
            scene.commit_ellipse(a, b, Qt::red, 6, std::nullopt);
        } else if (i % 4 == 1) {
            scene.commit_arrow(a, b, Qt::blue, 6);
        } else {
            scene.commit_rect(a, b, Qt::black, 6, QColor(255, 255, 255, 90));
        }
    }
    scene.clearSelection();
    const QString autosave = dir.filePath(QStringLiteral("morel_autosave_bench.jpg"));
    const double rss_before = bench::rss_mb();
    double rss_peak = rss_before;
    const double tick_ms = best_ms(3, [&] {
        const QImage image = scene.render_to_image();
        const QByteArray bytes = encode_image(image, autosave);
        rss_peak = std::max(rss_peak, bench::rss_mb());
        QFile f(autosave);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    });
    const QString flat = dir.filePath(QStringLiteral("flat.png"));
    scene.render_to_image().save(flat, "PNG", 0);
    const QString flat_v = dir.filePath(QStringLiteral("flat.v"));
    QProcess::execute(vips, {QStringLiteral("copy"), flat, flat_v});
    const double vips_save_ms =
        run_ms(vips, {QStringLiteral("jpegsave"), flat_v, dir.filePath(QStringLiteral("vips.jpg"))});
    std::printf("one canvas picture %.0f MB\n", 6000.0 * 4000 * 4 / (1024 * 1024));
    std::printf("open_ms=%.0f vips_open_ms=%.0f tick_ms=%.0f vips_save_ms=%.0f tick_rss_mb=%.0f\n", open_ms,
                vips_open_ms, tick_ms, vips_save_ms, rss_peak - rss_before);
    return 0;
}
