// The edit session's one-shot operations, the noise estimate and the first
// save on a 24-megapixel image made in memory, each beside its libvips peer
// run in the same process on the same pixels (libvips' default concurrency);
// the upscale's peer is the command `vips resize in.v out.v 2 --kernel
// lanczos3` on the same pixels, in its own process with libvips' vector code.
//
//   bench_edit_ops
//
// Best of 3 for each. Last line: <op>_ms=A <op>_peer_ms=B ... upscale_same=1|0 rss_mb=M
// (upscale_same: the upscale is libvips' own enlargement byte for byte).
#include "app/imagemgr/viewer/edit_session.h"
#include "app/imagemgr/viewer/noise_detect.h"
#include "app/imagemgr/viewer/ops_deblur.h"
#include "app/imagemgr/viewer/pixel_ops.h"
#include "bench/bench_support.h"
#include "image/image_encode.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

using vips::VImage;

namespace {

double best_ms(const std::function<void()>& fn, const std::function<void()>& before = {}) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        if (before) before();
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    image_io::init(QString::fromLocal8Bit(argv[0]));
    const int w = 6000, h = 4000;
    const QImage base = bench::photo(w, h, 777);
    const QString fake_path = QStringLiteral("/nonexistent/bench.jpg");
    EditSession s;
    const auto fresh = [&] { s.load_from_pil(base, fake_path); };
    // 6000 * 3 bytes per row: QImage adds no padding, so libvips reads the same memory.
    const VImage in = VImage::new_from_memory(const_cast<uchar*>(base.constBits()), size_t(base.sizeInBytes()), w, h,
                                              3, VIPS_FORMAT_UCHAR);

    struct Row {
        const char* name;
        double ms, peer_ms;
    };
    std::vector<Row> rows;

    rows.push_back({"rotate_left", best_ms([&] { s.apply_rotate_left(); }, fresh),
                    best_ms([&] { bench::render(in.rot(VIPS_ANGLE_D270)); })});
    rows.push_back({"denoise_light", best_ms([&] { s.apply_denoise_light(); }, fresh),
                    best_ms([&] { bench::render(in.rank(3, 3, 4)); })});
    QTemporaryDir vdir;
    const QString vin = vdir.filePath(QStringLiteral("in.v")), vout = vdir.filePath(QStringLiteral("out.v"));
    in.vipssave(vin.toLocal8Bit().constData());
    rows.push_back({"upscale_2x", best_ms([&] { s.apply_upscale_2x(); }, fresh), best_ms([&] {
                        QProcess::execute(QStringLiteral("vips"),
                                          {"resize", vin, vout, "2", "--kernel", "lanczos3"});
                    })});
    // The own loops give libvips' own enlargement byte for byte.
    fresh();
    s.apply_upscale_2x();
    const QImage theirs = pixel_ops::detail::resize_with_libvips(base, 2 * w, 2 * h);
    bool upscale_same = theirs.size() == s.preview().size() && theirs.format() == s.preview().format();
    for (int y = 0; upscale_same && y < theirs.height(); ++y)
        upscale_same = std::memcmp(theirs.constScanLine(y), s.preview().constScanLine(y), size_t(theirs.width()) * 3) == 0;
    const VImage sepia = VImage::new_matrixv(3, 3, 0.393, 0.769, 0.189, 0.349, 0.686, 0.168, 0.272, 0.534, 0.131);
    rows.push_back({"sepia", best_ms([&] { s.apply_sepia(); }, fresh),
                    best_ms([&] { bench::render(in.recomb(sepia).cast(VIPS_FORMAT_UCHAR)); })});
    const std::vector<float> k = ops_deblur::gaussian_weights(2.0);
    VImage mask = VImage::new_matrix(int(k.size()), 1);
    for (size_t i = 0; i < k.size(); ++i) *VIPS_MATRIX(mask.get_image(), int(i), 0) = k[i];
    rows.push_back({"deblur_light", best_ms([&] { s.apply_deblur_light(); }, fresh),
                    best_ms([&] {
                        bench::render(in.convsep(mask, VImage::option()->set("precision", VIPS_PRECISION_FLOAT))
                                   .cast(VIPS_FORMAT_UCHAR));
                    })});
    rows.push_back({"noise_estimate", best_ms([&] { noise_detect::estimate_noise_level(base); }),
                    best_ms([&] { bench::render(in.stats()); })});

    QTemporaryDir dir;
    const QByteArray original_bytes = image_io::encode_jpeg(in, 90);
    int n = 0;
    QString save_error;
    const auto new_file = [&] {
        const QString path = dir.filePath(QStringLiteral("run%1/photo.jpg").arg(n++));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(original_bytes);
        f.close();
        s.load_from_pil(base, path);
    };
    rows.push_back({"save_overwrite",
                    best_ms([&] {
                        const FileResult r = s.save_overwrite();
                        if (!r.ok) save_error = r.error;
                    }, new_file),
                    best_ms([&] {
                        // QImageWriter's default JPEG quality is 75.
                        VipsBlob* blob = in.jpegsave_buffer(VImage::option()->set("Q", 75));
                        vips_area_unref(VIPS_AREA(blob));
                    })});
    if (!save_error.isEmpty()) std::fprintf(stderr, "save failed: %s\n", qPrintable(save_error));

    for (const Row& r : rows) std::printf("%-16s %9.1f ms  peer %9.1f ms  ratio %.2f\n", r.name, r.ms, r.peer_ms, r.ms / r.peer_ms);
    QString last;
    for (const Row& r : rows)
        last += QStringLiteral("%1_ms=%2 %1_peer_ms=%3 ").arg(QLatin1String(r.name)).arg(r.ms, 0, 'f', 1).arg(r.peer_ms, 0, 'f', 1);
    last += QStringLiteral("upscale_same=%1 rss_mb=%2").arg(upscale_same ? 1 : 0).arg(bench::rss_kb() / 1024);
    std::printf("%s\n", qPrintable(last));
    return 0;
}
