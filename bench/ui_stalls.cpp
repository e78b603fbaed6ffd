// Interface-thread stalls of the image manager: a 20 ms ping timer runs on the
// interface thread while the window (offscreen, 1366x768) opens and steps
// onto generated 24 MP JPEGs, edits and applies, rotates and saves, upscales
// 2x (then de-noises the result), loads a feed of about 3,000 tiles, clears
// the thumbnail cache over a 3,000-file folder and moves 3,000 small files
// across volumes (/dev/shm to the disk). Each figure is the longest gap
// between two pings during that action, in ms; the last line holds them all.
// Usage: bench_ui_stalls [WORKDIR]   (default: a temporary folder)
#include "app/imagemgr/feed_panel.h"
#include "app/imagemgr/folder_section.h"
#include "app/imagemgr/folder_view_panel.h"
#include "app/imagemgr/photo_viewer.h"
#include "app/imagemgr/right_stack_panel.h"
#include "app/imagemgr/viewer_tools_panel.h"
#include "app/imagemgr/window.h"
#include "app/ui/ui_seam.h"
#include "bench_support.h"
#include "tools/image_io.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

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

}  // namespace

int main(int argc, char** argv) {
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

    platform::RecordingUiSeam seam;
    platform::ScopedUiSeam scoped(&seam);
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
    const double apply_ms =
        measure("apply", {{[&] { v->tools->btn_rotate_right->click(); }, [v] { return v->edit_session.dirty() && !v->busy(); }},
                          {[&] { v->tools->btn_apply->click(); }, [v] { return !v->edit_session.dirty() && !v->busy(); }}});
    int saved = 0;
    QObject::connect(v, &PhotoViewer::fileSaved, [&saved] { ++saved; });
    const double rotate_save_ms = measure("rotate_save", {{[&] {
                                                               saved = 0;
                                                               v->rotate_left_and_save();
                                                           },
                                                           [&] { return saved == 1 && idle_on(big[1])(); }}});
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
                                 [fv] { return fv->_thumb_cache.size() >= 3000; }, 500}});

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
                              "clear_cache_ms=%6 move_3000_ms=%7")
                   .arg(open_ms)
                   .arg(apply_ms)
                   .arg(rotate_save_ms)
                   .arg(upscale_ms)
                   .arg(load_folders_ms)
                   .arg(clear_cache_ms)
                   .arg(move_3000_ms));
    return 0;
}
