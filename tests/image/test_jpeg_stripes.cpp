// Striped JPEG decodes: the same pixels as one reduced decode, upright; files
// that cannot be cut give a null image.
#include "image/jpeg_stripes.h"
#include "support/jpeg_fixtures.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include <vips/vips8>

namespace {

using Encoding = testenv::JpegEncoding;
using testenv::jpeg;

// One reduced decode of the whole file, as the viewer made before stripes.
QImage whole(QByteArray bytes, int scale, int* orientation) {
    // QBuffer needs a non-const array, which is why `bytes` is taken by value. The reader works on
    // the buffer, so both must live until read() returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    // Below 50, Qt's JPEG reader decodes by its faster, coarser path. The value therefore shapes
    // the expected pixels, and changing it can break the exact comparison.
    reader.setQuality(49);
    const QSize stored = reader.size();
    // Each side is rounded up, as libjpeg does: 1001 at 1/4 is (1001 + 3) / 4 = 251. The size is
    // that of the stored picture, before it is turned upright.
    reader.setScaledSize(QSize((stored.width() + scale - 1) / scale, (stored.height() + scale - 1) / scale));
    *orientation = int(reader.transformation());
    return reader.read();
}

}  // namespace

class TestJpegStripes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // libvips has to be started before it is used; VIPS_INIT returns 0 when that worked.
    void initTestCase() { QVERIFY(VIPS_INIT("test_jpeg_stripes") == 0); }

    void same_pixels_as_one_decode_data() {
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("threads");
        QTest::newRow("4:2:0, a restart per row, 1/4") << Encoding{.restart_interval = 63} << 4 << 8;
        // Where a row holds 63 MCUs, 5 does not divide it: restarts fall inside rows, and one
        // meets the start of a row only every 5 rows, after 315 MCUs.
        QTest::newRow("4:2:0, every 5 MCUs, 1/8") << Encoding{.restart_interval = 5} << 8 << 3;
        QTest::newRow("4:4:4, every 10 MCUs, 1/2") << Encoding{.subsample = false, .restart_interval = 10} << 2 << 8;
        QTest::newRow("grey, every 7 MCUs, 1/4") << Encoding{.bands = 1, .restart_interval = 7} << 4 << 5;
        // Quarter turns swap width and height, so stripes cut from the stored rows end up side by
        // side as columns in the upright picture.
        QTest::newRow("turned right (EXIF 6)") << Encoding{.orientation = 6, .restart_interval = 63} << 4 << 8;
        QTest::newRow("mirrored and turned (EXIF 7)") << Encoding{.orientation = 7, .restart_interval = 63} << 4 << 8;
        QTest::newRow("turned left (EXIF 8)") << Encoding{.orientation = 8, .restart_interval = 63} << 4 << 8;
        QTest::newRow("upside down (EXIF 3)") << Encoding{.orientation = 3, .restart_interval = 63} << 4 << 8;
    }
    void same_pixels_as_one_decode() {
        QFETCH(Encoding, encoding);
        QFETCH(int, scale);
        QFETCH(int, threads);
        const QByteArray bytes = jpeg(encoding);
        // This holds Qt's transformation flags, not the EXIF number: EXIF 6 arrives as 4 and EXIF
        // 3 as 3. It is 0 when nothing is to be turned.
        int orientation = 0;
        const QImage expected = whole(bytes, scale, &orientation);
        QVERIFY(!expected.isNull());
        const QImage striped = jpeg_stripes::decode(bytes, scale, orientation, threads);
        QCOMPARE(striped.size(), expected.size());
        // QImage's comparison also looks at the format, so the striped picture is first brought to
        // the format Qt's reader chose.
        QCOMPARE(striped.convertToFormat(expected.format()), expected);
    }

    void files_that_cannot_be_cut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no restart markers") << jpeg(Encoding{});
        // It has restart markers like the files that do decode, so being progressive is the only
        // reason left to refuse it.
        QTest::newRow("progressive") << jpeg(Encoding{.restart_interval = 63, .progressive = true});
        QTest::newRow("cut short") << jpeg(Encoding{.restart_interval = 63}).left(20000);
        // 63 * 40 is 2520 MCUs between restarts. Markers are allowed for, but they lie too far
        // apart to give a second stripe.
        QTest::newRow("one stripe only (a restart every 40 rows)") << jpeg(Encoding{.restart_interval = 63 * 40});
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n0000");
        QTest::newRow("empty") << QByteArray();
    }
    void files_that_cannot_be_cut() {
        QFETCH(QByteArray, bytes);
        // Eight threads are asked for, so a null image can't come from a request for just one. An
        // exception would fail the row as well.
        QVERIFY(jpeg_stripes::decode(bytes, 4, 0, 8).isNull());
    }
};

MOREL_TEST_MAIN(TestJpegStripes)
#include "test_jpeg_stripes.moc"
