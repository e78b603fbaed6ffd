// The direct WebP encoder writes exactly the file libvips' saver writes, for
// every kind of frame it takes; it leaves the others to the saver, and a
// pipeline that fails while it is pulled fails the encode.
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/image_io.h"
#include "image/webp_encode.h"

#include <QTemporaryDir>

using vips::VImage;

namespace {

VImage grey(int w, int h, bool alpha) {
    VImage g = testenv::photo_like(w, h, 12.0, alpha).colourspace(VIPS_INTERPRETATION_B_W);
    return g;
}

// Through a JPEG file: the EXIF block libvips writes, decoded as pulled.
VImage via_jpeg(const QString& path) {
    return VImage::new_from_file(QFile::encodeName(path).constData(),
                                 VImage::option()
                                     ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                     ->set("fail_on", VIPS_FAIL_ON_WARNING));
}

// With an ICC profile (libvips' own sRGB one, or bytes that are none) and XMP.
VImage with_blobs(const VImage& img, bool real_profile) {
    VImage out = img.copy();
    VipsBlob* icc = nullptr;
    if (vips_profile_load("srgb", &icc, nullptr)) throw vips::VError();
    size_t len = 0;
    const void* data = vips_blob_get(icc, &len);
    static const char junk[] = "not a profile";
    if (real_profile) vips_image_set_blob_copy(out.get_image(), VIPS_META_ICC_NAME, data, len);
    else vips_image_set_blob_copy(out.get_image(), VIPS_META_ICC_NAME, junk, sizeof junk);
    vips_area_unref(VIPS_AREA(icc));
    static const char xmp[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>";
    vips_image_set_blob_copy(out.get_image(), VIPS_META_XMP_NAME, xmp, sizeof xmp);
    return out;
}

QByteArray libvips_webp(const VImage& img) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(".webp", &data, &len,
                        VImage::option()->set("Q", 85)->set("effort", 4)->set("lossless", false)->set("strip", false));
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

}  // namespace

class TestWebpEncode : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString jpeg_path() const { return dir.filePath(QStringLiteral("a.jpg")); }

private Q_SLOTS:
    void initTestCase() {
        image_io::init(QStringLiteral("test"));
        QVERIFY(dir.isValid());
    }

