// Benchmark of the slate script's rename_resize run on camera-sized JPEGs,
// against vipsthumbnail over the same files with one process per core.
//
//   bench_slates [--files N] [--dir FOLDER] [--replace]
//
// Builds a corpus of 24-megapixel JPEGs (a quarter of them stored turned, with
// EXIF orientation 6), then reports wall times, their ratio, the script's peak
// resident memory and the PSNR of the shrink-on-load output against a
// full-size Lanczos3 scaling. The decode floor is the wall time of only
// decoding every input at the scale the script decodes it, with the decoder
// the script uses (a plain colour JPEG's rows straight from libjpeg into one
// small buffer), one image per core at once, in this process (no start-up,
// no scaling, no encoding, no files); the libvips floor is the same through
// libvips' loader into memory, the floor of earlier rounds. Each timed run
// of the script and of the peer writes into an empty output folder, with
// what earlier runs wrote flushed first; with --replace the script's runs
// replace the outputs of the run before them instead. Script, peer and
// floors run side by side in three rounds; the last line gives the rounds'
// medians (ratios per round, then their median) and the highest peak:
//   command=rename_resize files=N ms=T peer_ms=P ratio=R rss_mb=M psnr_db=D
//   decode_floor_ms=F floor_ratio=T/F vips_floor_ms=V vips_floor_ratio=T/V
//   start_ms=S exit_ms=E cpu_s=C floor_cpu_s=FC replace=0|1
// where S is the script's start-up (from starting the process to its main)
// and E its end (from its last line to the process having ended), both in
// T, and C and FC the processor seconds (user and system, over all cores)
// of the script's process and of the decode floor.
#include "bench/bench_support.h"
#include "image/image_io.h"
#include "image/jpeg_rows.h"
#include "tools/rename_and_resize_from_slates.h"
#include "tools/script_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using vips::VImage;

namespace {

using bench::camera_image;
using bench::peak_rss_kb;
using bench::say;

QStringList build_corpus(const QString& input, int count) {
    QDir().mkpath(input);
    const int distinct = 8;
    QStringList sources;
    for (int s = 0; s < distinct; ++s) {
        const QString path = input + QStringLiteral("/.source_%1.jpg").arg(s);
        if (!QFileInfo::exists(path)) {
            VImage img = camera_image(s);
            if (s % 4 == 3) {
                // Stored turned, as a camera held upright writes it.
                img = img.rot(VIPS_ANGLE_D270).copy();
                img.set(VIPS_META_ORIENTATION, 6);
            }
            img.jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 92));
        }
        sources << path;
    }
    QStringList files;
    const QString slate = input + QStringLiteral("/IMG_0000-100.jpg");
    if (!QFileInfo::exists(slate)) QFile::copy(sources[0], slate);
    for (int i = 1; i <= count; ++i) {
        const QString path = input + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) QFile::copy(sources[i % distinct], path);
        files << path;
    }
    return files;
}

struct Timed {
    double seconds = 0;
    long peak_kb = -1;
    bool ok = false;
    // Parts of `seconds`: from the start call to the child's main, and from
    // the script's last line to the parent seeing the process end.
    double start_seconds = -1;
    double exit_seconds = -1;
    double cpu_seconds = 0;  // the child's, user and system
};

// Monotonic clock, comparable between this process and its child.
qint64 now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Processor seconds (user and system) used so far by this process, or by its
// ended children.
double cpu_seconds(int who) {
    rusage use{};
    getrusage(who, &use);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Writes back everything earlier runs left unwritten on `folder`'s file
// system, so that a timed run does not pay for another's writes.
void settle_writes(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::syncfs(fd);
    ::close(fd);
}

// The output folder of `mode` in `workdir`.
QString output_folder(const QString& workdir, const QString& mode) {
    return workdir + (mode == QLatin1String("rename_only") ? QStringLiteral("/renamed_only")
                                                           : QStringLiteral("/renamed_resized"));
}

// `fresh`: the output folder emptied first, as the peer's is.
Timed run_script(const QString& workdir, const QString& mode, bool fresh) {
    if (fresh) QDir(output_folder(workdir, mode)).removeRecursively();
    settle_writes(workdir);
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const double cpu_before = cpu_seconds(RUSAGE_CHILDREN);
    const qint64 started = now_ns();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-script"), workdir, mode});
    p.waitForFinished(-1);
    const qint64 ended = now_ns();
    Timed r;
    r.cpu_seconds = cpu_seconds(RUSAGE_CHILDREN) - cpu_before;
    r.seconds = (ended - started) / 1e9;
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("PEAK_KB="))) r.peak_kb = line.mid(8).toLong();
        if (line.startsWith(QLatin1String("MAIN_NS="))) r.start_seconds = (line.mid(8).toLongLong() - started) / 1e9;
        if (line.startsWith(QLatin1String("DONE_NS="))) r.exit_seconds = (ended - line.mid(8).toLongLong()) / 1e9;
    }
    if (!r.ok) say(QStringLiteral("script failed: ") + err);
    return r;
}

