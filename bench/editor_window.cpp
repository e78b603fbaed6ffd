// Benchmark of the editor window's file work, side by side with the vips
// command: opening a 45-megapixel JPEG the way Open Image reads it, against
// `vips copy` of the same file, and one autosave tick (flatten and encode) of
// a 6000x4000 drawing with 200 items, against `vips jpegsave` of the same
// pixels; with the peak resident memory that the tick adds. The two sides
// of each pair run in turns, best of five each. Then the window's own
// autosave tick on a 15000x10000 (150-megapixel) drawing: the longest time
// the interface thread does not get back to its event loop while the tick
// runs (a 1 ms heartbeat timer measures the gaps), worst of three ticks.
// Last, Save over a known PNG of a 10000x10000 (100-megapixel) drawing, as
// the window runs it: the longest pause of the interface thread (a 20 ms
// timer measures the gaps) and the whole time to the "Saved" message, worst
// of two saves. Then Copy Canvas to Clipboard, Rotate Right, Flip Horizontal
// and Crop to Selection on the same 100-megapixel drawing in the window on
// screen: each command's longest pause (20 ms beats) and its whole time to
// its status message; last, the first eraser stroke on a fresh drawing of
// the same kind: its longest pause from the press (which flattens the
// drawing) to the stroke's undo step. `--commands` runs only that last part,
// on a drawing of `--megapixels` (100 by default; 250 is the largest picture
// the program opens). Last, Open Image of a 24-megapixel camera-like JPEG in
// the window on screen: the longest pause (20 ms beats) from the command to
// its "Opened" message, worst of three, beside the same open read on the
// interface thread as it was before (`--open` runs only this).
//
//   bench_editor_window [--vips PATH] [--commands [--megapixels N]] [--open]
#include "bench/bench_support.h"

#include "app/platform/safe_files.h"
#include "app/ui/ui_seam.h"
#include "app/visual_editor/autosave.h"
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/file_io.h"
#include "app/visual_editor/scene.h"
#include "app/visual_editor/toolbar.h"
#include "app/visual_editor/window.h"
#include "image/image_io.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImageReader>
#include <QMouseEvent>
#include <QUndoStack>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <tuple>

using namespace visual_editor;

namespace {

constexpr int ROUNDS = 5;

// Peak resident memory since the last reset_peak(), in MiB.
double peak_mb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void reset_peak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Adds `count` shapes and notes spread over a canvas of `w` x `h`.
void draw_items(EditorScene& scene, int w, int h, int count) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(100, w - 500), y(100, h - 400), s(30, 300);
    for (int i = 0; i < count; ++i) {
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
}

// The longest gap between beats of a `beat_ms` timer and the whole time, in
// ms, from `start` (called from the event loop with it) until the loop quits:
// through `start`'s own wiring, or at a beat once `done` says so.
std::pair<double, double> longest_pause(QObject* context, int beat_ms, const std::function<void(QEventLoop&)>& start,
                                        const std::function<bool()>& done = {}) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QEventLoop loop;
    QTimer beat;
    beat.setInterval(beat_ms);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done && done()) loop.quit();
    });
    QTimer::singleShot(0, context, [&] { start(loop); });
    clock.start();
    beat.start();
    loop.exec();
    const qint64 now = clock.elapsed();
    return {double(std::max(longest, now - last)), double(now)};
}

// One autosave tick of the window, from the timer's call to the written file:
// the longest gap between 1 ms heartbeats and the whole time, in ms.
std::pair<double, double> autosave_stall(VisualEditorWindow& window) {
    return longest_pause(&window, 1, [&](QEventLoop& loop) {
        QObject::connect(window.autosaver(), &Autosaver::saved, &loop, &QEventLoop::quit);
        if (!window.autosaver()->tick(*window.scene)) loop.quit();
    });
}

