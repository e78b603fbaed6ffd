// Times a batch command through the window's background runner against its
// peer tools: bench_batch_commands COMMAND FOLDER, COMMAND one of resize,
// compress, resize_compress, convert (FORMAT: JPEG, PNG or the dialog's first
// choice, WebP), webp (convert to WebP), gif (the first image to GIF); the images with an image extension
// directly in FOLDER, copied to scratch folders first (FOLDER is never
// changed), with the options of the command's dialog as it opens.
// bench_batch_commands make FOLDER [N] writes N camera-sized JPEGs.
// --budget-mb MB (anywhere) runs the batch within MB instead of the machine's
// batch budget.
// Last line: command=C files=N ok=N fail=N ms=T peer_ms=P ratio=R stall_ms=S rss_mb=M
// start_rss_mb=M0 budget_mb=B (M the peak, M0 held before the batch), P the mean of
// the peer run just before ours and the one just after (both on the line above,
// with stall_at_ms: when the longest stall S began, in ms from the batch's start),
// cpu_s=C peer_cpu_s=PC: the CPU seconds (user and system) of our batch and the
// mean of the peer's two runs, a fair comparison on a loaded machine too.
#include "app/imagemgr/commands/actions/background_batch.h"
#include "app/imagemgr/commands/actions/batch_commands.h"
#include "app/imagemgr/commands/dialogs/dialog_compress.h"
#include "app/imagemgr/commands/dialogs/dialog_convert.h"
#include "app/imagemgr/commands/dialogs/dialog_resize.h"
#include "app/imagemgr/commands/dialogs/dialog_resize_compress.h"
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "app/imagemgr/commands/ops/ops_resize_compress.h"
#include "image/image_io.h"
#include "app/core/memory_budget.h"

#include "bench_support.h"
#include "peak_memory.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>

#include <sys/resource.h>

namespace ops = imagemgr::ops;

namespace {

const QStringList kImageNames{"*.jpg", "*.jpeg", "*.png", "*.webp", "*.bmp", "*.tif", "*.tiff", "*.gif",
                              "*.JPG", "*.JPEG", "*.PNG"};

QStringList copy_into(const QDir& source, const QString& dest) {
    QStringList paths;
    for (const QString& name : source.entryList(kImageNames, QDir::Files, QDir::Name)) {
        const QString copy = dest + QLatin1Char('/') + name;
        if (!QFile::copy(source.filePath(name), copy)) return {};
        paths << copy;
    }
    return paths;
}

// Runs `script` (sh, "$1" the file) over `files`, one process per core.
qint64 run_per_core(const QString& script, const QStringList& files, const QStringList& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("xargs"), {"-0", "-n", "1", "-P", QString::number(QThread::idealThreadCount()), "sh",
                                      "-c", script, "sh"});
    p.waitForStarted();
    p.write(files.join(QChar(0)).toLocal8Bit());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return t.elapsed();
}

// CPU seconds, user and system, of this process's threads or of its waited-for children.
double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