    void same_file_as_the_saver_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("RGB, odd size, several strips") << 0;
        QTest::newRow("RGB decoded from a JPEG as pulled, with EXIF") << 1;
        QTest::newRow("RGBA, opaque, see-through and clear strips") << 2;
        QTest::newRow("RGBA all opaque") << 3;
        QTest::newRow("grey") << 4;
        QTest::newRow("grey with alpha") << 5;
        QTest::newRow("ICC profile and XMP kept") << 6;
        QTest::newRow("a broken ICC profile dropped") << 7;
        QTest::newRow("grey with an RGB profile") << 8;
        QTest::newRow("one pixel") << 9;
    }

    void same_file_as_the_saver() {
        QFETCH(int, kind);
        VImage img;
        switch (kind) {
        case 0: img = testenv::photo_like(301, 203); break;
        case 1:
            testenv::photo_like(250, 190).jpegsave(QFile::encodeName(jpeg_path()).constData());
            img = via_jpeg(jpeg_path());
            break;
        case 2: img = testenv::photo_like(257, 331, 12.0, true); break;
        case 3: img = testenv::photo_like(200, 150).bandjoin_const({255}); break;
        case 4: img = grey(199, 141, false); break;
        case 5: img = grey(199, 141, true); break;
        case 6: img = with_blobs(testenv::photo_like(120, 90), true); break;
        case 7: img = with_blobs(testenv::photo_like(120, 90), false); break;
        case 8: img = with_blobs(grey(120, 90, false), true); break;
        default: img = testenv::photo_like(1, 1); break;
        }
        // The saver's reference reads the frame again: decode it once for both.
        const VImage reference_source = kind == 1 ? via_jpeg(jpeg_path()) : img;
        const std::optional<QByteArray> ours = webp_encode::lossy(img, 85, 4);
        QVERIFY(ours.has_value());
        const QByteArray theirs = libvips_webp(reference_source);
        QVERIFY(!theirs.isEmpty());
        QCOMPARE(ours->size(), theirs.size());
        QVERIFY(*ours == theirs);
    }

    // Large enough for the rows to be given back while the encoder runs.
    void rows_released_same_file_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("RGB") << 0;
        QTest::newRow("RGB decoded from a JPEG as pulled") << 1;
        QTest::newRow("RGBA") << 2;
        QTest::newRow("grey, odd size") << 3;
    }

    void rows_released_same_file() {
        QFETCH(int, kind);
        VImage img;
        switch (kind) {
        case 0: img = testenv::photo_like(640, 2048); break;
        case 1:
            testenv::photo_like(1024, 1100).jpegsave(QFile::encodeName(jpeg_path()).constData());
            img = via_jpeg(jpeg_path());
            break;
        case 2: img = testenv::photo_like(1024, 1024, 12.0, true); break;
        default: img = grey(1001, 1501, false); break;
        }
        const VImage reference_source = kind == 1 ? via_jpeg(jpeg_path()) : img;
        const std::optional<QByteArray> ours = webp_encode::lossy(img, 85, 4, webp_encode::Rows::Released);
        QVERIFY(ours.has_value());
        QVERIFY(*ours == libvips_webp(reference_source));
    }

    // The encoder's reports as libwebp gives them: the analysis, the pass
    // one percent at a time, then a jump of 20 at its end; anything else may
    // read the picture again.
    void pass_watch_data() {
        QTest::addColumn<QList<int>>("reports");
        QTest::addColumn<QList<int>>("rows");
        constexpr int A = webp_encode::PassWatch::kAll, G = webp_encode::PassWatch::kAgain;
        // 100 macroblock rows: at report p of the pass, (p - 20) / 20 of them
        // are done, less the row in work and the one above it.
        QList<int> pass, done;
        for (int p = 21; p <= 38; ++p) pass << p, done << (p - 20) * 5 - 2;
        QTest::newRow("one pass") << QList<int>{5, 19, 20} + pass + QList<int>{58, 78, 100}
                                  << QList<int>{0, 0, 0} + done + QList<int>{A, A, A};
        QTest::newRow("a second pass") << QList<int>{19, 20} + pass + QList<int>{39, 40, 41}
                                       << QList<int>{0, 0} + done + QList<int>{93, G, G};
        QTest::newRow("a second pass ending early") << QList<int>{19, 20} + pass + QList<int>{52, 72}
                                                    << QList<int>{0, 0} + done + QList<int>{G, G};
        QTest::newRow("back to the start") << QList<int>{19, 20, 21, 22, 20, 21} << QList<int>{0, 0, 3, 8, G, G};
        QTest::newRow("a jump inside the pass") << QList<int>{19, 20, 21, 23, 24} << QList<int>{0, 0, 3, G, G};
        QTest::newRow("a jump before the pass") << QList<int>{19, 25, 26} << QList<int>{0, G, G};
    }

    void pass_watch() {
        QFETCH(QList<int>, reports);
        QFETCH(QList<int>, rows);
        webp_encode::PassWatch watch(100);
        QList<int> got;
        for (int p : reports) got << watch.step(p);
        QCOMPARE(got, rows);
    }

    void other_frames_are_left_to_the_saver_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("16-bit") << 0;
        QTest::newRow("CMYK") << 1;
        QTest::newRow("two pages") << 2;
    }

    void other_frames_are_left_to_the_saver() {
        QFETCH(int, kind);
        const VImage rgb = testenv::photo_like(40, 30);
        VImage img;
        if (kind == 0) img = rgb.colourspace(VIPS_INTERPRETATION_RGB16);
        else if (kind == 1) img = rgb.bandjoin_const({0}).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
        else {
            img = VImage::arrayjoin({rgb, rgb}, VImage::option()->set("across", 1)).copy();
            img.set("page-height", 30);
        }
        QVERIFY(!webp_encode::lossy(img, 85, 4).has_value());
    }

    // A JPEG cut short fails while its rows are pulled, and nothing comes back.
    void truncated_source_fails() {
        const testenv::CutJpeg cut = testenv::cut_short_jpeg(testenv::photo_like(400, 300));
        QVERIFY(testenv::throws_vips_error([&] { (void)webp_encode::lossy(cut.image, 85, 4); }));
    }
};

MOREL_TEST_MAIN(TestWebpEncode)
#include "test_webp_encode.moc"
