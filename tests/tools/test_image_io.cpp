// Thumbnails of the image layer: their size rule, orientation, damaged files,
// and how close they look to a full decode scaled by Qt.
#include "support/test_env.h"
#include "tools/image_io.h"

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using vips::VImage;

// Lets Size values travel through the data columns of thumbnail_size.
Q_DECLARE_METATYPE(image_io::Size)

namespace {

// A photo-like picture with edges and fine detail, written as a JPEG.
void write_photo(const QString& path, int w, int h, int orientation = 1) {
    // xyz gives an image whose two bands hold each pixel's own x and y, so the waves below are
    // plain arithmetic on whole bands.
    VImage xy = VImage::xyz(w, h);
    VImage x = xy.extract_band(0), y = xy.extract_band(1);
    VImage r = (x * 0.02).sin() * 60 + 120;
    // A vips comparison yields 255 for true, so right of w / 3 the sum passes 255 and the cast
    // clips it. This makes the hard vertical edge in the picture.
    VImage g = ((x + y) * 0.013).sin() * 50 + 110 + (x > w / 3) * 40;
    VImage b = (y * 0.017).cos() * 70 + 100;
    VImage img = VImage::bandjoin({r, g, b}).cast(VIPS_FORMAT_UCHAR).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (orientation != 1) {
        // Metadata may be set just on an image nobody else holds, hence the copy first. The pixels
        // are not turned; a reader has to apply the tag.
        img = img.copy();
        img.set(VIPS_META_ORIENTATION, orientation);
    }
    img.jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 95));
}

// Peak signal-to-noise ratio in dB over all colour bytes; higher means closer. Both images must
// have the same size, because the loops take their bounds from the first one.
double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double se = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i) {
            // Rows are fetched one by one because QImage pads each to a multiple of 4 bytes.
            const double d = double(x.constScanLine(row)[i]) - double(y.constScanLine(row)[i]);
            se += d * d;
        }
    const double mse = se / (double(x.width()) * x.height() * 3);
    // Equal images have no error and would divide by zero, so they count as infinitely close.
    return mse <= 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: 0u - (c & 1u) is all ones when the low
// bit is set, so the polynomial is mixed in without a branch.
quint32 crc32(const QByteArray& bytes) {
    quint32 c = 0xffffffffu;
    for (const char ch : bytes) {
        c ^= static_cast<uchar>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A small PNG whose header claims `w` x `h` pixels (its data stays small).
QByteArray png_claiming(int w, int h) {
    const VImage small = VImage::black(8, 8, VImage::option()->set("bands", 3));
    size_t len = 0;
    void* data = nullptr;
    // The C call allocates the buffer and the caller owns it, so it is copied into the QByteArray
    // before g_free. The last nullptr ends the option list.
    vips_pngsave_buffer(small.get_image(), &data, &len, nullptr);
    QByteArray png(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    auto put32 = [&png](int at, quint32 v) {
        // PNG numbers are stored with the high byte first.
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, quint32(w));  // IHDR data: width, height
    put32(20, quint32(h));
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, and stands
    // right after them at 12 + 17 = 29. It has to follow the two size changes, or the file would
    // fail as damaged before its size is looked at.
    put32(29, crc32(png.mid(12, 17)));
    return png;
}

QImage as_qimage(const image_io::Thumbnail& t) {
    // This constructor borrows the pixel buffer; the copy() gives the result its own, since the
    // thumbnail may be a temporary that dies in the caller's statement.
    return QImage(reinterpret_cast<const uchar*>(t.rgba.constData()), t.size.w, t.size.h, t.size.w * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

}  // namespace

// Compares thumbnails with sizes worked out by hand and with a full decode done by Qt. The image
// layer is set up once in initTestCase, before the first case uses it.
class TestImageIo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init(QStringLiteral("test")); }
    void thumbnail_size_data();
    void thumbnail_size();
    void thumbnail_looks_like_a_full_decode_data();
    void thumbnail_looks_like_a_full_decode();
    void thumbnail_is_upright();
    void thumbnail_is_never_enlarged();
    void thumbnail_of_a_damaged_file_fails();
    void thumbnail_too_large_to_decode_whole_is_refused();
};

void TestImageIo::thumbnail_size_data() {
    QTest::addColumn<image_io::Size>("in");
    QTest::addColumn<int>("box");
    QTest::addColumn<image_io::Size>("out");
    QTest::newRow("wide, enlarged") << image_io::Size{100, 50} << 150 << image_io::Size{150, 75};
    QTest::newRow("tall") << image_io::Size{1000, 2000} << 150 << image_io::Size{75, 150};
    // 3 * 150 / 7 is 64.28, and the fraction is cut off.
    QTest::newRow("fraction dropped") << image_io::Size{7, 3} << 150 << image_io::Size{150, 64};
    QTest::newRow("square") << image_io::Size{40, 40} << 32 << image_io::Size{32, 32};
    // 1 * 50 / 10000 rounds down to 0, which would be no image, so the side is raised to 1.
    QTest::newRow("never below one") << image_io::Size{10000, 1} << 50 << image_io::Size{50, 1};
}

void TestImageIo::thumbnail_size() {
    QFETCH(image_io::Size, in);
    QFETCH(int, box);
    QFETCH(image_io::Size, out);
    QCOMPARE(image_io::thumbnail_size(in, box), out);
    // The same size Qt's own fitting gives.
    const QSize qt = QSize(in.w, in.h).scaled(box, box, Qt::KeepAspectRatio);
    // Qt gives a height of 0 for the 10000 x 1 row, where the two rules part, so that row is not
    // compared.
    if (qt.height() > 0) QCOMPARE(QSize(out.w, out.h), qt);
}

void TestImageIo::thumbnail_looks_like_a_full_decode_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("box");
    QTest::newRow("shrink on load") << 2400 << 1600 << 150;
    QTest::newRow("odd size") << 1999 << 1301 << 134;
}

void TestImageIo::thumbnail_looks_like_a_full_decode() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, box);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.jpg");
    write_photo(path, w, h);
    const QImage fast = as_qimage(image_io::thumbnail(path, box));
    const QImage full = QImage(path).scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The sizes must agree before psnr() may walk both images.
    QCOMPARE(fast.size(), full.size());
    const double db = psnr(fast, full);
    // 40 dB is a mean squared error of about 6.5, or 2 to 3 steps out of 255 per colour byte.
    QVERIFY2(db >= 40.0, qPrintable(QString::number(db)));
}

