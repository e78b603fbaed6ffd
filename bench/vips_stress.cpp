// Stress of concurrent libvips pipelines: every core makes thumbnails of
// generated JPEG files and Lanczos3 resizes of generated in-memory images,
// each one a pipeline built, run and released, until the fixed count is done.
// Exits non-zero when a pipeline fails; a crash ends it with the signal.
//
//   bench_vips_stress [--pipelines M] [--threads N]
//
// Last line: threads=N pipelines=M ms=T
#include "bench/bench_support.h"
#include "image/image_io.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using vips::VImage;

namespace {

// A small photo-like picture: colour fields, edges and noise.
VImage generated(int seed, int w, int h) {
    VImage xy = VImage::xyz(w, h);
    VImage x = xy.extract_band(0), y = xy.extract_band(1);
    const double f = 0.01 + 0.002 * seed;
    VImage r = (x * f).sin() * 60 + 120;
    VImage g = ((x + y) * f).sin() * 50 + 110;
    VImage b = (y * f).cos() * 70 + 100;
    VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 5.0)->set("seed", seed));
    return (VImage::bandjoin({r, g, b}) + noise)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .copy_memory();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int pipelines = 4000;
    int threads = QThread::idealThreadCount();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pipelines")) pipelines = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--threads")) threads = args.value(++i).toInt();
    }
    image_io::init(args.value(0));

    QTemporaryDir dir;
    constexpr int kSources = 8;
    std::vector<VImage> images;
    QStringList files;
    for (int s = 0; s < kSources; ++s) {
        VImage img = generated(s, 900 + 37 * s, 600 + 23 * s);
        const QString path = dir.filePath(QStringLiteral("source_%1.jpg").arg(s));
        if (s % 3 == 1) img.set(VIPS_META_ORIENTATION, 6);  // some turned on the way
        img.jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 90));
        images.push_back(img);
        files << path;
    }

    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    QElapsedTimer timer;
    timer.start();
    auto work = [&] {
        for (int i = next++; i < pipelines; i = next++) {
            try {
                if (i % 2 == 0) {
                    const image_io::Thumbnail t = image_io::thumbnail(files[i / 2 % kSources], 128 + i % 5 * 32);
                    if (t.rgba.size() != qsizetype(t.size.w) * t.size.h * 4) ++failed;
                } else {
                    const VImage& src = images[size_t(i / 2 % kSources)];
                    const double scale = 0.2 + 0.1 * (i % 6);
                    const image_io::Size target{std::max(1, int(src.width() * scale)),
                                                std::max(1, int(src.height() * scale))};
                    bench::render(image_io::resize_exact(image_io::to_rgb8(src), target));
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "pipeline %d failed: %s\n", i, e.what());
                ++failed;
            }
        }
        vips_thread_shutdown();
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    const qint64 ms = timer.elapsed();
    if (failed) bench::say(QStringLiteral("failed=%1").arg(failed.load()));
    bench::say(QStringLiteral("threads=%1 pipelines=%2 ms=%3").arg(threads).arg(pipelines).arg(ms));
    return failed ? 1 : 0;
}
