// Folder view thumbnails: a shown 1200 × 800 panel opens DIR and jumps to the
// end of the grid at once. Prints how long until every image tile and until
// the tiles visible at the end have reported, the longest stretch in which the
// interface thread handled no events (a 5 ms heartbeat keeps an idle loop
// busy; the idle figure comes first), and the peak resident memory; beside it,
// vipsthumbnail -s 160 over the same files with one process per core, the two
// run in turn three times (the medians and their ratio on the last line).
// An empty or missing DIR is first filled with N (600) camera-like JPEGs whose
// long side is SIDE (6000: 6000 x 4000; 1600 and 800 are the sizes of the
// pictures the slate script and the batch resize make). Last, with the grid
// full, how long the interface thread is held by a listing of the folder, a
// change of sort order and one of the tile size (each the longest stretch
// without events until the change has settled; for a folder of 20,000 files,
// the grid shows its first 5,000).
//
//   bench_folder_view DIR [--files N] [--side SIDE]
#include "app/imagemgr/library/folder_view_panel.h"
#include "bench/bench_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QPixmap placeholder(int size) {
    QPixmap pix(size, size);
    pix.fill(QColor("#f2f2f2"));
    return pix;
}

double peak_rss_mb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run_for(int ms) {
    QElapsedTimer t;
    t.start();
    bench::wait_until([&] { return t.elapsed() >= ms; });
}

struct Run {
    int tiles = 0, done = 0, fail = 0;
    qsizetype visible = 0;
    double listing_ms = 0, ms = 0, visible_ms = 0, stall_ms = 0;
};

// Lists the panel's grid by `list_it` (open a folder, change the sort order)
// and waits until every image tile has reported.
Run list_and_wait(FolderViewPanel& panel, const std::function<void()>& list_it, QElapsedTimer& clock,
                  bench::StallMeter& meter) {
    Run out;
    QSet<QString> waiting_visible;
    QSet<QString> reported;
    bool visible_known = false;
    qint64 t_visible = -1;
    const QMetaObject::Connection c =
        QObject::connect(&panel, &FolderViewPanel::thumbnail_reported, [&](const QString& path, bool ok) {
            ++(ok ? out.done : out.fail);
            reported.insert(path);
            if (visible_known && waiting_visible.remove(path) && waiting_visible.isEmpty() && t_visible < 0)
                t_visible = clock.nsecsElapsed();
        });

    meter.reset();
    const qint64 t0 = clock.nsecsElapsed();
    list_it();
    const qint64 t_listed = clock.nsecsElapsed();
    panel.list->doItemsLayout();
    panel.list->scrollToBottom();
    QCoreApplication::processEvents();
    const QRect view = panel.list->viewport()->rect();
    for (int row = 0; row < panel.list->count(); ++row) {
        QListWidgetItem* item = panel.list->item(row);
        if (item->data(Qt::UserRole + 1).toString() == QLatin1String("image") &&
            panel.list->visualItemRect(item).intersects(view) &&
            !reported.contains(item->data(Qt::UserRole).toString()))
            waiting_visible.insert(item->data(Qt::UserRole).toString());
    }
    out.visible = waiting_visible.size();
    visible_known = true;
    // Every visible tile reported before the set was known.
    if (waiting_visible.isEmpty()) t_visible = clock.nsecsElapsed();

    out.tiles = static_cast<int>(panel.image_items().size());
    bench::wait_until([&] { return out.done + out.fail >= out.tiles; });
    const qint64 t_all = clock.nsecsElapsed();
    out.stall_ms = meter.max_ms();
    if (t_visible < 0) t_visible = t_all;
    QObject::disconnect(c);
    out.listing_ms = (t_listed - t0) / 1e6;
    out.ms = (t_all - t0) / 1e6;
    out.visible_ms = (t_visible - t0) / 1e6;
    return out;
}

