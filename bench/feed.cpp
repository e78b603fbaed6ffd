// All-folders feed: a shown 1600 × 1000 feed rebuilds over LIBRARY as the
// window does (no folder limit, 80 media files per folder). Prints the time
// of the rebuild call, the time from that call until every image tile in
// view shows its thumbnail (and how many tiles that is), the same after a jump
// to the middle of the feed, and the peak resident memory after scrolling
// through the whole feed one screen at a time, each screen filled. Beside it,
// vipsthumbnail -s 160 over the first screen's files with one process per
// core: the rebuild with its first screen and the peer run in turn three
// times; the last line gives their medians and the ratio, and the longest
// stretch in which the interface thread handled no events during them (a
// 5 ms heartbeat keeps an idle loop busy). An empty or missing LIBRARY is
// first filled with F (20) folders of 80 camera-like JPEGs each whose long
// side is SIDE (1600).
//
//   bench_feed LIBRARY [--folders F] [--side SIDE]
#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/folder_section.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QPixmap placeholder(int size) {
    QPixmap pix(size, size);
    pix.fill(QColor("#f2f2f2"));
    QPainter p(&pix);
    p.setPen(QColor("#c8c8c8"));
    p.drawRect(0, 0, size - 1, size - 1);
    return pix;
}

// The first `n` image tiles of the feed, top down: the first screen's files.
QStringList first_images(const ImageFeedPanel& panel, int n) {
    QStringList out;
    for (const auto& [key, sec] : panel.sections) {
        for (const QString& path : sec->shown_paths()) {
            if (out.size() >= n) break;
            if (feed_panel::_is_image_path(path)) out << path;
        }
        if (out.size() >= n) break;
    }
    return out;
}

// Runs the event loop until every image tile in view has reported; returns
// how many there were.
int wait_screen_filled(ImageFeedPanel& panel) {
    for (;;) {
        // Asleep between events (the heartbeat wakes it at least every 5 ms).
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (panel.scroll->verticalScrollBar()->maximum() <= 0) continue;  // not laid out yet
        const ImageFeedPanel::ViewCount c = panel.tiles_in_view();
        if (c.tiles > 0 && c.reported == c.tiles) return c.tiles;
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_feed LIBRARY [--folders F] [--side SIDE]\n");
        return 2;
    }
    QImageReader::setAllocationLimit(1024);
    const QString library = QString::fromLocal8Bit(argv[1]);
    int folders = 20;
    int side = 1600;
    for (int i = 2; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--folders") folders = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--side") side = QByteArray(argv[i + 1]).toInt();
    }
    if (folders < 1 || side < 16 || side > 6000) {
        std::fprintf(stderr, "bench_feed: --folders takes at least 1, --side 16 to 6000\n");
        return 2;
    }
    if (QDir(library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) {
        std::fprintf(stderr, "filling %s with %d folders of 80 JPEGs of %d px on the long side ...\n",
                     qPrintable(library), folders, side);
        for (int f = 0; f < folders; ++f)
            bench::fill_camera_jpegs(library + QStringLiteral("/shoot_%1").arg(f, 3, 10, QLatin1Char('0')), 80, side);
    }

    QElapsedTimer stall_clock;
    stall_clock.start();
    bench::StallMeter meter(stall_clock);
    app.installEventFilter(&meter);
    QTimer heartbeat;
    heartbeat.start(5);

    ImageFeedPanel panel(placeholder);
    panel.resize(1600, 1000);
    panel.show();
    QCoreApplication::processEvents();

    // Ours (rebuild, then the first screen filled) and the peer in turn.
    QTemporaryDir out_dir;
    std::vector<double> rebuilds, firsts, peers;
    int first_tiles = 0;
    bool peer_ok = true;
    QStringList files;
    double stall_ms = 0;
    for (int pair = 0; pair < 3; ++pair) {
        QElapsedTimer clock;
        clock.start();
        meter.reset();
        panel.rebuild_all_folders_feed_async(library, {}, std::nullopt, 80);
        rebuilds.push_back(clock.nsecsElapsed() / 1e6);
        first_tiles = wait_screen_filled(panel);
        firsts.push_back(clock.nsecsElapsed() / 1e6);
        stall_ms = std::max(stall_ms, meter.max_ms());
        if (pair == 0) std::fprintf(stderr, "%s\n", qPrintable(panel.lbl_status->text()));
        files = first_images(panel, first_tiles);
        const bench::PeerRun peer = bench::run_per_core(QStringLiteral("vipsthumbnail"),
                                                        {"-s", "160", "-o", out_dir.filePath("%s.jpg")}, files);
        peer_ok = peer_ok && peer.ok;
        peers.push_back(peer.seconds * 1000);
        std::fprintf(stderr, "pair %d: first screen %.0f ms, peer %.0f ms\n", pair + 1, firsts.back(), peers.back());
    }
    const double first_ms = median(firsts);
    const double peer_ms = median(peers);
    const double rebuild_ms = median(rebuilds);

    QScrollBar* bar = panel.scroll->verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    bar->setValue(bar->maximum() / 2);
    wait_screen_filled(panel);
    const double scrolled_ms = clock.nsecsElapsed() / 1e6;

    // The whole feed, one screen at a time.
    const int step = std::max(1, panel.scroll->viewport()->height());
    QElapsedTimer walk;
    walk.start();
    int screens = 0;
    for (int y = 0;; y += step) {
        bar->setValue(std::min(y, bar->maximum()));
        wait_screen_filled(panel);
        ++screens;
        if (y >= bar->maximum()) break;
    }
    std::fprintf(stderr, "screens=%d walk_s=%.1f loaded_now=%d\n", screens, walk.nsecsElapsed() / 1e9,
                 panel.loaded_thumbnail_count());

    // Jobs still decoding must end before the libraries shut down.
    panel.drop_pending_thumbnails();
    QThreadPool::globalInstance()->waitForDone();
    std::printf("peer vipsthumbnail_first_screen_ms=%.0f files=%lld ok=%d\n", peer_ms,
                static_cast<long long>(files.size()), peer_ok ? 1 : 0);
    std::printf("rebuild_ms=%.0f first_screen_ms=%.0f first_screen_tiles=%d peer_first_screen_ms=%.0f ratio=%.2f "
                "stall_ms=%.1f scrolled_screen_ms=%.0f peak_rss_mb=%.0f\n",
                rebuild_ms, first_ms, first_tiles, peer_ms, peer_ms > 0 ? first_ms / peer_ms : -1.0, stall_ms,
                scrolled_ms, bench::peak_rss_kb() / 1024.0);
    std::fflush(stdout);
    return 0;
}