bench::PeerRun run_vipsthumbnail(const QString& program, const QStringList& files, const QString& out_dir) {
    QDir(out_dir).removeRecursively();
    QDir().mkpath(out_dir);
    settle_writes(out_dir);
    return bench::run_per_core(program,
                               {QStringLiteral("-s"), QStringLiteral("1600x1600"), QStringLiteral("-o"),
                                out_dir + QStringLiteral("/%s.jpg[Q=92,subsample_mode=on,strip]")},
                               files);
}

// Wall time of decoding every file at the DCT scale the script uses for
// `max_side`, with one decoding thread per core: with the script's own
// decoder (`script_decoder`: a plain colour JPEG's rows from libjpeg into one
// small buffer, anything else through libvips), or through libvips' loader
// into memory.
double decode_floor_seconds(const QStringList& files, int max_side, bool script_decoder, double* cpu = nullptr) {
    const double cpu_before = cpu_seconds(RUSAGE_SELF);
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < QThread::idealThreadCount(); ++i)
        threads.emplace_back([&] {
            std::vector<unsigned char> buffer;
            for (int k = next++; k < files.size(); k = next++) {
                const platform::Status decoded = image_io::attempt(files[k], [&] {
                    const VImage head = image_io::open_header(files[k]);
                    const image_io::Size up = image_io::upright_size(head);
                    const image_io::Size target = image_io::resize_target(up, max_side);
                    const bool turned = up.w != head.width();
                    const int shrink =
                        image_io::jpeg_shrink_for(head, turned ? image_io::Size{target.h, target.w} : target);
                    std::unique_ptr<jpeg_rows::Reader> rows;
                    int w = 0, h = 0;
                    if (script_decoder) {
                        const VImage scaled = image_io::open_header(files[k], shrink);
                        w = scaled.width();
                        h = scaled.height();
                        rows = jpeg_rows::Reader::open(files[k], shrink, w, h);
                    }
                    if (!rows) {
                        (void)image_io::load(files[k], shrink);
                        return;
                    }
                    constexpr int kRows = 16;
                    buffer.resize(size_t(w) * 3 * kRows);
                    unsigned char* lines[kRows];
                    for (int r = 0; r < kRows; ++r) lines[r] = buffer.data() + size_t(w) * 3 * size_t(r);
                    for (int y = 0; y < h; y += kRows) rows->read(lines, std::min(kRows, h - y));
                });
                if (!decoded) {
                    say(QStringLiteral("decode failed: ") + decoded.text());
                    ok = false;
                }
            }
            vips_thread_shutdown();
        });
    for (std::thread& th : threads) th.join();
    const double seconds = t.nsecsElapsed() / 1e9;
    if (cpu) *cpu = cpu_seconds(RUSAGE_SELF) - cpu_before;
    return ok ? seconds : 0;
}

