// Benchmark of the lot renamer's row thumbnails: from opening the dialog on a
// folder of camera-sized JPEGs to its last thumbnail, against vipsthumbnail
// over the same files with one process per core; the interface stall of a
// relist in the middle of a load against an idle relist; peak memory; and how
// close a thumbnail looks to a full decode scaled by Qt.
//
//   bench_lot_renamer_thumbs [--files N] [--size S] [--dir FOLDER]
//
// Last line: files=N thumbs_ms=T peer_ms=P ratio=R stall_ms=S rss_mb=M
#include "app/launcher/dialog_lot_renamer.h"
#include "bench/bench_support.h"
#include "image/image_io.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using vips::VImage;

namespace {

using bench::camera_image;
using bench::peak_rss_kb;
using bench::say;

QStringList build_corpus(const QString& dir, int count, QStringList* sources) {
    const QString input = dir + QStringLiteral("/input");
    const QString source_dir = dir + QStringLiteral("/sources");
    QDir().mkpath(input);
    QDir().mkpath(source_dir);
    const int distinct = 6;
    for (int s = 0; s < distinct; ++s) {
        const QString path = source_dir + QStringLiteral("/source_%1.jpg").arg(s);
        if (!QFileInfo::exists(path))
            camera_image(s).jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 92));
        *sources << path;
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = input + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) QFile::copy(sources->at(i % distinct), path);
        files << path;
    }
    return files;
}

void pump_until(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// Child process: opens the dialog on <dir>/input and reports its figures on
// standard error, so that peak memory is the dialog's alone.
int run_dialog(const QString& dir, int size) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);

    QElapsedTimer t;
    t.start();
    auto d = std::make_unique<LotRenamerDialog>(nullptr, dir);
    if (size != LotRenamerDialog::DEFAULT_THUMB_SIZE) d->thumb_spin->setValue(size);
    pump_until([&] { return !d->thumb_load_running(); });
    const double thumbs_ms = t.nsecsElapsed() / 1e6;
    int made = 0;  // rows whose thumbnail shows a picture
    for (int r = 0; r < d->table->rowCount(); ++r)
        if (const QTableWidgetItem* cell = d->table->item(r, 2); cell && !cell->icon().isNull()) ++made;

    // An idle relist (no load running), then one in the middle of a load.
    t.restart();
    d->load_files(true);
    const double idle_ms = t.nsecsElapsed() / 1e6;
    pump_until([&] { return !d->thumb_load_running(); });
    // A change of size forgets the thumbnails made and lists again; back to
    // `size`, the next load decodes every file anew.
    const int spin_floor = d->thumb_spin->minimum();
    d->thumb_spin->setValue(size == spin_floor ? d->thumb_spin->maximum() : spin_floor);
    d->thumb_spin->setValue(size);
    QElapsedTimer mid;
    mid.start();
    pump_until([&] { return mid.elapsed() > 150; });
    t.restart();
    d->load_files(true);
    const double busy_ms = t.nsecsElapsed() / 1e6;
    pump_until([&] { return !d->thumb_load_running(); });
    d.reset();

    std::fprintf(stderr, "THUMBS_MS=%.1f\nMADE=%d\nIDLE_MS=%.1f\nBUSY_MS=%.1f\nPEAK_KB=%ld\n", thumbs_ms, made, idle_ms,
                 busy_ms, peak_rss_kb());
    return 0;
}

double run_vipsthumbnail(const QString& program, const QStringList& files, const QString& out_dir, int size) {
    QDir(out_dir).removeRecursively();
    QDir().mkpath(out_dir);
    return bench::run_per_core(program,
                               {QStringLiteral("-s"), QString::number(size), QStringLiteral("-o"),
                                out_dir + QStringLiteral("/%s.png")},
                               files)
               .seconds * 1e3;
}

double psnr_rgb(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double se = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) se += double(p[i] - q[i]) * double(p[i] - q[i]);
    }
    const double mse = se / (double(x.width()) * x.height() * 3);
    return mse <= 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

int main(int argc, char** argv) {
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
        if (raw.value(1) == QLatin1String("--run-dialog")) return run_dialog(raw.value(2), raw.value(3).toInt());
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int count = 300;
    int size = 150;
    QString dir;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--files")) count = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--size")) size = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--dir")) dir = args.value(++i);
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    image_io::init(args.value(0));

    say(QStringLiteral("Building %1 JPEGs of 6000x4000 in %2/input ...").arg(count).arg(dir));
    QStringList sources;
    const QStringList files = build_corpus(dir, count, &sources);

    auto run_child = [&]() {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run-dialog"), dir, QString::number(size)});
        p.waitForFinished(-1);
        QMap<QString, double> out;
        for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(u'\n')) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0) out.insert(line.left(eq), line.mid(eq + 1).toDouble());
        }
        return out;
    };
    run_child();  // warm the file cache
    const QMap<QString, double> ours = run_child();
    say(QStringLiteral("dialog open to last thumbnail: %1 ms for %2 thumbnails; relist idle %3 ms, mid-load %4 ms; "
                       "peak RSS %5 MB")
            .arg(ours.value("THUMBS_MS"), 0, 'f', 0)
            .arg(ours.value("MADE"))
            .arg(ours.value("IDLE_MS"), 0, 'f', 1)
            .arg(ours.value("BUSY_MS"), 0, 'f', 1)
            .arg(ours.value("PEAK_KB") / 1024, 0, 'f', 0));

    double peer_ms = -1;
    const QString vipsthumbnail = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vipsthumbnail.isEmpty()) {
        say(QStringLiteral("vipsthumbnail not found (Debian package libvips-tools); no ratio."));
    } else {
        run_vipsthumbnail(vipsthumbnail, files, dir + QStringLiteral("/peer"), size);
        peer_ms = run_vipsthumbnail(vipsthumbnail, files, dir + QStringLiteral("/peer"), size);
        say(QStringLiteral("vipsthumbnail -s %1, %2 processes: %3 ms; ratio %4")
                .arg(size)
                .arg(QThread::idealThreadCount())
                .arg(peer_ms, 0, 'f', 0)
                .arg(ours.value("THUMBS_MS") / peer_ms, 0, 'f', 2));
    }

    // A thumbnail against Qt's full decode scaled smoothly into the same box.
    double worst = INFINITY;
    for (const QString& s : sources) {
        const QImage fast = ThumbnailWorker::make_thumbnail(s, size).value_or(QImage());
        const QImage full = QImage(s).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        worst = std::min(worst, psnr_rgb(fast, full));
    }
    say(QStringLiteral("thumbnail against a full decode: worst PSNR %1 dB").arg(worst, 0, 'f', 1));

    const double stall = ours.value("BUSY_MS") - ours.value("IDLE_MS");
    say(QStringLiteral("files=%1 thumbs_ms=%2 peer_ms=%3 ratio=%4 stall_ms=%5 rss_mb=%6")
            .arg(count)
            .arg(ours.value("THUMBS_MS"), 0, 'f', 0)
            .arg(peer_ms, 0, 'f', 0)
            .arg(peer_ms > 0 ? ours.value("THUMBS_MS") / peer_ms : -1.0, 0, 'f', 2)
            .arg(stall, 0, 'f', 0)
            .arg(ours.value("PEAK_KB") / 1024, 0, 'f', 0));
    return 0;
}
