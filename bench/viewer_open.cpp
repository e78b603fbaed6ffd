// Photo viewer opening: a shown viewer opens each FILE on its own and the time
// runs from open_images until the view has first painted a picture at the
// fitted zoom; beside it, pairs interleaved, the peer: `djpeg` decoding the
// whole file in its own process, and a plain QImageReader decode (orientation
// applied). Each file is opened `rounds` times (the files in turn, so nothing
// stays warm), best times kept. Also times one live step of the fill-light,
// straighten and highlight sliders on the last image once its whole picture
// is in. Without FILE a generated 24 MP
// camera-like JPEG is used (see camera_photo), once as most encoders write it
// and once with a restart marker at every row of blocks (where the first look
// is cut at the markers rather than where the data falls into step); the last
// line gives both.
// Usage: bench_viewer_open [FILE...]   (offscreen or under a display)
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {
double peak_rss_mb() { return bench::peak_rss_kb() / 1024.0; }
double current_rss_mb() { return bench::rss_kb() / 1024.0; }

// A 6000 x 4000 stand-in for a camera picture: a smooth sky, a textured
// ground with hard-edged objects, lens softness and mild sensor noise. Saved
// at quality 92 with 4:2:0 chroma as cameras do, it takes about 6 MB. (Noise
// over the whole frame, or a picture clipped to white, makes the entropy
// decode a different share of the work than in a photograph.)
vips::VImage camera_photo(int seed) {
    using vips::VImage;
    const int w = 6000, h = 4000;
    const VImage xy = VImage::xyz(w, h);
    const VImage x = xy.extract_band(0), y = xy.extract_band(1);
    const VImage sky_t = y / double(h);
    const VImage sky = VImage::bandjoin({sky_t * 60 + 110, sky_t * 50 + 150, sky_t * -30 + 230});
    const auto perlin = [&](int cell, int s) {
        return VImage::perlin(w, h, VImage::option()->set("cell_size", cell)->set("seed", s));
    };
    const VImage tex = perlin(256, seed) * 0.5 + perlin(24, seed + 1) * 0.3 + perlin(3, seed + 2) * 0.6;
    const VImage ground = VImage::bandjoin({tex * 90 + 90, tex * 100 + 100, tex * 60 + 50});
    // libvips' sin and cos take degrees.
    const VImage horizon = (x * 0.09).sin() * 180 + h * 0.45;
    const VImage is_ground = y > horizon;
    const VImage cells = VImage::worley(w, h, VImage::option()->set("cell_size", 700)->set("seed", seed));
    const VImage shade = (x * 0.25).sin() * 25 + (y * 0.2).cos() * 25 + perlin(6, seed + 4) * 40;
    const VImage object = VImage::bandjoin({shade + 170, shade * 0.5 + 70, shade * -0.5 + 60});
    VImage img = ((cells < 160) & is_ground).ifthenelse(object, is_ground.ifthenelse(ground, sky)).gaussblur(0.5);
    const auto noise = [&](double sigma, int s) {
        return VImage::gaussnoise(w, h, VImage::option()->set("sigma", sigma)->set("mean", 0.0)->set("seed", s));
    };
    const VImage lum = noise(3.0, seed), chroma = noise(1.2, seed + 3);
    img = img + VImage::bandjoin({lum + chroma, lum, lum - chroma});
    return img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);
    QStringList files;
    for (int i = 1; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
    QTemporaryDir scratch;
    const bool generated = files.isEmpty();
    if (generated) {
        const vips::VImage photo = camera_photo(1);
        for (const int restart_interval : {0, 6000 / 16}) {
            files << scratch.filePath(restart_interval ? QStringLiteral("camera_restarts.jpg")
                                                       : QStringLiteral("camera.jpg"));
            photo.jpegsave(QFile::encodeName(files.last()).constData(),
                           vips::VImage::option()
                               ->set("Q", 92)
                               ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)
                               ->set("restart_interval", restart_interval));
        }
    }

    PhotoViewer viewer;
    viewer.resize(1800, 1000);
    viewer.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) app.processEvents(QEventLoop::AllEvents, 50);

    const int rounds = files.size() >= 12 ? 1 : std::max(1, 12 / int(files.size()));
    constexpr double kNone = std::numeric_limits<double>::max();
    QList<double> best_paint(files.size(), kNone), best_djpeg(files.size(), kNone);
    double best_decode = kNone;
    QList<double> rss_after;
    QElapsedTimer clock;
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype f = 0; f < files.size(); ++f) {
            const QString& file = files[f];
            clock.start();
            QImageReader reader(file);
            reader.setAutoTransform(true);
            const QImage plain = reader.read();
            best_decode = std::min(best_decode, clock.nsecsElapsed() / 1e6);
            if (plain.isNull()) {
                std::fprintf(stderr, "cannot decode %s\n", qPrintable(file));
                return 1;
            }

            // The peer: the whole file decoded by djpeg in its own process.
            QProcess djpeg;
            clock.start();
            djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), file});
            djpeg.waitForFinished(-1);
            if (djpeg.exitStatus() == QProcess::NormalExit && djpeg.exitCode() == 0)
                best_djpeg[f] = std::min(best_djpeg[f], clock.nsecsElapsed() / 1e6);

            bool fitted = false;
            double painted_ms = -1;
            QMetaObject::Connection c = QObject::connect(&viewer, &PhotoViewer::viewportPainted, [&] {
                if (fitted && painted_ms < 0) painted_ms = clock.nsecsElapsed() / 1e6;
            });
            // Queued after the viewer's own zero-delay fit: from here on a
            // paint shows a picture at the fitted zoom.
            QMetaObject::Connection shown = QObject::connect(&viewer, &PhotoViewer::pictureShown, [&] {
                QTimer::singleShot(0, [&] { fitted = true; });
            });
            clock.start();
            viewer.open_images({file}, 0);
            while (painted_ms < 0) app.processEvents(QEventLoop::WaitForMoreEvents);
            QObject::disconnect(c);
            QObject::disconnect(shown);
            // The whole picture follows; the next file waits for it.
            while (viewer.busy()) app.processEvents(QEventLoop::WaitForMoreEvents);
            best_paint[f] = std::min(best_paint[f], painted_ms);
            std::printf("%s open_to_paint_ms=%.1f zoom=%d%% rss_mb=%.0f\n", qPrintable(file), painted_ms,
                        viewer.view->zoom_pct(), current_rss_mb());
            std::fflush(stdout);
            rss_after << current_rss_mb();
        }
    }

    // One live step of each slider drag on the image shown (a press, one
    // value change: the time until the interface thread is back), then its
    // release and commit.
    const auto live_step = [&](QSlider* slider, int value) {
        slider->setSliderDown(true);
        clock.start();
        slider->setValue(value);
        const double ms = clock.nsecsElapsed() / 1e6;
        slider->setSliderDown(false);
        while (viewer.busy()) app.processEvents(QEventLoop::WaitForMoreEvents);
        return ms;
    };
    const double fill_ms = live_step(viewer.tools->fill_slider, 40);
    const double straighten_ms = live_step(viewer.tools->straight_slider, 40);
    const double highlight_ms = live_step(viewer.tools->highlight_slider, 40);
    std::printf("fill_light_live_step_ms=%.1f straighten_live_step_ms=%.1f highlight_live_step_ms=%.1f "
                "rss_first_mb=%.0f rss_last_mb=%.0f opens=%d\n",
                fill_ms, straighten_ms, highlight_ms, rss_after.value(0), rss_after.value(rss_after.size() - 1),
                int(rss_after.size()));
    if (generated) {
        std::printf("first_paint_ms=%.1f djpeg_ms=%.1f ratio=%.2f first_paint_restarts_ms=%.1f "
                    "djpeg_restarts_ms=%.1f ratio_restarts=%.2f qimagereader_ms=%.1f peak_rss_mb=%.0f\n",
                    best_paint[0], best_djpeg[0], best_paint[0] / best_djpeg[0], best_paint[1], best_djpeg[1],
                    best_paint[1] / best_djpeg[1], best_decode, peak_rss_mb());
    } else {
        const double paint = *std::min_element(best_paint.begin(), best_paint.end());
        const double djpeg = *std::min_element(best_djpeg.begin(), best_djpeg.end());
        std::printf("first_paint_ms=%.1f djpeg_ms=%.1f ratio=%.2f qimagereader_ms=%.1f peak_rss_mb=%.0f\n", paint,
                    djpeg, paint / djpeg, best_decode, peak_rss_mb());
    }
    return 0;
}
