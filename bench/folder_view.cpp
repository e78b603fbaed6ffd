// Folder view thumbnails: a shown 1200 × 800 panel opens DIR and jumps to the
// end of the grid at once. Prints how long until every image tile and until
// the tiles visible at the end have reported, the longest stretch in which the
// interface thread handled no events (a 5 ms heartbeat keeps an idle loop
// busy; the idle figure comes first), and the peak resident memory.
#include "app/imagemgr/folder_view_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

class StallMeter : public QObject {
public:
    explicit StallMeter(QElapsedTimer& clock) : _clock(clock) {}
    void reset() {
        _max = 0;
        _last = _clock.nsecsElapsed();
    }
    double max_ms() const { return _max / 1e6; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        const qint64 now = _clock.nsecsElapsed();
        _max = std::max(_max, now - _last);
        _last = now;
        return false;
    }

private:
    QElapsedTimer& _clock;
    qint64 _last = 0;
    qint64 _max = 0;
};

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

void run_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_folder_view DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer clock;
    clock.start();
    StallMeter meter(clock);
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

    int done = 0, fail = 0;
    QSet<QString> waiting_visible;
    QSet<QString> reported;
    bool visible_known = false;
    qint64 t_visible = -1;
    QObject::connect(&panel, &FolderViewPanel::thumbnail_reported, [&](const QString& path, bool ok) {
        ++(ok ? done : fail);
        reported.insert(path);
        if (visible_known && waiting_visible.remove(path) && waiting_visible.isEmpty() && t_visible < 0)
            t_visible = clock.nsecsElapsed();
    });

    meter.reset();
    const qint64 t0 = clock.nsecsElapsed();
    panel.open_folder(dir);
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
    const qsizetype visible_count = waiting_visible.size();
    visible_known = true;
    // Every visible tile reported before the set was known.
    if (waiting_visible.isEmpty()) t_visible = clock.nsecsElapsed();

    const int tiles = static_cast<int>(panel._image_items.size());
    while (done + fail < tiles) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 t_all = clock.nsecsElapsed();
    const double stall = meter.max_ms();
    if (t_visible < 0) t_visible = t_all;

    std::printf("idle_stall_ms=%.1f listing_ms=%.1f visible_tiles=%lld\n", idle_stall, (t_listed - t0) / 1e6,
                static_cast<long long>(visible_count));
    std::printf("tiles=%d done=%d fail=%d ms=%.0f visible_ms=%.0f stall_ms=%.1f rss_mb=%.0f\n", tiles, done, fail,
                (t_all - t0) / 1e6, (t_visible - t0) / 1e6, stall, peak_rss_mb());
    return 0;
}