int make_images(const QString& folder, int n) {
    QDir().mkpath(folder);
    for (int i = 0; i < n; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        bench::camera_image(i).jpegsave(path.toLocal8Bit().constData(), vips::VImage::option()->set("Q", 90));
        bench::say(QStringLiteral("made ") + path);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // --budget-mb MB, taken out of the arguments.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--budget-mb") != 0) continue;
        jobs::force_batch_budget_bytes(qint64(std::atoll(argv[i + 1])) << 20);
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        break;
    }
    QApplication app(argc, argv);
    // The program's own start of the image library: its global settings (no
    // vector code, one thread per pipeline) are part of what is measured.
    image_io::init_untrusted_blocked();
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_batch_commands resize|compress|resize_compress|convert|webp|gif FOLDER [FORMAT]"
                             " [--budget-mb MB]\n"
                             "       bench_batch_commands make FOLDER [N]\n");
        return 2;
    }
    const bool webp = std::strcmp(argv[1], "webp") == 0;
    const QString command = webp ? QStringLiteral("convert") : QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (command == QLatin1String("make")) return make_images(folder, argc > 3 ? std::atoi(argv[3]) : 32);

    QTemporaryDir ours_dir, peer_dir, mog_dir, peer_out, mog_out;
    // gif converts one picture (the first), as the peer does.
    const int take = command == QLatin1String("gif") ? 1 : -1;
    const QStringList paths = copy_into(QDir(folder), ours_dir.path()).mid(0, take);
    const QStringList peer_files = copy_into(QDir(folder), peer_dir.path()).mid(0, take);
    const QStringList mog_files = copy_into(QDir(folder), mog_dir.path()).mid(0, take);
    if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
        ours_dir.setAutoRemove(false);
        bench::say(QStringLiteral("kept ") + ours_dir.path());
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "no images in %s\n", qPrintable(folder));
        return 1;
    }

    // The options each dialog gives when OK is pressed at once.
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    std::function<void(const ops::BatchControl&)> work;
    QString working;
    imagemgr::actions::BatchReport report;
    QString peer_script, mog_script;
    const QString out = peer_out.path(), mout = mog_out.path();
    if (command == QLatin1String("resize")) {
        ResizeDialog d(&window);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        const auto s = *d.result_settings();
        working = QStringLiteral("Resizing %1 image(s)…").arg(paths.size());
        report.lead = QStringLiteral("Resize complete. OK: ");
        report.backup_note = QStringLiteral(" | Output: in-place (backup: .morel_originals/)");
        work = [&, s](const ops::BatchControl& c) {
            const auto r = ops::resize_images_to_subfolder(paths, s, &c);
            report.ok = r.ok, report.fail = r.fail, report.cancelled = r.cancelled;
        };
        peer_script = QStringLiteral("vipsthumbnail -s 1600x1600 -o '%1/%s.jpg[Q=92]' \"$1\"").arg(out);
        mog_script = QStringLiteral("mogrify -path '%1' -resize 1600x1600 -quality 92 \"$1\"").arg(mout);
    } else if (command == QLatin1String("compress")) {
        CompressDialog d(&window, paths);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        const auto s = *d.result_settings();
        working = QStringLiteral("Compressing %1 image(s)…").arg(paths.size());
        report.lead = QStringLiteral("Compress complete. OK: ");
        work = [&, s](const ops::BatchControl& c) {
            const auto r = ops::compress_images(paths, s, &c);
            report.ok = r.ok, report.fail = r.fail, report.cancelled = r.cancelled;
            report.errors = r.errors, report.output_folders = r.output_folders;
        };
        // The peer writes what compress writes: optimised Huffman tables, 4:2:0, no metadata.
        peer_script = QStringLiteral("vips copy \"$1\" \"%1/$(basename \"$1\")[Q=85,optimize_coding,strip,subsample_mode=on]\"").arg(out);
        mog_script = QStringLiteral("mogrify -path '%1' -quality 85 \"$1\"").arg(mout);
    } else if (command == QLatin1String("resize_compress")) {
        ResizeCompressDialog d(&window, paths);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        const auto s = *d.result_settings();
        working = QStringLiteral("Resize & Compress: processing %1 image(s)…").arg(paths.size());
        report.lead = QStringLiteral("Resize & Compress complete. OK: ");
        report.backup_note = QStringLiteral(" | Originals backed up to .morel_orig_compress/");
        work = [&, s](const ops::BatchControl& c) {
            const auto r = ops::resize_compress_images(paths, s, &c);
            report.ok = r.ok, report.fail = r.fail, report.cancelled = r.cancelled;
        };
        peer_script = QStringLiteral("vipsthumbnail -s 1600x1600 -o '%1/%s.jpg[Q=85]' \"$1\"").arg(out);
        mog_script = QStringLiteral("mogrify -path '%1' -resize 1600x1600 -quality 85 \"$1\"").arg(mout);
    } else if (command == QLatin1String("convert") || command == QLatin1String("gif")) {
        ConvertDialog d(&window);
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // The dialog's first choice unless FORMAT names another.
        const QString label = command == QLatin1String("gif") ? QStringLiteral("GIF")
                              : webp                          ? QStringLiteral("WebP")
                              : argc > 3                      ? QString::fromLocal8Bit(argv[3])
                                                              : image_io::label_of(*d.result_format());
        working = QStringLiteral("Converting %1 image(s) to %2…").arg(paths.size()).arg(label);
        report.lead = QStringLiteral("Convert to ") + label + QStringLiteral(" complete. OK: ");
        work = [&, label](const ops::BatchControl& c) {
            const auto r = ops::convert_images(paths, label, &c);
            report.ok = r.ok, report.fail = r.fail, report.cancelled = r.cancelled;
            report.errors = r.errors, report.output_folders = r.output_folders;
        };
        // The peer writes what convert writes: lossy WebP at quality 85, effort
        // 4; JPEG at the convert quality, optimised, 4:2:0; PNG at level 7;
        // no metadata. For GIF the peer is ImageMagick's convert.
        const QString settings = label == QLatin1String("JPEG")
                                     ? QStringLiteral("jpg[Q=%1,optimize_coding,strip,subsample_mode=on]").arg(ops::JPEG_QUALITY)
                                 : label == QLatin1String("PNG") ? QStringLiteral("png[compression=7,strip]")
                                                                 : QStringLiteral("webp[Q=85,effort=4,strip]");
        const QString magick = QFile::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                                : QStringLiteral("convert");
        if (label == QLatin1String("GIF")) {
            peer_script = QStringLiteral("f=$(basename \"$1\"); %2 \"$1\" \"%1/${f%.*}.gif\"").arg(out, magick);
        } else {
            peer_script = QStringLiteral("f=$(basename \"$1\"); vips copy \"$1\" \"%1/${f%.*}.%2\"").arg(out, settings);
            mog_script = QStringLiteral("mogrify -path '%1' -format %2 \"$1\"").arg(mout, settings.section('[', 0, 0));
        }
    } else {
        std::fprintf(stderr, "unknown command %s\n", qPrintable(command));
        return 2;
    }

    // The peer runs once before ours and once after, and its mean is the
    // measure: a load that changes during the run weighs on both sides.
    const double peer_cpu_at_start = cpu_seconds(RUSAGE_CHILDREN);
    const qint64 peer_before_ms = run_per_core(peer_script, peer_files);
    const double peer_cpu_before = cpu_seconds(RUSAGE_CHILDREN) - peer_cpu_at_start;

    // The longest gap between 5 ms ticks of the interface thread, idle first,
    // and when it began (ms into the batch).
    qint64 longest_gap = 0, longest_gap_at = 0;
    QElapsedTimer tick, since_start;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = tick.restart();
        if (gap <= longest_gap) return;
        longest_gap = gap;
        longest_gap_at = since_start.elapsed() - gap;
    });
    tick.start();
    ticker.start();
    {
        QElapsedTimer idle;
        idle.start();
        bench::wait_until([&] { return idle.elapsed() >= 1000; });
    }
    const qint64 idle_gap = longest_gap;
    longest_gap = 0;
    tick.restart();

    // The budget the batch reads at its start, and what the process holds
    // before it (the window, the libraries).
    const qint64 budget_mb = jobs::batch_budget_bytes() >> 20;
    const long start_rss_mb = bench::rss_kb() / 1024;
    const double cpu_at_start = cpu_seconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    since_start.start();
    bool ended = false;
    imagemgr::actions::run_batch_in_background(
        &window, working, [&](const ops::BatchControl& c) -> imagemgr::actions::BatchLanding {
            ops::BatchControl printing = c;
            printing.progress = [&c](int done, int total) {
                bench::say(QStringLiteral("progress ") + imagemgr::actions::progress_text(done, total));
                if (c.progress) c.progress(done, total);
            };
            work(printing);
            return [&ended] { ended = true; };
        });
    bench::wait_until([&] { return ended; });
    const qint64 ms = timer.elapsed();
    const double cpu_s = cpu_seconds(RUSAGE_SELF) - cpu_at_start;
    ticker.stop();
    const qint64 stall = longest_gap;

    const double peer_cpu_at_after = cpu_seconds(RUSAGE_CHILDREN);
    const qint64 peer_after_ms = run_per_core(peer_script, peer_files);
    const double peer_cpu_s = (peer_cpu_before + cpu_seconds(RUSAGE_CHILDREN) - peer_cpu_at_after) / 2;
    const qint64 peer_ms = (peer_before_ms + peer_after_ms + 1) / 2;
    const qint64 mog_ms =
        mog_script.isEmpty() ? -1 : run_per_core(mog_script, mog_files, {QStringLiteral("MAGICK_THREAD_LIMIT=1")});
    bench::say(imagemgr::actions::completion_text(report));
    bench::say(QStringLiteral("idle_stall_ms=%1 stall_at_ms=%6 mogrify_ms=%2 cores=%3 peer_before_ms=%4 peer_after_ms=%5")
                   .arg(idle_gap)
                   .arg(mog_ms)
                   .arg(QThread::idealThreadCount())
                   .arg(peer_before_ms)
                   .arg(peer_after_ms)
                   .arg(longest_gap_at));
    bench::say(QStringLiteral("command=%1 files=%2 ok=%3 fail=%4 ms=%5 peer_ms=%6 ratio=%9 stall_ms=%7 rss_mb=%8 start_rss_mb=%11 budget_mb=%10 cpu_s=%12 peer_cpu_s=%13")
                   .arg(webp ? QStringLiteral("webp")
                        : command == QLatin1String("convert") && argc > 3 ? command + QLatin1Char('_') + QString::fromLocal8Bit(argv[3])
                                                                        : command)
                   .arg(paths.size())
                   .arg(report.ok)
                   .arg(report.fail)
                   .arg(ms)
                   .arg(peer_ms)
                   .arg(stall)
                   .arg(peak_rss_mb())
                   .arg(double(ms) / double(std::max<qint64>(1, peer_ms)), 0, 'f', 2)
                   .arg(budget_mb)
                   .arg(start_rss_mb)
                   .arg(cpu_s, 0, 'f', 1)
                   .arg(peer_cpu_s, 0, 'f', 1));
    return 0;
}