Run open_and_wait(FolderViewPanel& panel, const QString& dir, QElapsedTimer& clock, bench::StallMeter& meter) {
    return list_and_wait(panel, [&] { panel.open_folder(dir); }, clock, meter);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_folder_view DIR [--files N] [--side SIDE]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    int count = 600;
    int side = 6000;
    for (int i = 2; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--files") count = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--side") side = QByteArray(argv[i + 1]).toInt();
    }
    if (count < 1 || side < 16 || side > 6000) {
        std::fprintf(stderr, "bench_folder_view: --files takes at least 1, --side 16 to 6000\n");
        return 2;
    }
    if (QDir(dir).entryList(QDir::Files).isEmpty()) {
        std::fprintf(stderr, "filling %s with %d JPEGs of %d px on the long side ...\n", qPrintable(dir), count,
                     side);
        bench::fill_camera_jpegs(dir, count, side);
    }
    // The peer makes the thumbnails of the files the grid shows (its first
    // 5,000 by name).
    QStringList files;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) files << QDir(dir).filePath(name);
    if (files.size() > 5000) files.resize(5000);

    QElapsedTimer clock;
    clock.start();
    bench::StallMeter meter(clock);
    app.installEventFilter(&meter);
    QTimer heartbeat;
    heartbeat.start(5);

    FolderViewPanel panel(placeholder);
    panel.resize(1200, 800);
    panel.show();
    run_for(300);
    meter.reset();
    run_for(1000);
    const double idle_stall = meter.max_ms();

    const QString vipsthumbnail = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    QTemporaryDir out_dir;
    auto peer = [&] {
        const bench::PeerRun r = bench::run_per_core(
            vipsthumbnail, {QStringLiteral("-s"), QStringLiteral("160"), QStringLiteral("-o"), out_dir.filePath("%s.jpg")},
            files);
        return r.ok ? r.seconds * 1000 : -1.0;
    };

    // A first pass of each warms the file cache; then ours and the peer in turn.
    open_and_wait(panel, dir, clock, meter);
    if (!vipsthumbnail.isEmpty()) peer();
    std::vector<double> ours_ms, peer_ms;
    Run first;
    double worst_stall = 0;
    for (int pair = 0; pair < 3; ++pair) {
        const Run r = open_and_wait(panel, dir, clock, meter);
        if (pair == 0) first = r;
        worst_stall = std::max(worst_stall, r.stall_ms);
        ours_ms.push_back(r.ms);
        if (!vipsthumbnail.isEmpty()) peer_ms.push_back(peer());
        std::fprintf(stderr, "pair %d: ours %.0f ms, peer %.0f ms\n", pair + 1, r.ms,
                     peer_ms.empty() ? -1.0 : peer_ms.back());
    }
    const double ours = median(ours_ms);
    const double theirs = peer_ms.empty() ? -1 : median(peer_ms);

    // With the grid full: the sort order changed (a new listing, every
    // thumbnail made again), then the tile size changed.
    const Run sorted = list_and_wait(
        panel, [&] { panel.set_sort(QStringLiteral("name"), QStringLiteral("desc")); }, clock, meter);
    meter.reset();
    panel.set_thumb_size(200);
    run_for(500);
    const double size_stall = meter.max_ms();

    std::printf("idle_stall_ms=%.1f listing_ms=%.1f visible_tiles=%lld side=%d\n", idle_stall, first.listing_ms,
                static_cast<long long>(first.visible), side);
    std::printf("tiles=%d done=%d fail=%d ms=%.0f visible_ms=%.0f stall_ms=%.1f sort_stall_ms=%.1f "
                "size_stall_ms=%.1f rss_mb=%.0f peer_ms=%.0f ratio=%.2f\n",
                first.tiles, first.done, first.fail, ours, first.visible_ms, worst_stall, sorted.stall_ms, size_stall,
                peak_rss_mb(), theirs, theirs > 0 ? ours / theirs : -1.0);
    // Jobs still decoding must end before the libraries shut down.
    panel.drop_pending_thumbnails();
    thumbs::pool().threads()->waitForDone();
    return 0;
}