// One Save of the window, from the command to its "Saved" message: the
// longest gap between beats of a 20 ms timer and the whole time, in ms.
std::pair<double, double> save_stall(VisualEditorWindow& window) {
    window.status->clearMessage();
    return longest_pause(
        &window, 20, [&](QEventLoop&) { window.save_image(); },
        [&] { return window.status->currentMessage().startsWith(QStringLiteral("Saved ")); });
}

// One window command, from its call to its status message: the longest gap
// between beats of a 20 ms timer and the whole time, in ms.
std::pair<double, double> command_stall(VisualEditorWindow& window, const std::function<void()>& command,
                                        const QString& message) {
    window.status->clearMessage();
    return longest_pause(
        &window, 20, [&](QEventLoop&) { command(); },
        [&] { return window.status->currentMessage() == message; });
}

// A mouse event at a scene point, sent to the canvas as the user's.
void send_mouse(EditorCanvas* canvas, QEvent::Type type, const QPointF& p, Qt::MouseButton button,
                Qt::MouseButtons held) {
    const QPoint local = canvas->mapFromScene(p);
    QMouseEvent event(type, local, canvas->viewport()->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas->viewport(), &event);
}

// One eraser stroke across the middle of the canvas (press, four moves,
// release, as the user's events), from the press to its undo step: the
// longest gap between beats of a 20 ms timer and the whole time, in ms.
std::pair<double, double> erase_stall(VisualEditorWindow& window) {
    Q_EMIT window.tool_panel->toolSelected(TOOL_ERASER);
    const QPointF middle = window.scene->canvas_rect().center();
    return longest_pause(
        &window, 20,
        [&](QEventLoop&) {
            send_mouse(window.canvas, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
            for (int i = 1; i <= 4; ++i) {
                send_mouse(window.canvas, QEvent::MouseMove, middle + QPointF(40 * i, 10 * i), Qt::NoButton,
                           Qt::LeftButton);
            }
            send_mouse(window.canvas, QEvent::MouseButtonRelease, middle + QPointF(160, 40), Qt::LeftButton,
                       Qt::NoButton);
        },
        [&] {
            // The stroke starts the history anew, with its step.
            const QUndoStack* history = window.scene->undo_stack;
            return !window.is_busy() && history->count() == 1 && history->command(0)->text() == QStringLiteral("Crop");
        });
}

// A picture of `w` x `h` with 200 items on it, in the window.
void load_drawing(VisualEditorWindow& window, int w, int h) {
    window.scene->load_base_pixmap(QPixmap::fromImage(bench::gradient_picture(w, h)));
    draw_items(*window.scene, w, h, 200);
    QCoreApplication::processEvents();
}

// The four flattening commands on a drawing of `megapixels` (a square up to
// 100, 20000 wide above) with 200 items, then the first eraser stroke on a
// fresh one, as key=value figures.
QString command_stalls(int megapixels) {
    const int w = megapixels <= 100 ? int(std::lround(std::sqrt(megapixels * 1e6))) : 20000;
    const int h = int(std::lround(megapixels * 1e6 / w));
    VisualEditorWindow window;
    window.show();
    load_drawing(window, w, h);
    const std::pair<const char*, std::function<std::pair<double, double>()>> commands[] = {
        {"copy", [&] { return command_stall(window, [&] { window.copy_canvas_to_clipboard(); },
                                            QStringLiteral("Canvas copied to clipboard")); }},
        {"rotate", [&] { return command_stall(window, [&] { window.rotate_right(); },
                                              QStringLiteral("Rotated right 90\u00B0")); }},
        {"flip", [&] { return command_stall(window, [&] { window.flip_horizontal(); },
                                            QStringLiteral("Flipped horizontally")); }},
        {"crop", [&] {
             const QRectF canvas = window.scene->canvas_rect();
             window.scene->set_selection_rect(canvas.adjusted(100, 100, -100, -100));
             return command_stall(window, [&] { window.crop_to_selection(); },
                                  QStringLiteral("Cropped to selection"));
         }},
        {"erase", [&] {
             QGuiApplication::clipboard()->clear();
             window.scene->clear_content_items();
             load_drawing(window, w, h);
             return erase_stall(window);
         }},
    };
    QString line;
    for (const auto& [name, run] : commands) {
        const auto [stall, total] = run();
        line += QStringLiteral("%1_%2mp_stall_ms=%3 %1_%2mp_ms=%4 ")
                    .arg(QLatin1String(name))
                    .arg(megapixels)
                    .arg(stall, 0, 'f', 0)
                    .arg(total, 0, 'f', 0);
    }
    QGuiApplication::clipboard()->clear();
    window.scene->clear_content_items();
    return line.trimmed();
}

// Open Image of a 24-megapixel camera-like JPEG, the window on screen and
// the chooser answering at once: the longest pause of the interface thread
// and the whole time to the "Opened" message, in ms, worst of three.
std::tuple<double, double, double> open_stalls() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("camera_24mp.jpg"));
    bench::camera_image(1).jpegsave(QFile::encodeName(path).constData(), vips::VImage::option()->set("Q", 90));
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    VisualEditorWindow window;
    window.resize(1366, 768);
    window.show();
    QCoreApplication::processEvents();
    double stall = 0;
    double total = 0;
    for (int round = 0; round < 3; ++round) {
        seam.paths << path;
        // The discard question of the picture opened before.
        seam.buttons << QMessageBox::Yes;
        const auto [s, t] = command_stall(window, [&] { window.open_image(); },
                                          QStringLiteral("Opened camera_24mp.jpg"));
        bench::say(QStringLiteral("open %1: longest pause %2 ms, %3 ms in all").arg(round + 1).arg(s).arg(t));
        stall = std::max(stall, s);
        total = std::max(total, t);
    }
    // The reference: the picture read where the command runs.
    seam.paths << path;
    const double inline_stall = command_stall(window, [&] {
        const auto opened = open_image_via_dialog(&window);
        if (opened) window.scene->load_base_pixmap(opened->first);
        window.status->showMessage(QStringLiteral("Opened camera_24mp.jpg"), 3000);
    }, QStringLiteral("Opened camera_24mp.jpg")).first;
    window.scene->clear_content_items();
    return {stall, total, inline_stall};
}