void TestImageIo::thumbnail_is_upright() {
    QTemporaryDir dir;
    const QString path = dir.filePath("turned.jpg");
    write_photo(path, 300, 200, 6);  // stored turned: shown 200 x 300
    const image_io::Thumbnail t = image_io::thumbnail(path, 150);
    QCOMPARE(t.size, (image_io::Size{100, 150}));
    QCOMPARE(t.rgba.size(), qsizetype(100 * 150 * 4));
}

void TestImageIo::thumbnail_is_never_enlarged() {
    QTemporaryDir dir;
    const QString path = dir.filePath("small.jpg");
    write_photo(path, 90, 60);
    // thumbnail_size alone would answer 150 x 100 here, so it is thumbnail() that keeps a small
    // picture at its own size.
    QCOMPARE(image_io::thumbnail(path, 150).size, (image_io::Size{90, 60}));
}

void TestImageIo::thumbnail_of_a_damaged_file_fails() {
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.jpg");
    write_photo(path, 400, 300);
    QByteArray bytes = testenv::read_file(path);
    // Half the file still holds a valid header with the right size, so the loss shows up during
    // decoding; it must become an error, not a partly filled picture.
    testenv::write_file(path, bytes.left(bytes.size() / 2));
    QVERIFY_THROWS_EXCEPTION(image_io::Error, image_io::thumbnail(path, 100));
    testenv::write_file(dir.filePath("text.jpg"), "not an image");
    QVERIFY_THROWS_EXCEPTION(image_io::Error, image_io::thumbnail(dir.filePath("text.jpg"), 100));
}

// A picture that only a whole decode could shrink is refused from its header.
void TestImageIo::thumbnail_too_large_to_decode_whole_is_refused() {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.png");
    // 40000 * 40000 is 1600 megapixels, far over the limit of 250, in a file of a few bytes.
    testenv::write_file(path, png_claiming(40000, 40000));
    try {
        image_io::thumbnail(path, 100);
        // Reached when nothing was thrown; QFAIL records the failure and leaves the test.
        QFAIL("no error");
    } catch (const image_io::Error& e) {
        QCOMPARE(e.text(), path + ": image too large (40000 x 40000 pixels; at most 250 megapixels)");
    }
}

MOREL_TEST_MAIN(TestImageIo)
#include "test_image_io.moc"
