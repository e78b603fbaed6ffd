// JPEGs without restart markers decoded at a DCT scale on several threads:
// close to the JPEG library's own reduced decode, upright; files of other
// kinds and data that does not decode whole give a null image.
#include "image/jpeg_parallel_decode.h"
#include "support/jpeg_fixtures.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vips/vips8>

#include <cstdlib>

namespace {

using Encoding = testenv::JpegEncoding;
using testenv::jpeg;
const QSize kSize = testenv::kJpegSize;

// The JPEG library's encoder with any sampling factors ("2x1,1x1,1x1").
QByteArray sampled(const QString& factors, QSize size) {
    const QString cjpeg = QStandardPaths::findExecutable(QStringLiteral("cjpeg"));
    if (cjpeg.isEmpty()) return {};
    QTemporaryDir dir;
    const QString ppm = dir.filePath(QStringLiteral("in.ppm"));
    vips::VImage img = testenv::jpeg_picture(size, 3);
    img.write_to_file(QFile::encodeName(ppm).constData());
    QProcess p;
    p.start(cjpeg, {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-sample"), factors, ppm});
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// The JPEG library's reduced decode of the whole file, upright. Qt's reader
// makes it when the scale divides the size; else it would decode larger and
// shrink, so the image library's loader makes it (which drops the last
// partial column and row).
QImage library_decode(QByteArray bytes, int scale, int* orientation, QSize* stored_size) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    reader.setQuality(49);
    const QSize stored = reader.size();
    *stored_size = stored;
    *orientation = int(reader.transformation());
    if (stored.width() % scale == 0 && stored.height() % scale == 0) {
        reader.setScaledSize(stored / scale);
        return reader.read();
    }
    VipsBlob* blob = vips_blob_new(nullptr, bytes.constData(), size_t(bytes.size()));
    const vips::VImage img =
        vips::VImage::jpegload_buffer(blob, vips::VImage::option()->set("shrink", scale)).autorot();
    vips_area_unref(VIPS_AREA(blob));
    size_t length = 0;
    void* pixels = img.write_to_memory(&length);
    const QImage wrapped(static_cast<const uchar*>(pixels), img.width(), img.height(), img.width() * img.bands(),
                         img.bands() == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const QImage out = wrapped.copy();
    g_free(pixels);
    return out;
}

struct Difference {
    double mean = 0;
    int max = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    Difference d;
    qint64 sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar *p = x.constScanLine(r), *q = y.constScanLine(r);
        for (int i = 0; i < 4 * x.width(); ++i) {
            const int e = std::abs(int(p[i]) - int(q[i]));
            sum += e;
            d.max = std::max(d.max, e);
        }
    }
    d.mean = double(sum) / (3.0 * x.width() * x.height());
    return d;
}

}  // namespace

class TestJpegParallelDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(VIPS_INIT("test_jpeg_parallel_decode") == 0); }

