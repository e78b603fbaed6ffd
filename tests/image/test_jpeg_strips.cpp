/*
 * Encodes generated pictures both with the strip encoder and with Qt's JPEG writer, at quality 75,
 * and requires equal pixels after decoding. Both results go through the same decoder, so the loss
 * of JPEG itself cancels out and a difference points to the encoding. The pictures come from a
 * fixed seed and are the same on each run. Input that the encoder does not take must give an empty
 * array, not a wrong file.
 */
#include "image/jpeg_strips.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

using namespace jpeg_strips;

namespace {

// Noise with smooth patches: coded data full of 0xFF bytes and runs.
QImage picture(int w, int h, QImage::Format format, quint32 seed) {
    QImage image(w, h, format);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        // A pixel is written as one QRgb, so `format` must be a 32-bit one.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Squares of 40 pixels alternate like a chessboard: (50, 10) gives 1 + 0, odd, so
            // noise; (50, 45) gives 1 + 1, even, so smooth.
            const bool smooth = (x / 40 + y / 40) % 2 == 0;
            const quint32 v = smooth ? 0 : rng.generate();
            line[x] = qRgba(smooth ? x % 256 : int(v & 0xFF), smooth ? y % 256 : int((v >> 8) & 0xFF),
                            int((v >> 16) & 0xFF), smooth ? 255 : int(v >> 24));
        }
    }
    return image;
}

// An empty array stands for a failed write. It decodes to a null image, so the comparison with a
// real picture then fails.
QByteArray qt_jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(75);
    return writer.write(image) ? bytes : QByteArray();
}

// Both sides are brought to RGB32, so that the comparison depends on the pixels and not on the
// format the reader picked.
QImage decoded(const QByteArray& bytes) {
    return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestJpegStrips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The joined strips decode to exactly what Qt's own writer gives, for
    // sizes on and off the block grid, one strip and many.
    void same_pixels_as_qt_writer_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::newRow("one small strip") << QSize(37, 23) << int(QImage::Format_RGB32);
        QTest::newRow("one whole strip") << QSize(64, 256) << int(QImage::Format_RGB32);
        // With strips of 256 rows, 1000 rows make three whole strips and one of 232.
        QTest::newRow("strips, last partial") << QSize(301, 1000) << int(QImage::Format_RGB32);
        // 1529 is 5 * 256 + 249, and 249 is 31 * 8 + 1: the last strip runs a single row into a
        // new block, which has to be padded as Qt's writer pads it.
        QTest::newRow("narrow and tall") << QSize(17, 1529) << int(QImage::Format_RGB32);
        // The noise squares carry random alpha here. The colours must be coded as they stand,
        // neither blended nor multiplied by it.
        QTest::newRow("alpha ignored") << QSize(120, 700) << int(QImage::Format_ARGB32);
    }
    void same_pixels_as_qt_writer() {
        QFETCH(QSize, size);
        QFETCH(int, format);
        const QImage image = picture(size.width(), size.height(), QImage::Format(format), 7);
        const QByteArray strips = encode_jpeg_strips(image, 75);
        QVERIFY(!strips.isEmpty());
        const QImage ours = decoded(strips);
        QCOMPARE(ours.size(), size);
        QVERIFY(ours == decoded(qt_jpeg(image)));
        // The same JFIF header as Qt's writer (version, resolution).
        QCOMPARE(strips.left(20), qt_jpeg(image).left(20));
    }

    void other_formats_left_to_qt() {
        QImage image(20, 20, QImage::Format_RGB888);
        image.fill(Qt::red);
        QVERIFY(encode_jpeg_strips(image, 75).isEmpty());
        QVERIFY(encode_jpeg_strips(QImage(), 75).isEmpty());
        // A view into a wider picture: rows are not packed.
        QImage wide(40, 20, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        // `part` borrows the memory of `wide`, which must outlive it. Its rows use 80 bytes but
        // start 160 apart, so reading them as packed would mix in the columns to the right.
        const QImage part(wide.constBits(), 20, 20, wide.bytesPerLine(), QImage::Format_RGB32);
        QVERIFY(encode_jpeg_strips(part, 75).isEmpty());
    }
};

MOREL_TEST_MAIN(TestJpegStrips)
#include "test_jpeg_strips.moc"
