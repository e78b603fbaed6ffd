// Interface-thread stalls of the image manager: a 20 ms ping timer runs on the
// interface thread while the window (offscreen, 1366x768) opens and steps
// onto generated 24 MP JPEGs, edits and applies, rotates a tile, upscales
// 2x (then de-noises the result), loads a feed of about 3,000 tiles, clears
// the thumbnail cache over a 3,000-file folder and moves 3,000 small files
// across volumes (/dev/shm to the disk). Each figure is the longest gap
// between two pings during that action, in ms; the last line holds them all.
// A tuning drag on the 24 MP photo (press, 50 steps 16 ms apart as a pointer
// moves, release and its commit) gives `tune_drag_ms`, its longest stall, and
// `tune_lag_ms`, how long after the last step its preview was on screen;
// `tune_drag_loaded_ms` is the same drag's stall while one busy process of
// this benchmark's own runs per core (each ends by itself within a minute).
// Usage: bench_ui_stalls [WORKDIR]   (default: a temporary folder)
#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/folder_section.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/imagemgr/window.h"
#include "app/ui/ui_seam.h"
#include "bench_support.h"
#include "image/image_io.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The longest gap between two ticks of a 20 ms timer on this thread.
class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(20);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        _worst = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }
    double stop() {
        tick();
        _timer.stop();
        return double(_worst);
    }

private:
    void tick() {
        const qint64 now = _clock.elapsed();
        _worst = std::max(_worst, now - _last);
        _last = now;
    }
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _worst = 0;
};

StallMeter* meter = nullptr;

// One turn of the event loop that sleeps until something happens (at most
// a 10 ms wake-up, so waiting costs no processor time).
void wait_for_events() {
    QTimer wake;
    wake.start(10);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until `done` holds (or `limit_ms` passes), then `settle_ms` more.
bool spin_until(const std::function<bool()>& done, int limit_ms = 120000, int settle_ms = 300) {
    QElapsedTimer t;
    t.start();
    bool ok = true;
    while (!done()) {
        if (t.elapsed() > limit_ms) {
            ok = false;
            break;
        }
        wait_for_events();
    }
    QElapsedTimer s;
    s.start();
    while (s.elapsed() < settle_ms) wait_for_events();
    return ok;
}

// One measured action: steps run in turn, each started from the event loop
// and waited for; the result is the longest stall over all of them.
struct Step {
    std::function<void()> start;
    std::function<bool()> done;
    int settle_ms = 300;
};

double measure(const char* name, const std::vector<Step>& steps) {
    meter->start();
    bool ok = true;
    for (const Step& s : steps) {
        bool started = false;
        QTimer::singleShot(0, [&] {
            s.start();
            started = true;
        });
        ok = spin_until([&] { return started && s.done(); }, 180000, s.settle_ms) && ok;
    }
    const double worst = meter->stop();
    bench::say(QStringLiteral("%1: longest stall %2 ms%3").arg(name).arg(worst).arg(ok ? "" : " (timed out)"));
    return worst;
}

QByteArray small_jpeg() {
    QImage img = bench::photo(320, 240, 7).convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 85);
    return bytes;
}

