// The fast Lanczos3 downscale against libvips' own resize: the same bytes for
// every shape, and a damaged file failing the call that decodes it.
#include "support/test_env.h"
#include "image/image_io.h"
#include "image/lanczos_reduce.h"

#include <QTemporaryDir>

#include <cstring>

using vips::VImage;

namespace {

// Smooth fields, hard edges and noise, so every weight shows in the result.
VImage picture(int w, int h, int bands, int seed) {
    // xyz makes a picture whose two bands are each pixel's own x and y; the fields below are
    // computed from them.
    const VImage xy = VImage::xyz(w, h);
    const VImage x = xy.extract_band(0), y = xy.extract_band(1);
    std::vector<VImage> channels;
    for (int b = 0; b < bands; ++b) {
        // Each band gets its own seed, so bands swapped by mistake would show, while the same call
        // gives the same noise again.
        const VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 40.0)->set("seed", seed + b));
        channels.push_back((x * (0.01 + 0.02 * b)).sin() * 60 + (x > w / 3) * 50 + (y * 0.03).cos() * 20 + noise);
    }
    // The cast clips to 0..255. copy_memory renders the picture once, so both resizes read the
    // same stored bytes.
    return VImage::bandjoin(channels).cast(VIPS_FORMAT_UCHAR).copy_memory();
}

// write_to_memory hands over a buffer the caller must free. QByteArray copies it first, so g_free
// may follow at once.
QByteArray bytes_of(const VImage& img) {
    size_t len = 0;
    void* data = img.write_to_memory(&len);
    QByteArray out(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return out;
}

// resize takes factors, not a target size. The two sides need their own: 600 x 400 to 320 x 213 is
// 0.5333 across and 0.5325 down. With a gap of 0 libvips does no coarse block shrink first, so the
// whole reduction is Lanczos3; otherwise large factors would give other bytes.
VImage by_library(const VImage& img, int w, int h) {
    return img.resize(double(w) / img.width(), VImage::option()
                                                   ->set("vscale", double(h) / img.height())
                                                   ->set("kernel", VIPS_KERNEL_LANCZOS3)
                                                   ->set("gap", 0.0));
}

}  // namespace