    void close_to_the_library_decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("threads");
        const QByteArray camera = jpeg(Encoding{});
        QTest::newRow("4:2:0, 1/2") << camera << 2 << 8;
        QTest::newRow("4:2:0, 1/4") << camera << 4 << 8;
        QTest::newRow("4:2:0, 1/8") << camera << 8 << 8;
        QTest::newRow("4:2:0, one thread") << camera << 2 << 1;
        // Chunks of a few dozen bytes: many meet only beyond the next chunk.
        QTest::newRow("4:2:0, tiny chunks") << camera << 2 << 300;
        QTest::newRow("4:2:0, optimised tables") << jpeg(Encoding{3, true, kSize, 1, true}) << 2 << 8;
        QTest::newRow("4:2:0, 1001 x 757, 1/4") << jpeg(Encoding{3, true, QSize(1001, 757)}) << 4 << 8;
        QTest::newRow("4:4:4, 1/2") << jpeg(Encoding{3, false}) << 2 << 8;
        QTest::newRow("4:4:4, 999 x 601, 1/8") << jpeg(Encoding{3, false, QSize(999, 601)}) << 8 << 8;
        QTest::newRow("grey, 1/2") << jpeg(Encoding{1}) << 2 << 8;
        QTest::newRow("grey, 1003 x 755, 1/8") << jpeg(Encoding{1, true, QSize(1003, 755)}) << 8 << 8;
        QTest::newRow("turned right (EXIF 6)") << jpeg(Encoding{3, true, kSize, 6}) << 4 << 8;
        QTest::newRow("upside down (EXIF 3)") << jpeg(Encoding{3, true, kSize, 3}) << 2 << 8;
        QTest::newRow("4:2:2, 1/2") << sampled(QStringLiteral("2x1,1x1,1x1"), kSize) << 2 << 8;
        QTest::newRow("4:2:2, 1/8") << sampled(QStringLiteral("2x1,1x1,1x1"), QSize(1000, 760)) << 8 << 8;
        QTest::newRow("4:4:0, 1/4") << sampled(QStringLiteral("1x2,1x1,1x1"), QSize(1000, 760)) << 4 << 8;
        QTest::newRow("4:1:1, 1/2") << sampled(QStringLiteral("4x1,1x1,1x1"), QSize(1000, 760)) << 2 << 8;
        QTest::newRow("3x2 luma, 1/2") << sampled(QStringLiteral("3x2,1x1,1x1"), QSize(1000, 760)) << 2 << 8;
        QTest::newRow("chroma sampled most, 1/4") << sampled(QStringLiteral("1x1,2x2,1x1"), QSize(1000, 760)) << 4 << 8;
    }
    void close_to_the_library_decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, scale);
        QFETCH(int, threads);
        if (bytes.isEmpty()) QSKIP("no cjpeg to write the file");
        int orientation = 0;
        QSize stored;
        const QImage expected = library_decode(bytes, scale, &orientation, &stored);
        QVERIFY(!expected.isNull());
        const QImage got = jpeg_parallel::decode(bytes, scale, orientation, threads);
        // Every partial block gives a pixel.
        QSize size((stored.width() + scale - 1) / scale, (stored.height() + scale - 1) / scale);
        if (orientation & QImageIOHandler::TransformationRotate90) size.transpose();
        QCOMPARE(got.size(), size);
        const Difference d = difference(got.copy(QRect(QPoint(), expected.size())), expected);
        QVERIFY2(d.mean < 1.0 && d.max < 8, qPrintable(QStringLiteral("mean %1, max %2").arg(d.mean).arg(d.max)));
    }

    // However the data is cut (chunks, pieces of the stuffed data), the
    // pixels are the same.
    void same_pixels_on_any_number_of_threads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("camera-like") << jpeg(Encoding{});
        // Blocks of black and white: DC steps coded as runs of ones, so the
        // data is full of stuffed bytes.
        const vips::VImage xy = vips::VImage::xyz(1024, 1024);
        const vips::VImage squares = ((xy.extract_band(0) / 8 + xy.extract_band(1) / 8).cast(VIPS_FORMAT_INT) % 2) * 255;
        VipsBlob* blob = squares.cast(VIPS_FORMAT_UCHAR)
                             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
                             .jpegsave_buffer(vips::VImage::option()->set("Q", 100));
        size_t length = 0;
        const void* data = vips_blob_get(blob, &length);
        QTest::newRow("stuffed bytes everywhere") << QByteArray(static_cast<const char*>(data), qsizetype(length));
        vips_area_unref(VIPS_AREA(blob));
    }
    void same_pixels_on_any_number_of_threads() {
        QFETCH(QByteArray, bytes);
        const QImage one = jpeg_parallel::decode(bytes, 4, 0, 1);
        QVERIFY(!one.isNull());
        for (int threads = 2; threads <= 64; ++threads)
            QVERIFY2(jpeg_parallel::decode(bytes, 4, 0, threads) == one, qPrintable(QString::number(threads)));
    }

    void null_for_other_files_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("scale");
        const QByteArray camera = jpeg(Encoding{});
        QTest::newRow("progressive") << jpeg(Encoding{3, true, kSize, 1, false, 0, true}) << 2;
        QTest::newRow("restart markers") << jpeg(Encoding{3, true, kSize, 1, false, 63}) << 2;
        QTest::newRow("CMYK") << jpeg(Encoding{4}) << 2;
        QByteArray twelve = camera;
        const qsizetype sof = twelve.indexOf("\xFF\xC0");
        QVERIFY(sof > 0);
        twelve[sof + 4] = 12;
        QTest::newRow("12-bit") << twelve << 2;
        // Headers the JPEG library refuses, over data that decodes as before.
        QByteArray reordered = camera;
        const qsizetype sos = reordered.indexOf("\xFF\xDA");
        QVERIFY(sos > 0 && uchar(reordered[sos + 4]) == 3 && reordered[sos + 8] == reordered[sos + 10]);
        const QByteArray cb = reordered.mid(sos + 7, 2);
        reordered.replace(sos + 7, 2, reordered.mid(sos + 9, 2));
        reordered.replace(sos + 9, 2, cb);
        QTest::newRow("scan lists the components in another order") << reordered << 2;
        QByteArray dc16 = camera;
        const qsizetype dht = dc16.indexOf("\xFF\xC4");
        QVERIFY(dht > 0 && uchar(dc16[dht + 4]) >> 4 == 0);
        int symbols = 0;
        for (int i = 0; i < 16; ++i) symbols += uchar(dc16[dht + 5 + i]);
        dc16[dht + 21 + symbols - 1] = char(16);
        QTest::newRow("DC symbol above 15") << dc16 << 2;
        // The data decodes whole, but more follows it before the end, which
        // the JPEG library warns about or refuses.
        QTest::newRow("bytes left over after the last block")
            << QByteArray(camera).insert(camera.size() - 2, QByteArray(16, '\x55')) << 2;
        QTest::newRow("a frame between the data and the end")
            << QByteArray(camera).insert(camera.size() - 2, camera.mid(camera.indexOf("\xFF\xC0"), 19)) << 2;
        QTest::newRow("no end marker") << camera.chopped(2) << 2;
        // A DC quantiser no encoder writes: what the library makes of it is
        // its IDCT's overflow.
        QByteArray loud = camera;
        const qsizetype dqt = loud.indexOf("\xFF\xDB");
        QVERIFY(dqt > 0 && uchar(loud[dqt + 4]) == 0);
        loud[dqt + 5] = char(255);
        QTest::newRow("DC quantiser past any picture") << loud << 2;
        // Header lengths the JPEG library refuses: a scan header longer than its
        // components, a frame header longer than its components.
        QByteArray long_scan = camera;
        long_scan[sos + 3] = char(uchar(long_scan[sos + 3]) + 2);
        long_scan.insert(sos + 14, QByteArray(2, '\0'));
        QTest::newRow("scan header longer than its components") << long_scan << 2;
        QByteArray long_frame = camera;
        const qsizetype frame_at = long_frame.indexOf("\xFF\xC0");
        long_frame[frame_at + 3] = char(uchar(long_frame[frame_at + 3]) + 1);
        long_frame.insert(frame_at + 19, char(0));
        QTest::newRow("frame header longer than its components") << long_frame << 2;
        QTest::newRow("cut short") << camera.left(camera.size() * 2 / 3) << 2;
        QTest::newRow("cut in the headers") << camera.left(400) << 2;
        QByteArray broken = camera;
        // Bytes of ones in the middle of the data are no code at all.
        for (qsizetype i = camera.size() / 2; i < camera.size() / 2 + 400; i += 2) {
            broken[i] = char(0xFF);
            broken[i + 1] = 0;
        }
        QTest::newRow("damaged in the middle") << broken << 2;
        // Data no block can start with, then plenty that decodes as blocks:
        // blocks after a failure are never taken, however many there are.
        const QByteArray small = jpeg(Encoding{3, true, QSize(400, 300)});
        const qsizetype start = small.indexOf("\xFF\xDA") + 14;
        qsizetype middle = small.size() / 2;
        while (uchar(small[middle - 1]) == 0xFF) ++middle;
        const QByteArray ones_then_zeros = QByteArray("\xFF\x00\xFF\x00", 4) + QByteArray(64 * 1024, '\0');
        QTest::newRow("undecodable from the first block") << QByteArray(small).insert(start, ones_then_zeros) << 2;
        QTest::newRow("undecodable in the middle") << QByteArray(small).insert(middle, ones_then_zeros) << 2;
        QTest::newRow("whole scale") << camera << 1;
        QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n0000") << 2;
        QTest::newRow("empty") << QByteArray() << 2;
    }
    void null_for_other_files() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, scale);
        QVERIFY(jpeg_parallel::decode(bytes, scale, 0, 8).isNull());
    }

    // Garbled data never crashes or hangs; what decodes has the picture's size.
    void garbled_data_is_survived() {
        const QByteArray camera = jpeg(Encoding{3, true, QSize(400, 300)});
        const qsizetype data = camera.indexOf("\xFF\xDA") + 20;
        QVERIFY(data > 20);
        std::srand(7);
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes = camera;
            for (int i = 0; i < 1 + round % 5; ++i)
                bytes[data + std::rand() % (bytes.size() - data)] = char(std::rand());
            const QImage img = jpeg_parallel::decode(bytes, 2, 0, 1 + round % 16);
            if (!img.isNull()) QCOMPARE(img.size(), QSize(200, 150));
        }
    }
};

MOREL_TEST_MAIN(TestJpegParallelDecode)
#include "test_jpeg_parallel_decode.moc"
