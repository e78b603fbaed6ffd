// Striped JPEG decodes: the same pixels as one reduced decode, upright; files
// that cannot be cut give a null image.
#include "app/imagemgr/jpeg_stripes.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include <vips/vips8>

namespace {

// Rows fill this by position, so the field order matters: Encoding{3, true, 63, 6} is three bands,
// subsampled, a restart every 63 MCUs, orientation 6. The defaults write no restart markers, which
// makes Encoding{} a file that cannot be cut.
struct Encoding {
    int bands = 3;
    bool subsample = true;
    int restart_interval = 0;
    int orientation = 1;
    bool progressive = false;
};

// A 1000 x 760 picture with edges and texture: the MCUs at the right and
// bottom edges are partly padding.
QByteArray jpeg(const Encoding& e) {
    using vips::VImage;
    const VImage xy = VImage::xyz(1000, 760);
    const VImage x = xy.extract_band(0), y = xy.extract_band(1);
    const VImage texture = VImage::perlin(1000, 760, VImage::option()->set("cell_size", 9)->set("seed", 3));
    VImage img = VImage::bandjoin({x / 4 + texture * 30, (x > y).ifthenelse(200, 40) + texture * 20, y / 3});
    // cast() clips to 0..255, so texture that pushes a value past either end saturates and does
    // not wrap.
    img = img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (e.bands == 1) img = img.colourspace(VIPS_INTERPRETATION_B_W);
    // libvips may share an image between operations, so the metadata is set on a fresh copy.
    img = img.copy();
    img.set("orientation", e.orientation);
    VipsBlob* blob = img.jpegsave_buffer(
        VImage::option()
            ->set("Q", 90)
            ->set("subsample_mode", e.subsample ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF)
            ->set("restart_interval", e.restart_interval)
            ->set("interlace", e.progressive));
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    // QByteArray copies the bytes here, which has to happen before the blob that owns them is
    // released.
    QByteArray out(static_cast<const char*>(data), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

// One reduced decode of the whole file, as the viewer made before stripes.
QImage whole(QByteArray bytes, int scale, int* orientation) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    reader.setQuality(49);
    const QSize stored = reader.size();
    // Rounds up: at scale 4, (1000 + 3) / 4 = 250 and (760 + 3) / 4 = 190. The size is that of the
    // stored picture, before the EXIF turn.
    reader.setScaledSize(QSize((stored.width() + scale - 1) / scale, (stored.height() + scale - 1) / scale));
    *orientation = int(reader.transformation());
    return reader.read();
}

}  // namespace

Q_DECLARE_METATYPE(Encoding)

class TestJpegStripes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // libvips must be up before the data functions run, since files_that_cannot_be_cut_data()
    // already encodes JPEGs.
    void initTestCase() { QVERIFY(VIPS_INIT("test_jpeg_stripes") == 0); }

    void same_pixels_as_one_decode_data() {
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("threads");
        // 4:2:0 MCUs are 16 x 16, so 1000 pixels take 63 of them and an interval of 63 puts a
        // marker at the end of each row. An interval of 5 meets a row's end once in 5 rows, as 63
        // and 5 share no factor.
        QTest::newRow("4:2:0, a restart per row, 1/4") << Encoding{3, true, 63} << 4 << 8;
        QTest::newRow("4:2:0, every 5 MCUs, 1/8") << Encoding{3, true, 5} << 8 << 3;
        QTest::newRow("4:4:4, every 10 MCUs, 1/2") << Encoding{3, false, 10} << 2 << 8;
        QTest::newRow("grey, every 7 MCUs, 1/4") << Encoding{1, true, 7} << 4 << 5;
        QTest::newRow("turned right (EXIF 6)") << Encoding{3, true, 63, 6} << 4 << 8;
        QTest::newRow("mirrored and turned (EXIF 7)") << Encoding{3, true, 63, 7} << 4 << 8;
        QTest::newRow("turned left (EXIF 8)") << Encoding{3, true, 63, 8} << 4 << 8;
        QTest::newRow("upside down (EXIF 3)") << Encoding{3, true, 63, 3} << 4 << 8;
    }
    void same_pixels_as_one_decode() {
        QFETCH(Encoding, encoding);
        QFETCH(int, scale);
        QFETCH(int, threads);
        const QByteArray bytes = jpeg(encoding);
        int orientation = 0;
        const QImage expected = whole(bytes, scale, &orientation);
        QVERIFY(!expected.isNull());
        const QImage striped = jpeg_stripes::decode(bytes, scale, orientation, threads);
        QCOMPARE(striped.size(), expected.size());
        // The formats may differ, so the stripes are converted before the pixels are compared.
        QCOMPARE(striped.convertToFormat(expected.format()), expected);
    }

    void files_that_cannot_be_cut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no restart markers") << jpeg(Encoding{});
        QTest::newRow("progressive") << jpeg(Encoding{3, true, 63, 1, true});
        QTest::newRow("cut short") << jpeg(Encoding{3, true, 63}).left(20000);
        // 63 * 40 = 2520 MCUs is 40 rows; 760 pixels make 48 rows, so the file holds a single
        // marker.
        QTest::newRow("one stripe only (a restart every 40 rows)") << jpeg(Encoding{3, true, 63 * 40});
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n0000");
        QTest::newRow("empty") << QByteArray();
    }
    void files_that_cannot_be_cut() {
        QFETCH(QByteArray, bytes);
        QVERIFY(jpeg_stripes::decode(bytes, 4, 0, 8).isNull());
    }
};

MOREL_TEST_MAIN(TestJpegStripes)
#include "test_jpeg_stripes.moc"