class TestLanczosReduce : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init(QString()); }

    void same_bytes_as_the_library_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("tw");
        QTest::addColumn<int>("th");
        QTest::newRow("photo, factor 1.9") << 600 << 400 << 3 << 320 << 213;
        QTest::newRow("turned photo") << 400 << 600 << 3 << 213 << 320;
        QTest::newRow("odd sizes") << 257 << 131 << 3 << 100 << 51;
        // A factor of 200 / 199 is barely above 1, so the kernel's position shifts only slightly
        // from one output pixel to the next.
        QTest::newRow("just smaller") << 200 << 150 << 3 << 199 << 149;
        // 1000 / 61 is about 16.4. Lanczos3 spans six output pixels, so some 98 source columns go
        // into each one.
        QTest::newRow("factor 16, long kernels") << 1000 << 700 << 3 << 61 << 43;
        QTest::newRow("grey") << 300 << 200 << 1 << 150 << 100;
        // The factor down is 40, so the kernel would span 240 rows of a picture that has 40.
        // Nearly all its reach lies past the edges.
        QTest::newRow("one row out") << 90 << 40 << 3 << 30 << 1;
        // Rows that end part way through the sixteen- and forty-eight-byte steps.
        QTest::newRow("narrower than sixteen pixels") << 15 << 40 << 3 << 7 << 20;
        // 301 bytes are 18 steps of 16 and 13 left over.
        QTest::newRow("grey, odd width") << 301 << 203 << 1 << 97 << 61;
        QTest::newRow("wide photo, factor 3.75") << 1501 << 1001 << 3 << 401 << 267;
    }
    void same_bytes_as_the_library() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, bands);
        QFETCH(int, tw);
        QFETCH(int, th);
        const VImage img = picture(w, h, bands, w + h);
        QVERIFY(lanczos_reduce::applies(img, tw, th));
        // Starts false, so that the check below passes only if resize sets it.
        bool own = false;
        const VImage ours = lanczos_reduce::resize(img, tw, th, &own);
        QVERIFY(own);  // the loops here, not the library's fallback
        const VImage theirs = by_library(img, tw, th);
        QCOMPARE(ours.width(), theirs.width());
        QCOMPARE(ours.height(), theirs.height());
        QCOMPARE(ours.bands(), theirs.bands());
        // Size and bands are compared first, so a difference here is one of pixel values and not
        // of length.
        QVERIFY(bytes_of(ours) == bytes_of(theirs));

        // The same when the rows come from a reader instead of the pipeline:
        // every row read once, top to bottom.
        const QByteArray source = bytes_of(img);
        // Counts rows over all calls. The reader is told how many rows are wanted but not which,
        // so the output is right only if they are asked for in order.
        int next = 0;
        const auto rows = [&](unsigned char* const* out, int count) {
            for (int i = 0; i < count; ++i, ++next)
                std::memcpy(out[i], source.constData() + qsizetype(next) * w * bands, size_t(w) * size_t(bands));
        };
        QVERIFY(bytes_of(lanczos_reduce::resize(img, tw, th, rows)) == bytes_of(theirs));
        // Together with the equal bytes this shows that no row was left unread or asked for twice.
        QCOMPARE(next, h);
    }

    // A reader that fails part way fails the call with its own exception.
    void failing_rows_fail_the_call() {
        const VImage img = picture(300, 200, 3, 5);
        int next = 0;
        // Leaves the rows unfilled, since only the exception matters here. The count is tested at
        // the start of a call: in batches of 16, the calls at rows 0 to 96 pass and the one at 112
        // throws. The picture must therefore be read in more than one call.
        const auto rows = [&](unsigned char* const*, int count) {
            if (next > 100) throw std::runtime_error("cut short");
            next += count;
        };
        bool failed = false;
        try {
            (void)lanczos_reduce::resize(img, 150, 100, rows);
        } catch (const std::runtime_error& e) {
            // The text is compared too, so another runtime_error does not pass. A vips::VError is
            // not a runtime_error and would escape this catch and fail the test.
            failed = QByteArray(e.what()) == "cut short";
        }
        QVERIFY(failed);
    }

    void applies_only_to_8_bit_reductions() {
        const VImage rgb = picture(64, 48, 3, 1);
        QVERIFY(lanczos_reduce::applies(rgb, 32, 24));
        // The height is halved but the width stays 64: one side that does not shrink is enough to
        // rule it out.
        QVERIFY(!lanczos_reduce::applies(rgb, 64, 24));   // not smaller across
        QVERIFY(!lanczos_reduce::applies(rgb, 128, 96));  // enlarged
        // The interpretation is set to sRGB so that the fourth band counts as alpha and not as one
        // more colour.
        const VImage rgba = rgb.bandjoin_const({255}).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        QVERIFY(!lanczos_reduce::applies(rgba, 32, 24));  // alpha
        // Size and bands are those accepted above, so only the 16-bit format can be the reason.
        QVERIFY(!lanczos_reduce::applies(rgb.cast(VIPS_FORMAT_USHORT), 32, 24));
    }

    void damaged_file_fails_the_call() {
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.jpg");
        const VImage img = picture(640, 480, 3, 7);
        VipsBlob* blob = img.jpegsave_buffer(VImage::option()->set("Q", 90));
        size_t len = 0;
        const char* data = static_cast<const char*>(vips_blob_get(blob, &len));
        // vips_blob_get points into the blob, so the bytes are written out before it is released.
        // Half of them keeps the header readable, and the damage shows only when pixels are
        // decoded.
        testenv::write_file(path, QByteArray(data, qsizetype(len / 2)));
        vips_area_unref(reinterpret_cast<VipsArea*>(blob));
        // Opened outside the try, because this step must succeed: the error has to come from
        // resize, which pulls the pixels.
        const VImage opened = image_io::open_header(path);
        try {
            (void)lanczos_reduce::resize(opened, 320, 240);
            // Reached only if resize returned a picture from the cut file. libvips' own error type
            // is the one expected.
            QFAIL("no error");
        } catch (const vips::VError&) {
        }
    }
};

MOREL_TEST_MAIN(TestLanczosReduce)
#include "test_lanczos_reduce.moc"
