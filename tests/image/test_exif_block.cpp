// A photo's EXIF block survives every save byte for byte: only the
// orientation (1), the pixel size and the thumbnail change, whatever the byte
// order, and whether the picture is turned without loss or encoded anew. A
// maker note whose offsets point elsewhere in the block keeps them true.
#include "image/exif_block.h"
#include "image/image_turn.h"

#include "support/exif_fixtures.h"
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/image_io.h"

#include <QTemporaryDir>
#include <QtTest>

using vips::VImage;

Q_DECLARE_METATYPE(image_io::Turn)

class TestExifBlock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void patched_in_place_data() {
        QTest::addColumn<bool>("little");
        QTest::addColumn<bool>("pixel_dimensions");
        QTest::addColumn<bool>("with_header");
        QTest::newRow("little-endian") << true << true << true;
        QTest::newRow("big-endian") << false << true << true;
        QTest::newRow("no pixel dimensions: none added") << true << false << true;
        QTest::newRow("big-endian, none") << false << false << true;
        QTest::newRow("no Exif header (as PNG keeps it)") << true << true << false;
    }

    void patched_in_place() {
        QFETCH(bool, little);
        QFETCH(bool, pixel_dimensions);
        QFETCH(bool, with_header);
        testenv::ExifOptions o;
        o.little = little;
        o.pixel_dimensions = pixel_dimensions;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        const QByteArray in = with_header ? b.bytes : b.bytes.mid(6);
        const QByteArray out = image_io::exif_for_upright(in, 48, 64);
        const QByteArray expected = testenv::expected_after_save(b, 48, 64);
        QVERIFY2(out == expected, qPrintable(testenv::first_difference(out, expected)));
        QCOMPARE(image_io::exif_orientation(out), 1);
        // Saved again: nothing more changes.
        QCOMPARE(image_io::exif_for_upright(out, 48, 64), out);
    }

    void an_unreadable_block_gives_nothing() {
        QCOMPARE(image_io::exif_for_upright(QByteArray("Exif\0\0XX*\0\0\0\0\x08", 14), 4, 4), QByteArray());
        QCOMPARE(image_io::exif_for_upright(QByteArray("Exif\0\0II*\0\xff\xff\0\0", 14), 4, 4), QByteArray());
    }

    void a_turned_file_keeps_every_byte_data() {
        QTest::addColumn<image_io::Turn>("turn");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("little");
        QTest::addColumn<bool>("jfif");
        // Whole blocks: turned without loss; 65 x 49: decoded and encoded anew.
        QTest::newRow("right, lossless") << image_io::Turn::Right << 64 << 48 << true << true;
        QTest::newRow("left, lossless, big-endian") << image_io::Turn::Left << 64 << 48 << false << true;
        QTest::newRow("flip h, lossless") << image_io::Turn::FlipH << 64 << 48 << true << true;
        QTest::newRow("flip v, lossless") << image_io::Turn::FlipV << 64 << 48 << false << true;
        QTest::newRow("right, encoded anew") << image_io::Turn::Right << 65 << 49 << true << true;
        QTest::newRow("flip h of partial blocks (transposed without loss), big-endian") << image_io::Turn::FlipH << 65 << 49 << false << true;
        QTest::newRow("encoded anew, no JFIF (as cameras write)") << image_io::Turn::Right << 65 << 49 << true << false;
    }

    // The tile's Rotate and the rotate-and-save commands.
    void a_turned_file_keeps_every_byte() {
        QFETCH(image_io::Turn, turn);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, little);
        QFETCH(bool, jfif);
        testenv::ExifOptions o;
        o.little = little;
        o.width = w;
        o.height = h;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        QTemporaryDir dir;
        const QString path = dir.filePath("IMG_0007.jpg");
        const QByteArray src = testenv::jpeg_with_block(testenv::photo_like(w, h, 6.0), b.bytes, 90, jfif);
        testenv::write_file(path, src);
        const QByteArray out = image_io::turned_file(path, turn);
        // Stored turned (orientation 6): upright it is h x w; a quarter turn makes it w x h again.
        const bool quarter = turn == image_io::Turn::Left || turn == image_io::Turn::Right;
        const int uw = quarter ? w : h, uh = quarter ? h : w;
        const VImage back = VImage::new_from_buffer(out.constData(), size_t(out.size()), "");
        QCOMPARE(QSize(back.width(), back.height()), QSize(uw, uh));
        QCOMPARE(testenv::jpeg_exif_count(out), 1);
        const QByteArray kept = testenv::jpeg_exif_payload(out);
        const QByteArray expected = testenv::expected_after_save(b, uw, uh);
        QVERIFY2(kept == expected, qPrintable(testenv::first_difference(kept, expected)));
        // A unitless 1:1 resolution stays unitless; no JFIF comes to a file that had none.
        QCOMPARE(testenv::jpeg_jfif_payload(out), testenv::jpeg_jfif_payload(src));
    }
};

MOREL_TEST_MAIN(TestExifBlock)
#include "test_exif_block.moc"
