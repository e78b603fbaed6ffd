// Slider previews and commits of the edit session on a 6000x4000 image,
// beside libvips doing the same work in memory with all its threads.
//
//   bench_edit_session
//
// Last line: tuning_ms tuning_commit_ms rotate_ms rotate_commit_ms
// vips_tuning_ms vips_rotate_ms rss_mb (resident memory after 50 commits).
#include "app/imagemgr/viewer/edit_session.h"
#include "image/image_io.h"
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

using vips::VImage;

namespace {

// Sorts the samples and returns the middle one, so a single slow first run does not shift the
// figure: with 7 runs it is index 3. An even count gives the upper of the two middle samples, and
// runs must be at least 1.
double median_ms(int runs, const std::function<void()>& fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    image_io::init(QString::fromLocal8Bit(argv[0]));
    // The libvips view below reads tightly packed three-byte pixels, while QImage pads rows to 4
    // bytes. Width 6000 gives 18000 bytes and no padding; 6001 would need 18003, padded to 18004,
    // and the picture would skew.
    const int w = 6000, h = 4000, runs = 7;
    const QImage base = bench::photo(w, h, 12345);
    const TuningValues tuning{{"Exposure", 20}, {"Contrast", 15}, {"Saturation", 25}, {"Temperature", 10},
                              {"Tint", -8},     {"Highlights", 30}, {"Shadows", 20}};
    EditSession s;
    s.load_from_pil(base, QStringLiteral("/tmp/bench.jpg"));

    // Every run starts from base, not from the last result, so the edits do not pile up and all
    // runs do equal work.
    const double tuning_ms = median_ms(runs, [&] { s.set_live_preview(s.apply_tuning_on_image(base, tuning)); });
    const double tuning_commit_ms = median_ms(runs, [&] { s.commit_tuning(base, tuning); });
    const double rotate_ms = median_ms(runs, [&] { s.set_live_preview(s.rotate_on_image(base, 5.0)); });
    const double rotate_commit_ms = median_ms(runs, [&] { s.commit_rotate(base, 5.0); });

    // libvips over the same memory: brightness/contrast as `linear`, colour
    // through a luminance blend, per-channel gains and the tone curve as `maplut`.
    VImage vin = VImage::new_from_memory(const_cast<uchar*>(base.constBits()), size_t(base.sizeInBytes()), w, h, 3,
                                         VIPS_FORMAT_UCHAR);
    std::vector<double> tone(256);
    for (int i = 0; i < 256; ++i) tone[i] = std::min(255.0, i * 0.95 + 10);
    // libvips does not copy this memory, so tone must outlive every use of lut.
    VImage lut = VImage::new_from_memory(tone.data(), tone.size() * sizeof(double), 256, 1, 1, VIPS_FORMAT_DOUBLE)
                     .cast(VIPS_FORMAT_UCHAR);
    // libvips computes on demand: the calls only describe the pipeline, so the render must be
    // inside the timed part.
    const double vips_tuning_ms = median_ms(runs, [&] {
        VImage a = vin.linear({1.1}, {0.0}).cast(VIPS_FORMAT_UCHAR);
        a = a.linear({1.1}, {-12.0}).cast(VIPS_FORMAT_UCHAR);
        VImage y = a.colourspace(VIPS_INTERPRETATION_B_W);
        // The one-band y spreads over three channels. Greys stay put, and a channel 50 above y
        // ends 58 above it.
        a = (y + (a - y) * 1.16).cast(VIPS_FORMAT_UCHAR);
        a = a.linear({1.04, 1.026, 0.96}, {0.0, 0.0, 0.0}).cast(VIPS_FORMAT_UCHAR);
        a = a.maplut(lut);
        bench::render(a);
    });
    const double rad = 5.0 * std::numbers::pi / 180.0;
    const double vips_rotate_ms = median_ms(runs, [&] {
        // oarea keeps the output at the source size instead of growing it to fit the turned
        // corners; uncovered pixels become white.
        VImage r = vin.affine({std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad)},
                              VImage::option()
                                  ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                                  ->set("oarea", std::vector<int>{0, 0, w, h})
                                  ->set("odx", 0.0)
                                  ->set("ody", 0.0)
                                  ->set("background", std::vector<double>{255, 255, 255}));
        bench::render(r);
    });

    s = EditSession();  // only the 50 commits below stay in memory
    EditSession m;
    m.load_from_pil(base, QStringLiteral("/tmp/bench.jpg"));
    for (int i = 0; i < 50; ++i) {
        // Each commit builds on the one before, unlike the timed runs above.
        const QImage drag_base = m.preview();
        // Exposure cycles through 1, 2, 3, so no commit is a zero edit or repeats its
        // predecessor's value.
        m.commit_tuning(drag_base, TuningValues{{"Exposure", 1 + (i % 3)}});
    }
    // Read while m still holds its history.
    const double rss_mb = bench::rss_kb() / 1024.0;
    // About 68.7 MB, so 50 plain copies would take some 3433 MB, a yardstick for rss_mb.
    const double image_mb = double(w) * h * 3 / (1024.0 * 1024.0);
    std::printf("image_mb=%.1f undo_entries=%d\n", image_mb, int(m.undo_stack().size()));
    std::printf("tuning_ms=%.1f tuning_commit_ms=%.1f rotate_ms=%.1f rotate_commit_ms=%.1f vips_tuning_ms=%.1f "
                "vips_rotate_ms=%.1f rss_mb=%.0f\n",
                tuning_ms, tuning_commit_ms, rotate_ms, rotate_commit_ms, vips_tuning_ms, vips_rotate_ms, rss_mb);
    return 0;
}
