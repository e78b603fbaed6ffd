// The one size rule for a JPEG decoded at a DCT scale: libjpeg rounds each
// side up, libvips' loader down; each row is checked against the decoder it
// names, on a JPEG of that size made here.
#include "support/test_env.h"
#include "image/image_io.h"
#include "image/jpeg_shrink.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <jpeglib.h>

using jpeg_shrink::Decoder;
using vips::VImage;

namespace {

// The size libjpeg itself decodes `path` to at 1/`shrink`.
QSize libjpeg_size(const QString& path, int shrink) {
    // encodeName gives the byte path that fopen takes. A file that can't be opened yields an
    // invalid QSize, -1 x -1, which matches no expected size, so the row fails at the comparison.
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) return {};
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it. The standard one ends the process on a fatal error, so `path` must name a
    // readable JPEG.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // The scale is set after the header is read, because jpeg_read_header puts the scale back to
    // its default. The size is then computed without decoding any pixels.
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(shrink);
    jpeg_calc_output_dimensions(&cinfo);
    const QSize size(int(cinfo.output_width), int(cinfo.output_height));
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return size;
}

}  // namespace

class TestJpegShrink : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    // Runs once before all the other slots. The rows of scaled_size share this one directory.
    void initTestCase() {
        image_io::init(QStringLiteral("test"));
        QVERIFY(dir.isValid());
    }

    void scaled_size_data() {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<int>("shrink");
        QTest::addColumn<QSize>("libjpeg");
        QTest::addColumn<QSize>("libvips");
        // 6001 / 8 is 750.125 and 4001 / 8 is 500.125, so rounding up gives 751 x 501 and rounding
        // down 750 x 500.
        QTest::newRow("6001 x 4001 at 1/8") << QSize(6001, 4001) << 8 << QSize(751, 501) << QSize(750, 500);
        QTest::newRow("6001 x 4001 at 1/4") << QSize(6001, 4001) << 4 << QSize(1501, 1001) << QSize(1500, 1000);
        QTest::newRow("6001 x 4001 at 1/2") << QSize(6001, 4001) << 2 << QSize(3001, 2001) << QSize(3000, 2000);
        QTest::newRow("6000 x 4000 at 1/8, dividing") << QSize(6000, 4000) << 8 << QSize(750, 500) << QSize(750, 500);
        QTest::newRow("odd 337 x 249 at 1/2") << QSize(337, 249) << 2 << QSize(169, 125) << QSize(168, 124);
        QTest::newRow("339 x 251 at 1/4") << QSize(339, 251) << 4 << QSize(85, 63) << QSize(84, 62);
        QTest::newRow("one column over at 1/8") << QSize(641, 480) << 8 << QSize(81, 60) << QSize(80, 60);
        // 647 / 8 is 80.875: even seven columns over, the most there can be at 1/8, are dropped
        // when rounding down.
        QTest::newRow("seven over at 1/8") << QSize(647, 487) << 8 << QSize(81, 61) << QSize(80, 60);
        // 5 / 8 and 3 / 8 round up to 1 and down to 0. The empty libvips size ends the test before
        // either decoder is asked.
        QTest::newRow("smaller than the scale") << QSize(5, 3) << 8 << QSize(1, 1) << QSize(0, 0);
        QTest::newRow("whole") << QSize(6001, 4001) << 1 << QSize(6001, 4001) << QSize(6001, 4001);
    }

    void scaled_size() {
        QFETCH(QSize, full);
        QFETCH(int, shrink);
        QFETCH(QSize, libjpeg);
        QFETCH(QSize, libvips);
        QCOMPARE(jpeg_shrink::scaled_size(full, shrink, Decoder::libjpeg), libjpeg);
        QCOMPARE(jpeg_shrink::scaled_size(full, shrink, Decoder::libvips), libvips);
        QCOMPARE(jpeg_shrink::scaled_side(full.width(), shrink, Decoder::libjpeg), libjpeg.width());
        QCOMPARE(jpeg_shrink::scaled_side(full.height(), shrink, Decoder::libvips), libvips.height());
        // isEmpty is true as soon as one side is 0 or less, so a single vanished side is enough to
        // stop here.
        if (libvips.isEmpty()) return;  // libvips refuses a scale that leaves nothing
        // The decoders themselves agree.
        const QString file = dir.filePath(QStringLiteral("%1x%2.jpg").arg(full.width()).arg(full.height()));
        // The name holds only the full size, so rows that differ in scale alone, such as the four
        // at 6001 x 4001, share one file. Black pixels do, since only sizes are compared.
        if (!QFile::exists(file))
            VImage::black(full.width(), full.height(), VImage::option()->set("bands", 3))
                .write_to_file(QFile::encodeName(file).constData(), VImage::option()->set("Q", 50));
        QCOMPARE(libjpeg_size(file, shrink), libjpeg);
        // The size comes from the header opened at this scale, so the test compares what the
        // loader reports and needs no pixels.
        const VImage head = image_io::open_header(file, shrink);
        QCOMPARE(QSize(head.width(), head.height()), libvips);
    }

    // The largest scale that still covers a size differs between the two
    // where the size does not divide.
    void largest_covering_data() {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("need");
        QTest::addColumn<int>("libjpeg");
        QTest::addColumn<int>("libvips");
        // At 1/8 libjpeg gives 751 x 501, just enough. libvips gives 750 x 500, one short on each
        // side, so it must step down to 1/4, which gives 1500 x 1000.
        QTest::newRow("751 x 501 of 6001 x 4001") << QSize(6001, 4001) << QSize(751, 501) << 8 << 4;
        // One pixel less on each side and both decoders cover the need at 1/8.
        QTest::newRow("750 x 500 of 6001 x 4001") << QSize(6001, 4001) << QSize(750, 500) << 8 << 8;
        // At 1/2 libjpeg gives 169 x 125, an exact fit, and libvips 168 x 124, so only the whole
        // picture covers it there.
        QTest::newRow("169 x 125 of 337 x 249") << QSize(337, 249) << QSize(169, 125) << 2 << 1;
        // No scale can give 641 columns from 640, however small the height asked for. The answer
        // is then 1, the whole picture, and not 0 or an error.
        QTest::newRow("needs the whole") << QSize(640, 480) << QSize(641, 10) << 1 << 1;
        // A default QSize is -1 x -1. It too must give 1, a value that callers can still divide
        // by.
        QTest::newRow("invalid size") << QSize() << QSize(10, 10) << 1 << 1;
    }

    void largest_covering() {
        QFETCH(QSize, full);
        QFETCH(QSize, need);
        QFETCH(int, libjpeg);
        QFETCH(int, libvips);
        QCOMPARE(jpeg_shrink::largest_covering(full, need, Decoder::libjpeg), libjpeg);
        QCOMPARE(jpeg_shrink::largest_covering(full, need, Decoder::libvips), libvips);
    }
};

MOREL_TEST_MAIN(TestJpegShrink)
#include "test_jpeg_shrink.moc"