double run_ms(const QString& program, const QStringList& args) {
    return bench::best_ms(1, [&] {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(-1);
        if (p.exitCode() != 0) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Per-user files of this run (the recent-files list) stay in a folder of its own.
    QTemporaryDir user;
    for (const char* key : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "APPDATA", "LOCALAPPDATA"})
        qputenv(key, QFile::encodeName(user.path() + QLatin1Char('/') + QLatin1String(key)));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program does at start: camera-sized pictures exceed Qt's default.
    QImageReader::setAllocationLimit(2048);
    QString vips = QStringLiteral("/usr/bin/vips");
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--vips") vips = QString::fromLocal8Bit(argv[i + 1]);
    }
    int megapixels = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--megapixels") megapixels = std::clamp(QByteArray(argv[i + 1]).toInt(), 1, 250);
    }
    image_io::init(QCoreApplication::applicationFilePath());
    if (app.arguments().contains(QStringLiteral("--open"))) {
        const auto [stall, total, inline_stall] = open_stalls();
        std::printf("open_24mp_inline_ms=%.0f open_24mp_total_ms=%.0f open_24mp_ms=%.0f\n", inline_stall, total, stall);
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("--commands"))) {
        bench::say(command_stalls(megapixels));
        return 0;
    }
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("camera.jpg"));
    bench::gradient_picture(8200, 5500).save(jpeg, "JPEG", 90);

    // Each side's best of five, taken in turns, so that a change in the
    // machine's load hits both alike.
    double open_ms = 1e18;
    double vips_open_ms = 1e18;
    for (int round = 0; round < ROUNDS; ++round) {
        open_ms = std::min(open_ms, bench::best_ms(1, [&] { (void)QPixmap::fromImage(read_image_upright(jpeg).value_or(QImage())); }));
        vips_open_ms = std::min(
            vips_open_ms, run_ms(vips, {QStringLiteral("copy"), jpeg, dir.filePath(QStringLiteral("copy.v"))}));
    }

    EditorScene scene;
    scene.load_base_pixmap(QPixmap::fromImage(bench::gradient_picture(6000, 4000)));
    draw_items(scene, 6000, 4000, 200);
    const QString autosave = dir.filePath(QStringLiteral("morel_autosave_bench.jpg"));
    const double rss_before = bench::rss_mb();
    reset_peak();
    // What a tick does, on one thread: take the layers, flatten, encode and
    // commit the file.
    auto tick = [&] {
        const QImage image = compose(*scene.flat_picture());
        platform::commit_file(autosave, encode_image(image, autosave), platform::CommitMode::Replace);
    };
    tick();
    const double tick_rss = peak_mb() - rss_before;
    const QString flat = dir.filePath(QStringLiteral("flat.png"));
    scene.render_to_image().save(flat, "PNG", 0);
    const QString flat_v = dir.filePath(QStringLiteral("flat.v"));
    QProcess::execute(vips, {QStringLiteral("copy"), flat, flat_v});
    double tick_ms = 1e18;
    double vips_save_ms = 1e18;
    for (int round = 0; round < ROUNDS; ++round) {
        tick_ms = std::min(tick_ms, bench::best_ms(1, tick));
        vips_save_ms = std::min(
            vips_save_ms, run_ms(vips, {QStringLiteral("jpegsave"), flat_v, dir.filePath(QStringLiteral("vips.jpg"))}));
    }

    // The window's tick on 150 megapixels, the autosave file in a folder of
    // our own.
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    double stall_ms = 0;
    double autosave_ms = 0;
    {
        VisualEditorWindow window;
        window.scene->load_base_pixmap(QPixmap::fromImage(bench::gradient_picture(15000, 10000)));
        draw_items(*window.scene, 15000, 10000, 200);
        for (int round = 0; round < 3; ++round) {
            // A change, so that the tick is not skipped.
            window.scene->commit_line(QPointF(10, 10 + round), QPointF(400, 300), Qt::green, 4);
            const auto [stall, total] = autosave_stall(window);
            stall_ms = std::max(stall_ms, stall);
            autosave_ms = std::max(autosave_ms, total);
        }
        window.autosaver()->remove_file();
    }
    // Save over a known PNG of 100 megapixels, the window on screen.
    double save_stall_ms = 0;
    double save_ms = 0;
    {
        VisualEditorWindow window;
        window.show();
        window.scene->load_base_pixmap(QPixmap::fromImage(bench::gradient_picture(10000, 10000)));
        draw_items(*window.scene, 10000, 10000, 200);
        window.current_file_path = dir.filePath(QStringLiteral("saved.png"));
        QCoreApplication::processEvents();
        for (int round = 0; round < 2; ++round) {
            const auto [stall, total] = save_stall(window);
            save_stall_ms = std::max(save_stall_ms, stall);
            save_ms = std::max(save_ms, total);
        }
        window.scene->clear_content_items();
    }
    std::printf("one canvas picture %.0f MB\n", 6000.0 * 4000 * 4 / (1024 * 1024));
    const QString commands = command_stalls(100);
    const auto [open_stall_ms, open_total_ms, open_inline_ms] = open_stalls();
    std::printf("open_ms=%.0f vips_open_ms=%.0f tick_ms=%.0f vips_save_ms=%.0f tick_rss_mb=%.0f "
                "autosave_150mp_stall_ms=%.0f autosave_150mp_ms=%.0f save_100mp_stall_ms=%.0f save_100mp_ms=%.0f %s "
                "open_24mp_inline_ms=%.0f open_24mp_total_ms=%.0f open_24mp_ms=%.0f\n",
                open_ms, vips_open_ms, tick_ms, vips_save_ms, tick_rss, stall_ms, autosave_ms, save_stall_ms,
                save_ms, qPrintable(commands), open_inline_ms, open_total_ms, open_stall_ms);
    return 0;
}