// Middle value (0 for none).
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const qint64 main_ns = now_ns();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.value(1) == QLatin1String("--run-script")) {
        // Child: the script itself, lines discarded by the parent.
        const int status = rename_and_resize_from_slates::main(
            {args.value(0), QStringLiteral("--workdir"), args.value(2), QStringLiteral("--mode"), args.value(3),
             QStringLiteral("--no_skip_existing")});
        std::fprintf(stderr, "PEAK_KB=%ld\nMAIN_NS=%lld\nDONE_NS=%lld\n", peak_rss_kb(), (long long)main_ns,
                     (long long)now_ns());
        // Ends as the program's launch entry ends a script.
        script_support::end_process(status);
    }

    int count = 96;
    QString dir;
    bool replace = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--files")) count = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--dir")) dir = args.value(++i);
        else if (args[i] == QLatin1String("--replace")) replace = true;
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    image_io::init(args.value(0));

    const QString input = dir + QStringLiteral("/input");
    say(QStringLiteral("Building corpus of %1 camera-sized JPEGs in %2 ...").arg(count).arg(input));
    const QStringList files = build_corpus(input, count);

    const QString vipsthumbnail = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    // Warm the file cache so both runs read from memory.
    run_script(dir, QStringLiteral("rename_resize"), true);

    // Three rounds of the script, the peer and the decode floor side by side;
    // the figures are the rounds' medians, so one disturbed run on a shared
    // machine does not decide them.
    constexpr int kRounds = 3;
    std::vector<double> ours_s, peer_s, floor_s, ratios, floor_ratios, vips_floor_s, vips_floor_ratios, start_s,
        exit_s, cpu_s, floor_cpu_s;
    bool all_ok = true;
    long peak_kb = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Timed ours = run_script(dir, QStringLiteral("rename_resize"), !replace);
        all_ok = all_ok && ours.ok;
        peak_kb = std::max(peak_kb, ours.peak_kb);
        ours_s.push_back(ours.seconds);
        start_s.push_back(ours.start_seconds);
        exit_s.push_back(ours.exit_seconds);
        cpu_s.push_back(ours.cpu_seconds);
        say(QStringLiteral("slate script rename_resize: %1 s (%2 images/s; start-up %3 ms, end %4 ms), %5 CPU s, "
                           "peak RSS %6 MB")
                .arg(ours.seconds, 0, 'f', 2).arg(count / ours.seconds, 0, 'f', 1)
                .arg(ours.start_seconds * 1000, 0, 'f', 1).arg(ours.exit_seconds * 1000, 0, 'f', 1)
                .arg(ours.cpu_seconds, 0, 'f', 2).arg(ours.peak_kb / 1024));
        if (vipsthumbnail.isEmpty()) {
            say(QStringLiteral("vipsthumbnail not found (Debian package libvips-tools); no ratio."));
        } else {
            const bench::PeerRun thumb = run_vipsthumbnail(vipsthumbnail, files, dir + QStringLiteral("/thumbs"));
            peer_s.push_back(thumb.seconds);
            ratios.push_back(ours.seconds / thumb.seconds);
            say(QStringLiteral("vipsthumbnail, %1 processes: %2 s (%3 images/s), ratio %4")
                    .arg(QThread::idealThreadCount()).arg(thumb.seconds, 0, 'f', 2)
                    .arg(count / thumb.seconds, 0, 'f', 1).arg(ratios.back(), 0, 'f', 2));
        }
        double floor_cpu = 0;
        const double floor_seconds = decode_floor_seconds(files, 1600, true, &floor_cpu);
        floor_s.push_back(floor_seconds);
        floor_cpu_s.push_back(floor_cpu);
        if (floor_seconds > 0) floor_ratios.push_back(ours.seconds / floor_seconds);
        const double vips_floor_seconds = decode_floor_seconds(files, 1600, false);
        vips_floor_s.push_back(vips_floor_seconds);
        if (vips_floor_seconds > 0) vips_floor_ratios.push_back(ours.seconds / vips_floor_seconds);
        say(QStringLiteral("decode floor (decoding only, %1 threads): %2 s, %6 CPU s, ratio %3; through libvips' "
                           "loader %4 s, ratio %5")
                .arg(QThread::idealThreadCount()).arg(floor_seconds, 0, 'f', 3)
                .arg(floor_seconds > 0 ? ours.seconds / floor_seconds : 0, 0, 'f', 2)
                .arg(vips_floor_seconds, 0, 'f', 3)
                .arg(vips_floor_seconds > 0 ? ours.seconds / vips_floor_seconds : 0, 0, 'f', 2)
                .arg(floor_cpu, 0, 'f', 2));
    }
    const Timed full = run_script(dir, QStringLiteral("rename_only"), !replace);
    say(QStringLiteral("slate script rename_only (full size): %1 s, peak RSS %2 MB")
            .arg(full.seconds, 0, 'f', 2).arg(full.peak_kb / 1024));

    // Quality of shrink-on-load against full-size Lanczos3, on every distinct
    // source and over long sides that give each DCT scale a narrow margin.
    double worst = INFINITY;
    int worst_side = 0;
    for (const QString& source : QDir(input).entryList({QStringLiteral(".source_*.jpg")}, QDir::Files | QDir::Hidden)) {
        const QString path = input + QLatin1Char('/') + source;
        for (int side : {700, 1000, 1500, 1600, 2000, 2900}) {
            const VImage fast = image_io::load_output_image(path, true, side, true, true);
            const VImage exact = image_io::load_output_image(path, true, side, true, false);
            const double db = image_io::psnr(fast, exact);
            if (db < worst) {
                worst = db;
                worst_side = side;
            }
        }
    }
    say(QStringLiteral("lowest PSNR shrink-on-load vs full-size Lanczos3: %1 dB (at max_side %2)")
            .arg(worst, 0, 'f', 1).arg(worst_side));
    say(QStringLiteral("command=rename_resize files=%1 ms=%2 peer_ms=%3 ratio=%4 rss_mb=%5 psnr_db=%6 "
                       "decode_floor_ms=%7 floor_ratio=%8 vips_floor_ms=%9 vips_floor_ratio=%10 start_ms=%11 "
                       "exit_ms=%12 cpu_s=%14 floor_cpu_s=%15 replace=%13")
            .arg(count)
            .arg(qint64(median(ours_s) * 1000))
            .arg(qint64(median(peer_s) * 1000))
            .arg(median(ratios), 0, 'f', 2)
            .arg(peak_kb / 1024)
            .arg(worst, 0, 'f', 1)
            .arg(qint64(median(floor_s) * 1000))
            .arg(median(floor_ratios), 0, 'f', 2)
            .arg(qint64(median(vips_floor_s) * 1000))
            .arg(median(vips_floor_ratios), 0, 'f', 2)
            .arg(median(start_s) * 1000, 0, 'f', 1)
            .arg(median(exit_s) * 1000, 0, 'f', 1)
            .arg(replace ? 1 : 0)
            .arg(median(cpu_s), 0, 'f', 2)
            .arg(median(floor_cpu_s), 0, 'f', 2));
    return all_ok && full.ok ? 0 : 1;
}