void write_copies(const QString& folder, int count, const QByteArray& bytes) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile f(QStringLiteral("%1/img_%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
}

int count_files(const QString& folder) { return int(QDir(folder).entryList(QDir::Files).size()); }

// Keeps one core busy for `seconds` (the loaded drag's competition).
int burn(int seconds) {
    QElapsedTimer t;
    t.start();
    volatile quint64 x = 1;
    while (t.elapsed() < qint64(seconds) * 1000)
        for (int i = 0; i < 1'000'000; ++i) x = x * 6364136223846793005ull + 1;
    return 0;
}

struct DragFigures {
    double stall_ms = 0;
    double lag_ms = 0;
};

// Press on the tuning slider `name`, 50 steps of 2 every 16 ms, release;
// the longest stall until the commit is in, and how long after the last
// step its preview came on screen.
DragFigures tune_drag(PhotoViewer* v, const QString& name) {
    QSlider* slider = nullptr;
    for (const auto& [n, s] : v->tools->tune_sliders())
        if (n == name) slider = s;
    QElapsedTimer clock;
    quint64 shown = 0;
    qint64 shown_at = 0;
    const QMetaObject::Connection watch =
        QObject::connect(v, &PhotoViewer::tunePreviewShown, [&](quint64 serial) {
            shown = serial;
            shown_at = clock.elapsed();
        });
    int step = 0;
    qint64 last_set_at = 0;
    quint64 last_asked = 0;
    QTimer pointer;
    pointer.setTimerType(Qt::PreciseTimer);
    pointer.setInterval(16);
    QObject::connect(&pointer, &QTimer::timeout, [&] {
        ++step;
        slider->setValue(step * 2);
        last_set_at = clock.elapsed();
        last_asked = v->tune_preview_asked();
        if (step == 50) pointer.stop();
    });
    meter->start();
    clock.start();
    slider->setSliderDown(true);
    pointer.start();
    const bool previewed = spin_until([&] { return step >= 50 && shown == last_asked; }, 60000, 0);
    DragFigures figures;
    figures.lag_ms = double(shown_at - last_set_at);
    slider->setSliderDown(false);
    const bool committed = spin_until([v] { return !v->busy() && v->edit_session.dirty(); }, 60000, 300);
    figures.stall_ms = meter->stop();
    QObject::disconnect(watch);
    bench::say(QStringLiteral("tune drag (%1): longest stall %2 ms, last preview %3 ms after the last step%4")
                   .arg(name)
                   .arg(figures.stall_ms)
                   .arg(figures.lag_ms)
                   .arg(previewed && committed ? "" : " (timed out)"));
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--burn") return burn(std::clamp(QByteArray(argv[2]).toInt(), 1, 60));
    // Per-user files of this run stay in a folder of its own.
    QTemporaryDir user;
    for (const char* key : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "APPDATA", "LOCALAPPDATA"})
        qputenv(key, QFile::encodeName(user.path() + QLatin1Char('/') + QLatin1String(key)));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);
    image_io::init(QCoreApplication::applicationFilePath());

    QTemporaryDir scratch;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const QString lib = work + QStringLiteral("/library");
    const QString photos = lib + QStringLiteral("/photos");
    const QString many = lib + QStringLiteral("/many");
    QTemporaryDir shm(QStringLiteral("/dev/shm/morel_bench_XXXXXX"));
    const QString move_from = shm.path() + QStringLiteral("/from");
    const QString move_to = work + QStringLiteral("/moved");

    bench::say(QStringLiteral("making fixtures in %1 …").arg(work));
    QDir().mkpath(photos);
    QStringList big;
    for (int i = 0; i < 2; ++i) {
        big << QStringLiteral("%1/camera_%2.jpg").arg(photos).arg(i);
        bench::camera_image(i + 1).jpegsave(QFile::encodeName(big.last()).constData(),
                                            vips::VImage::option()->set("Q", 90));
    }
    const QByteArray small = small_jpeg();
    for (int f = 0; f < 37; ++f) write_copies(QStringLiteral("%1/f%2").arg(lib).arg(f, 2, 10, QLatin1Char('0')), 80, small);
    write_copies(many, 3000, small);
    write_copies(move_from, 3000, small);
    QDir().mkpath(move_to);

    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    StallMeter m;
    meter = &m;

    ImageManagerWindow w;
    w.command_hooks.exec_dialog = [](QDialog&) { return int(QDialog::Accepted); };
    w.resize(1366, 768);
    w.show();
    spin_until([] { return true; }, 1000, 500);

    PhotoViewer* v = w.viewer;
    auto idle_on = [v](const QString& path) {
        return [v, path] { return !v->busy() && v->edit_session.ready() && v->edit_session.path() == path; };
    };

    const double open_ms = measure("open", {{[&] { w.open_viewer(big[0], big, 0); }, idle_on(big[0])},
                                            {[&] { v->next_image(); }, idle_on(big[1])}});
    // Tuning drags on the 24 MP photo, idle and then beside a busy process
    // per core; each ends with Cancel.
    auto cancel = [v] {
        v->tools->btn_cancel->click();
        spin_until([v] { return !v->busy() && !v->edit_session.dirty(); });
    };
    const DragFigures tune = tune_drag(v, QStringLiteral("Contrast"));
    cancel();
    std::vector<std::unique_ptr<QProcess>> burners;
    for (int i = 0; i < QThread::idealThreadCount(); ++i) {
        burners.push_back(std::make_unique<QProcess>());
        burners.back()->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--burn"), QStringLiteral("60")});
    }
    for (const auto& p : burners) p->waitForStarted();
    spin_until([] { return true; }, 1000, 500);
    const DragFigures loaded = tune_drag(v, QStringLiteral("Exposure"));
    for (const auto& p : burners) {
        p->kill();
        p->waitForFinished();
    }
    cancel();

    const double apply_ms =
        measure("apply", {{[&] { v->tools->btn_rotate_right->click(); }, [v] { return v->edit_session.dirty() && !v->busy(); }},
                          {[&] { v->tools->btn_apply->click(); }, [v] { return !v->edit_session.dirty() && !v->busy(); }}});
    // A tile's Rotate Left, as its menu entry asks the window: the file is
    // turned on disk and the viewer on it shows it turned.
    const QSize before_turn = QImageReader(big[1]).size();
    const double rotate_save_ms =
        measure("rotate_save", {{[&] { w.rotate_path_via_viewer(big[1], image_io::Turn::Left); },
                                 [&] {
                                     return QImageReader(big[1]).size() == before_turn.transposed() &&
                                            idle_on(big[1])() &&
                                            v->edit_session.preview().size() == before_turn.transposed();
                                 }}});
    const double upscale_ms =
        measure("upscale", {{[&] { v->tools->btn_upscale->click(); },
                             [v] { return v->edit_session.dirty() && !v->busy(); }}});
    const double denoise_ms =
        measure("denoise", {{[&] { v->tools->btn_denoise->click(); },
                             [v] { return v->edit_session.undo_stack().size() == 2 && !v->busy(); }}});
    v->tools->btn_cancel->click();
    spin_until([v] { return !v->busy(); });
    v->btn_back->click();

    w.state.library_root = lib;
    w.stage_feed_rebuild();
    w.show_feed();
    spin_until([] { return true; }, 1000, 300);
    ImageFeedPanel* feed = w.right_panel->feed;
    const double load_folders_ms =
        measure("load_folders", {{[&] { w.right_panel->btn_load->click(); },
                                  [feed] { return !feed->is_busy() && !feed->sections.isEmpty(); }, 1500}});
    int tiles = 0;
    for (const auto& [key, section] : feed->sections) tiles += section->tile_count();

    FolderViewPanel* fv = w.right_panel->folder_view;
    w.open_folder_in_ui(many);
    spin_until([fv] { return fv->pending_thumbnail_count() == 0 && fv->running_thumbnail_count() == 0; }, 120000, 300);
    const double clear_cache_ms =
        measure("clear_cache", {{[&] { w.action_clear_thumbnail_cache(); },
                                 [fv] { return fv->thumb_cache().size() >= 3000; }, 500}});

    w.open_folder_in_ui(move_from);
    spin_until([fv] { return fv->pending_thumbnail_count() == 0 && fv->running_thumbnail_count() == 0; }, 120000, 300);
    fv->list->selectAll();
    seam.reset();
    seam.paths << move_to;
    seam.buttons << QMessageBox::Yes;
    bool move_returned = false;
    const double move_3000_ms = measure("move_3000", {{[&] {
                                                           w.action_move_to_folder();
                                                           move_returned = true;
                                                       },
                                                       [&] { return move_returned && count_files(move_to) == 3000; }}});

    bench::say(QStringLiteral("feed_tiles=%1 moved=%2 left=%3 denoise_ms=%4 (figures on a shared machine)")
                   .arg(tiles)
                   .arg(count_files(move_to))
                   .arg(count_files(move_from))
                   .arg(denoise_ms));
    bench::say(QStringLiteral("open_ms=%1 apply_ms=%2 rotate_save_ms=%3 upscale_ms=%4 load_folders_ms=%5 "
                              "clear_cache_ms=%6 move_3000_ms=%7 tune_lag_loaded_ms=%8 tune_drag_ms=%9 tune_lag_ms=%10 "
                              "tune_drag_loaded_ms=%11")
                   .arg(open_ms)
                   .arg(apply_ms)
                   .arg(rotate_save_ms)
                   .arg(upscale_ms)
                   .arg(load_folders_ms)
                   .arg(clear_cache_ms)
                   .arg(move_3000_ms)
                   .arg(loaded.lag_ms)
                   .arg(tune.stall_ms)
                   .arg(tune.lag_ms)
                   .arg(loaded.stall_ms));
    return 0;
}
