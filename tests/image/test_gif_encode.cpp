// The direct GIF encoder: a picture dithered in one band is the file
// libvips' saver writes at effort 1, byte for byte; a large one dithered in
// bands keeps the saver's palette, size and quality; other frames are left to
// the saver, and a pipeline that fails while it is pulled fails the encode.
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/gif_encode.h"
#include "image/image_io.h"

#include <QThread>

#include <cmath>

using vips::VImage;

namespace {

// A few flat colours: the quantiser needs fewer than its 255, so the fixed
// palette gets a transparent entry.
VImage few_colours(int w, int h) {
    const VImage x = VImage::xyz(w, h).extract_band(0);
    const VImage step = (x / (w / 4)).cast(VIPS_FORMAT_UCHAR) * 60;
    return VImage::bandjoin({step, 255 - step, step / 2})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

QByteArray libvips_gif(const VImage& img) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(".gif", &data, &len, VImage::option()->set("strip", true)->set("effort", 1));
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

VImage decoded(const QByteArray& gif) {
    return VImage::new_from_buffer(gif.constData(), size_t(gif.size()), "").extract_band(0, VImage::option()->set("n", 3));
}

double mean_abs_error(const VImage& a, const VImage& b) {
    return (a.cast(VIPS_FORMAT_FLOAT) - b.cast(VIPS_FORMAT_FLOAT)).abs().avg();
}

// Header and global colour table of a GIF file.
QByteArray head_and_palette(const QByteArray& gif) {
    const int entries = 2 << (quint8(gif[10]) & 7);
    return gif.left(13 + 3 * entries);
}

}  // namespace

class TestGifEncode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init(QStringLiteral("test")); }

    void one_band_is_the_saver_file_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("bands");
        QTest::newRow("RGB, many colours, size picks one band") << 0 << 0;
        QTest::newRow("RGB, a few colours (transparent entry), size picks one band") << 1 << 0;
        QTest::newRow("grey") << 2 << 0;
        QTest::newRow("RGB, one band asked") << 3 << 1;
        QTest::newRow("one pixel") << 4 << 0;
    }

    void one_band_is_the_saver_file() {
        QFETCH(int, kind);
        QFETCH(int, bands);
        VImage img;
        switch (kind) {
        case 0: img = testenv::photo_like(301, 203, 40); break;
        case 1: img = few_colours(240, 100); break;
        case 2: img = testenv::photo_like(199, 141, 12).colourspace(VIPS_INTERPRETATION_B_W); break;
        case 3: img = testenv::photo_like(1200, 700, 12); break;
        default: img = testenv::photo_like(1, 1, 12); break;
        }
        const std::optional<QByteArray> ours = gif_encode::encode(img, bands);
        QVERIFY(ours.has_value());
        const QByteArray theirs = libvips_gif(img);
        QCOMPARE(ours->size(), theirs.size());
        QVERIFY(*ours == theirs);
    }

    // Bands dither at once with the saver's palette: same colour table, same
    // size, an error against the source as small as the one-band file's.
    void bands_keep_palette_and_quality_data() {
        QTest::addColumn<int>("bands");
        QTest::newRow("two bands") << 2;
        QTest::newRow("seven bands") << 7;
    }

    void bands_keep_palette_and_quality() {
        QFETCH(int, bands);
        const VImage img = testenv::photo_like(1600, 1100, 12).copy_memory();
        const QByteArray one = *gif_encode::encode(img, 1);
        const QByteArray split = *gif_encode::encode(img, bands);
        QCOMPARE(head_and_palette(split), head_and_palette(one));
        const VImage back = decoded(split);
        QCOMPARE(back.width(), img.width());
        QCOMPARE(back.height(), img.height());
        const double error_one = mean_abs_error(decoded(one), img);
        const double error_split = mean_abs_error(back, img);
        QVERIFY2(std::abs(error_split - error_one) < 0.01 * error_one,
                 qPrintable(QStringLiteral("%1 vs %2").arg(error_split).arg(error_one)));
        QVERIFY(std::abs(split.size() - one.size()) < one.size() / 100);
    }

    // Bands by the cores, each over 4 megapixels, so none is held as floats.
    void band_count_keeps_bands_large_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("bands");
        const int cores = QThread::idealThreadCount();
        QTest::newRow("small") << 640 << 480 << 1;
        QTest::newRow("two halves of exactly 4 Mpx") << 2048 << 4096 << 1;
        QTest::newRow("two halves just over 4 Mpx") << 2048 << 4100 << std::min(cores, 2);
        QTest::newRow("24 Mpx") << 6000 << 4000 << std::min(cores, 5);
        QTest::newRow("a tall strip") << 1 << 60000 << 1;
        QTest::newRow("250 Mpx") << 15000 << 16000 << std::min(cores, 57);
    }

    void band_count_keeps_bands_large() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, bands);
        QCOMPARE(gif_encode::band_count(w, h), bands);
    }

    void other_frames_are_left_to_the_saver_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("RGBA") << 0;
        QTest::newRow("16-bit") << 1;
        QTest::newRow("CMYK") << 2;
        QTest::newRow("grey with alpha") << 3;
    }

    void other_frames_are_left_to_the_saver() {
        QFETCH(int, kind);
        const VImage rgb = testenv::photo_like(40, 30, 12);
        VImage img;
        if (kind == 0) img = rgb.bandjoin_const({255});
        else if (kind == 1) img = rgb.colourspace(VIPS_INTERPRETATION_RGB16);
        else if (kind == 2) img = rgb.bandjoin_const({0}).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
        else img = rgb.colourspace(VIPS_INTERPRETATION_B_W).bandjoin_const({255});
        QVERIFY(!gif_encode::takes(img));
        QVERIFY(!gif_encode::encode(img).has_value());
    }

    // A JPEG cut short fails while its rows are pulled, and nothing comes back.
    void truncated_source_fails() {
        const testenv::CutJpeg cut = testenv::cut_short_jpeg(testenv::photo_like(400, 300));
        QVERIFY(testenv::throws_vips_error([&] { (void)gif_encode::encode(cut.image); }));
    }
};

MOREL_TEST_MAIN(TestGifEncode)
#include "test_gif_encode.moc"
