// Thumbnails of the image layer: their size rule, orientation, damaged files,
// and how close they look to a full decode scaled by Qt; where the buffers of
// a started batch come from.
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/image_encode.h"
#include "image/image_io.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using vips::VImage;

Q_DECLARE_METATYPE(image_io::Size)
Q_DECLARE_METATYPE(image_io::Box)

namespace {

// A photo-like picture with edges and fine detail, written as a JPEG.
void write_photo(const QString& path, int w, int h, int orientation = 1) {
    VImage xy = VImage::xyz(w, h);
    VImage x = xy.extract_band(0), y = xy.extract_band(1);
    VImage r = (x * 0.02).sin() * 60 + 120;
    VImage g = ((x + y) * 0.013).sin() * 50 + 110 + (x > w / 3) * 40;
    VImage b = (y * 0.017).cos() * 70 + 100;
    VImage img = VImage::bandjoin({r, g, b}).cast(VIPS_FORMAT_UCHAR).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (orientation != 1) {
        img = img.copy();
        img.set(VIPS_META_ORIENTATION, orientation);
    }
    img.jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 95));
}

double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double se = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(x.constScanLine(row)[i]) - double(y.constScanLine(row)[i]);
            se += d * d;
        }
    const double mse = se / (double(x.width()) * x.height() * 3);
    return mse <= 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The upright picture of the orientation tests: every pixel its own colour.
int upright_value(int x, int y, int band) {
    return (band == 0 ? 10 + 40 * x : band == 1 ? 20 + 50 * y : 7 * x + 3 * y) % 256;
}

// The pixels a camera stores for the upright w x h picture under EXIF
// `orientation`, from the tag's definition (where row 0 and column 0 lie).
VImage stored_for(int w, int h, int orientation) {
    const bool turned = orientation >= 5;
    const int sw = turned ? h : w, sh = turned ? w : h;
    QByteArray bytes(qsizetype(sw) * sh * 3, 0);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            int ux = x, uy = y;
            switch (orientation) {
            case 2: ux = w - 1 - x; break;
            case 3: ux = w - 1 - x, uy = h - 1 - y; break;
            case 4: uy = h - 1 - y; break;
            case 5: ux = y, uy = x; break;
            case 6: ux = w - 1 - y, uy = x; break;
            case 7: ux = w - 1 - y, uy = h - 1 - x; break;
            case 8: ux = y, uy = h - 1 - x; break;
            default: break;
            }
            for (int b = 0; b < 3; ++b) bytes[(qsizetype(y) * sw + x) * 3 + b] = char(upright_value(ux, uy, b));
        }
    VImage img = VImage(vips_image_new_from_memory_copy(bytes.constData(), size_t(bytes.size()), sw, sh, 3,
                                                        VIPS_FORMAT_UCHAR))
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    img.set(VIPS_META_ORIENTATION, orientation);
    return img;
}

// Four flat quadrants (red, green, blue, white clockwise from the top left),
// upright w x h, stored as a JPEG under `orientation`.
void write_quadrants(const QString& path, int w, int h, int orientation) {
    const std::vector<std::vector<double>> colours{{220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {240, 240, 240}};
    const auto block = [&](int i) { return VImage::black(w / 2, h / 2).new_from_image(colours[i]); };
    VImage up = block(0).join(block(1), VIPS_DIRECTION_HORIZONTAL)
                    .join(block(3).join(block(2), VIPS_DIRECTION_HORIZONTAL), VIPS_DIRECTION_VERTICAL)
                    .cast(VIPS_FORMAT_UCHAR)
                    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Stored so that turning by the tag gives `up` back.
    VImage s = up;
    switch (orientation) {
    case 2: s = up.fliphor(); break;
    case 3: s = up.rot180(); break;
    case 4: s = up.flipver(); break;
    case 5: s = up.rot90().fliphor(); break;
    case 6: s = up.rot270(); break;
    case 7: s = up.rot270().fliphor(); break;
    case 8: s = up.rot90(); break;
    default: break;
    }
    s = s.copy();
    s.set(VIPS_META_ORIENTATION, orientation);
    s.jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 95));
}

// Photo-like with strong sensor noise: colour fields, edges, fine detail.
void write_detailed(const QString& path, int w, int h) {
    VImage xy = VImage::xyz(w, h);
    VImage x = xy.extract_band(0), y = xy.extract_band(1);
    VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 20.0)->set("seed", 7));
    VImage r = (x * 0.1).sin() * 60 + 120 + noise;
    VImage g = ((x + y) * 0.065).sin() * 50 + 110 + (x > w / 3) * 40 + (y > h / 2) * 30;
    VImage b = (y * 0.085).cos() * 70 + 100 + noise * 0.5;
    VImage img = VImage::bandjoin({r, g, b}).cast(VIPS_FORMAT_UCHAR).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    img.jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 95));
}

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
    vips_pngsave_buffer(small.get_image(), &data, &len, nullptr);
    QByteArray png(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    auto put32 = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, quint32(w));  // IHDR data: width, height
    put32(20, quint32(h));
    put32(29, crc32(png.mid(12, 17)));
    return png;
}

QImage as_qimage(const image_io::Thumbnail& t) {
    return QImage(reinterpret_cast<const uchar*>(t.rgba.constData()), t.size.w, t.size.h, t.size.w * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

}  // namespace

class TestImageIo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init(QStringLiteral("test")); }

    // Once the library has started, the strips a camera picture holds while
    // it streams take no memory mapping of their own: each mapping made or
    // undone holds the lock the interface thread's page faults wait for.
    void picture_buffers_come_from_the_heap_data() {
        QTest::addColumn<qsizetype>("bytes");
        // Rows of a 6000-pixel RGB picture, with libvips' own 16 bytes.
        QTest::newRow("8 rows") << qsizetype(6000 * 3 * 8 + 16);
        QTest::newRow("16 rows") << qsizetype(6000 * 3 * 16 + 16);
        QTest::newRow("32 rows") << qsizetype(6000 * 3 * 32 + 16);
    }
    void picture_buffers_come_from_the_heap() {
#ifndef __GLIBC__
        QSKIP("the heap rule is glibc's");
#else
        QFETCH(qsizetype, bytes);
        const size_t mapped = mallinfo2().hblks;
        void* volatile block = std::calloc(1, size_t(bytes));
        QVERIFY(block);
        const size_t mapped_with_block = mallinfo2().hblks;
        std::free(block);
        QCOMPARE(mapped_with_block, mapped);
#endif
    }

    // Only a progressive JPEG holds its whole picture while it decodes.
    void progressive_jpeg_bytes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("progressive JPEG") << QStringLiteral("progressive") << qint64(120) * 80 * 6;
        QTest::newRow("baseline JPEG") << QStringLiteral("baseline") << qint64(0);
        QTest::newRow("PNG") << QStringLiteral("png") << qint64(0);
        QTest::newRow("missing") << QStringLiteral("missing") << qint64(0);
    }
    void progressive_jpeg_bytes() {
        QFETCH(QString, kind);
        QFETCH(qint64, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        const VImage img = VImage::black(120, 80, VImage::option()->set("bands", 3)) + 90;
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("progressive")) img.jpegsave(name.constData(), VImage::option()->set("interlace", true));
        else if (kind == QLatin1String("baseline")) img.jpegsave(name.constData());
        else if (kind == QLatin1String("png")) img.cast(VIPS_FORMAT_UCHAR).write_to_file((name + ".png").constData());
        if (kind == QLatin1String("png")) QVERIFY(QFile::rename(path + QStringLiteral(".png"), path));
        QCOMPARE(image_io::progressive_jpeg_bytes(path), bytes);
    }
    void thumbnail_size_data();
    void thumbnail_size();
    void thumbnail_looks_like_a_full_decode_data();
    void thumbnail_looks_like_a_full_decode();
    void thumbnail_is_upright();
    void thumbnail_is_never_enlarged();
    void thumbnail_of_a_damaged_file_fails();
    void cut_png_names_its_cause();
    void cut_jpeg_fails_every_decode_data();
    void cut_jpeg_fails_every_decode();
    void empty_file_says_it_is_empty_data();
    void empty_file_says_it_is_empty();
    void orientations_data();
    void orientations();
    void orientations_through_a_file_data();
    void orientations_through_a_file();
    void script_file_is_the_output_image_encoded_data();
    void script_file_is_the_output_image_encoded();
    void crop_box_edges_data();
    void crop_box_edges();
    void shrink_on_load_keeps_quality_data();
    void shrink_on_load_keeps_quality();
    void thumbnail_too_large_to_decode_whole_is_refused();
    void pixel_limit_weighs_what_the_decoder_holds_data();
    void pixel_limit_weighs_what_the_decoder_holds();
    void thumbnail_of_a_crafted_header_is_refused_data();
    void thumbnail_of_a_crafted_header_is_refused();
    void header_facts_data();
    void header_facts();
};

void TestImageIo::thumbnail_size_data() {
    QTest::addColumn<image_io::Size>("in");
    QTest::addColumn<int>("box");
    QTest::addColumn<image_io::Size>("out");
    QTest::newRow("wide, enlarged") << image_io::Size{100, 50} << 150 << image_io::Size{150, 75};
    QTest::newRow("tall") << image_io::Size{1000, 2000} << 150 << image_io::Size{75, 150};
    QTest::newRow("fraction dropped") << image_io::Size{7, 3} << 150 << image_io::Size{150, 64};
    QTest::newRow("square") << image_io::Size{40, 40} << 32 << image_io::Size{32, 32};
    QTest::newRow("never below one") << image_io::Size{10000, 1} << 50 << image_io::Size{50, 1};
}

void TestImageIo::thumbnail_size() {
    QFETCH(image_io::Size, in);
    QFETCH(int, box);
    QFETCH(image_io::Size, out);
    QCOMPARE(image_io::thumbnail_size(in, box), out);
    // The same size Qt's own fitting gives.
    const QSize qt = QSize(in.w, in.h).scaled(box, box, Qt::KeepAspectRatio);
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
    QCOMPARE(fast.size(), full.size());
    const double db = psnr(fast, full);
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
    QCOMPARE(image_io::thumbnail(path, 150).size, (image_io::Size{90, 60}));
}

void TestImageIo::thumbnail_of_a_damaged_file_fails() {
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.jpg");
    write_photo(path, 400, 300);
    QByteArray bytes = testenv::read_file(path);
    testenv::write_file(path, bytes.left(bytes.size() / 2));
    QVERIFY_THROWS_EXCEPTION(image_io::Error, image_io::thumbnail(path, 100));
    testenv::write_file(dir.filePath("text.jpg"), "not an image");
    QVERIFY_THROWS_EXCEPTION(image_io::Error, image_io::thumbnail(dir.filePath("text.jpg"), 100));
}

// A JPEG cut short fails each way the program decodes one, whatever the
// scale, orientation or streaming, and names the file: never a picture
// with a grey or repeated bottom.
void TestImageIo::cut_jpeg_fails_every_decode_data() {
    QTest::addColumn<QString>("decode");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<double>("kept");
    for (const char* decode : {"open", "open upright", "streamed then encoded", "scaled", "scaled, any format streamed",
                               "script output resized", "script output resized without shrink",
                               "script output full size", "script output file", "thumbnail"})
        for (const int orientation : {1, 6})
            for (const double kept : {0.5, 0.97}) {
                QTest::addRow("%s, orientation %d, %d%% kept", decode, orientation, int(kept * 100))
                    << QString::fromLatin1(decode) << orientation << kept;
            }
}

void TestImageIo::cut_jpeg_fails_every_decode() {
    QFETCH(QString, decode);
    QFETCH(int, orientation);
    QFETCH(double, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut photo.jpg"));
    write_photo(path, 640, 480, orientation);
    const QByteArray whole = testenv::read_file(path);
    testenv::write_file(path, whole.left(qsizetype(whole.size() * kept)));
    const auto half = [](image_io::Size s) { return image_io::Size{s.w / 2, s.h / 2}; };
    try {
        if (decode == QLatin1String("open")) image_io::open(path);
        else if (decode == QLatin1String("open upright")) image_io::open_upright(path);
        else if (decode == QLatin1String("streamed then encoded"))
            image_io::encode_jpeg(image_io::open_upright_streamed(path).pixels, 85);
        else if (decode == QLatin1String("scaled"))
            image_io::encode_jpeg(image_io::open_upright_scaled(path, half).pixels, 85);
        else if (decode == QLatin1String("scaled, any format streamed"))
            image_io::encode_jpeg(image_io::open_upright_scaled(path, half, true).pixels, 85);
        else if (decode == QLatin1String("script output resized")) image_io::load_output_image(path, true, 200, true, true);
        else if (decode == QLatin1String("script output resized without shrink"))
            image_io::load_output_image(path, true, 200, true, false);
        else if (decode == QLatin1String("script output full size")) image_io::load_output_image(path, false, 0, true);
        else if (decode == QLatin1String("script output file")) image_io::output_jpeg(path, true, 200, true, true, 92);
        else image_io::thumbnail(path, 100);
        QFAIL("a cut JPEG decoded");
    } catch (const image_io::Error& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
    } catch (const vips::VError& e) {
        // A streamed decode fails inside the encoder that pulls it.
        QVERIFY2(decode.contains(QLatin1String("stream")) || decode.startsWith(QLatin1String("scaled")), e.what());
    }
}

// A PNG cut after its header chunk fails in the decoder with nothing in
// libvips' error buffer: the message names its own cause, not the one of a
// file that failed before it.
void TestImageIo::cut_png_names_its_cause() {
    QTemporaryDir dir;
    testenv::write_file(dir.filePath("text.png"), "not an image");
    QVERIFY_THROWS_EXCEPTION(image_io::Error, image_io::load(dir.filePath("text.png")));
    const QString path = dir.filePath("cut.png");
    VImage::gaussnoise(300, 200).cast(VIPS_FORMAT_UCHAR).pngsave(path.toUtf8().constData());
    // The header chunk whole, the next one cut.
    testenv::write_file(path, testenv::read_file(path).left(40));
    try {
        image_io::load(path);
        QFAIL("a cut PNG loaded");
    } catch (const image_io::Error& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.startsWith(path + QStringLiteral(": damaged image data (")), qPrintable(message));
    }
    // A cut JPEG names its own cause, with nothing of the pipeline's
    // "error in tile" that follows it.
    const QString cut_jpeg = dir.filePath("cut.jpg");
    write_photo(cut_jpeg, 400, 300);
    const QByteArray jpeg = testenv::read_file(cut_jpeg);
    testenv::write_file(cut_jpeg, jpeg.left(jpeg.size() / 2));
    try {
        image_io::load_output_image(cut_jpeg, true, 1600, true, true);
        QFAIL("a cut JPEG loaded");
    } catch (const image_io::Error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), cut_jpeg + QStringLiteral(": VipsJpeg: Premature end of input file"));
    }
    // A damaged chunk: libpng's own cause, not its bare "read error".
    const QString bad_crc = dir.filePath("crc.png");
    VImage::gaussnoise(300, 200).cast(VIPS_FORMAT_UCHAR).pngsave(bad_crc.toUtf8().constData());
    QByteArray bytes = testenv::read_file(bad_crc);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0xff);
    testenv::write_file(bad_crc, bytes);
    try {
        image_io::load(bad_crc);
        QFAIL("a PNG with a damaged chunk loaded");
    } catch (const image_io::Error& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.startsWith(bad_crc + QStringLiteral(": ")) &&
                     QRegularExpression(QStringLiteral("read error \\(.+\\)$")).match(message).hasMatch(),
                 qPrintable(message));
    }
}

void TestImageIo::orientations_data() {
    QTest::addColumn<int>("orientation");
    for (int o = 1; o <= 8; ++o) QTest::addRow("orientation %d", o) << o;
}

// Every tag turns the stored pixels into the upright picture, exactly, with
// the upright size known from the header before any turning.
void TestImageIo::orientations() {
    QFETCH(int, orientation);
    const int w = 5, h = 3;
    const VImage stored = stored_for(w, h, orientation);
    QCOMPARE(image_io::upright_size(stored), (image_io::Size{w, h}));
    const VImage up = image_io::upright(stored);
    QCOMPARE(up.width(), w);
    QCOMPARE(up.height(), h);
    QVERIFY(vips_image_get_typeof(up.get_image(), VIPS_META_ORIENTATION) == 0);
    const QByteArray px = image_io::pixels(up);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 3; ++b)
                QVERIFY2(uchar(px[(y * w + x) * 3 + b]) == upright_value(x, y, b),
                         qPrintable(QStringLiteral("pixel %1,%2 band %3").arg(x).arg(y).arg(b)));
}

void TestImageIo::orientations_through_a_file_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("max_side");  // 0: full size
    for (int o = 1; o <= 8; ++o) {
        QTest::addRow("orientation %d, full size", o) << o << 0;
        QTest::addRow("orientation %d, scaled at load", o) << o << 40;
    }
}

// The batch path from a file: decode (at a reduced scale when scaling),
// scale in the stored frame, turn; the quadrants land where they belong.
void TestImageIo::orientations_through_a_file() {
    QFETCH(int, orientation);
    QFETCH(int, max_side);
    QTemporaryDir dir;
    const QString path = dir.filePath("q.jpg");
    const int w = 320, h = 240;
    write_quadrants(path, w, h, orientation);
    const VImage head = image_io::open_header(path);
    QCOMPARE(image_io::upright_size(head), (image_io::Size{w, h}));
    const image_io::Size target = max_side > 0 ? image_io::resize_target({w, h}, max_side) : image_io::Size{w, h};
    const VImage up = (max_side > 0 ? image_io::load_scaled_upright(path, head, target)
                                    : image_io::load_output_image(path, false, 0, true))
                          .copy_memory();
    QCOMPARE((image_io::Size{up.width(), up.height()}), target);
    const QList<QPoint> centres{{target.w / 4, target.h / 4}, {3 * target.w / 4, target.h / 4},
                                {3 * target.w / 4, 3 * target.h / 4}, {target.w / 4, 3 * target.h / 4}};
    const QList<QList<int>> colours{{220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {240, 240, 240}};
    for (int q = 0; q < 4; ++q) {
        const std::vector<double> got = up.getpoint(centres[q].x(), centres[q].y());
        for (int b = 0; b < 3; ++b)
            QVERIFY2(std::abs(got[size_t(b)] - colours[q][b]) <= 12,
                     qPrintable(QStringLiteral("quadrant %1 band %2: %3").arg(q).arg(b).arg(got[size_t(b)])));
    }
}

void TestImageIo::script_file_is_the_output_image_encoded_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("max_side");  // 0: full size
    QTest::addColumn<int>("quality");
    for (int o = 1; o <= 8; ++o) {
        QTest::addRow("JPEG, orientation %d, scaled", o) << QStringLiteral("jpeg") << o << 200 << 92;
        QTest::addRow("JPEG, orientation %d, full size", o) << QStringLiteral("jpeg") << o << 0 << 92;
    }
    QTest::newRow("JPEG, decoded whole") << QStringLiteral("jpeg") << 1 << 300 << 75;
    QTest::newRow("JPEG, turned, decoded whole") << QStringLiteral("jpeg") << 6 << 300 << 75;
    QTest::newRow("JPEG, no larger than asked") << QStringLiteral("jpeg") << 1 << 2000 << 92;
    QTest::newRow("JPEG, quality over the top") << QStringLiteral("jpeg") << 1 << 200 << 101;
    QTest::newRow("grey JPEG") << QStringLiteral("grey") << 1 << 200 << 92;
    QTest::newRow("PNG") << QStringLiteral("png") << 6 << 200 << 92;
}

// The scripts' output file, coded as its rows are scaled where it can be,
// is the file of the output picture encoded, byte for byte, in every frame.
void TestImageIo::script_file_is_the_output_image_encoded() {
    QFETCH(QString, kind);
    QFETCH(int, orientation);
    QFETCH(int, max_side);
    QFETCH(int, quality);
    QTemporaryDir dir;
    const QString path = dir.filePath(kind == QLatin1String("png") ? QStringLiteral("p ü.png") : QStringLiteral("p ü.jpg"));
    VImage img = testenv::photo_like(641, 479, 25);
    if (kind == QLatin1String("grey")) img = img.colourspace(VIPS_INTERPRETATION_B_W);
    img = img.copy();
    if (orientation != 1) img.set(VIPS_META_ORIENTATION, orientation);
    img.write_to_file(QFile::encodeName(path).constData());
    const bool resize = max_side > 0;
    const QByteArray expected =
        image_io::encode_jpeg(image_io::load_output_image(path, resize, max_side, true, true), quality);
    const QByteArray got = image_io::output_jpeg(path, resize, max_side, true, true, quality);
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
}

void TestImageIo::crop_box_edges_data() {
    QTest::addColumn<image_io::Box>("box");
    QTest::addColumn<bool>("valid");
    QTest::newRow("whole image") << image_io::Box{0, 0, 40, 30} << true;
    QTest::newRow("last column and row") << image_io::Box{39, 29, 40, 30} << true;
    QTest::newRow("one column too wide at the right edge") << image_io::Box{10, 0, 41, 30} << false;
    QTest::newRow("one row too tall at the bottom edge") << image_io::Box{0, 10, 40, 31} << false;
    QTest::newRow("one column before the left edge") << image_io::Box{-1, 0, 20, 30} << false;
    QTest::newRow("empty") << image_io::Box{5, 5, 5, 9} << false;
    QTest::newRow("inverted") << image_io::Box{9, 5, 5, 9} << false;
}

// A box is inside the image (right and bottom exclusive) or refused with an
// Error: never clipped, never passed to the library as it is.
void TestImageIo::crop_box_edges() {
    QFETCH(image_io::Box, box);
    QFETCH(bool, valid);
    const VImage img = stored_for(40, 30, 1);
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(image_io::Error, image_io::crop_box(img, box));
        return;
    }
    const VImage c = image_io::crop_box(img, box);
    QCOMPARE(c.width(), box.x1 - box.x0);
    QCOMPARE(c.height(), box.y1 - box.y0);
    QCOMPARE(int(c.getpoint(0, 0)[0]), upright_value(box.x0, box.y0, 0));
}

void TestImageIo::shrink_on_load_keeps_quality_data() {
    QTest::addColumn<int>("max_side");
    // From 3600 wide: long sides that leave each DCT scale the smallest
    // margin (factors 1.5, 3.0, 6.0, 11.9) and some between; a larger scale
    // at any of them falls below the floor.
    for (int side : {2390, 1800, 1204, 1000, 601, 500, 302})
        QTest::addRow("max_side %d", side) << side;
}

// The decode the batch resize and the resize & compress use (a JPEG at a
// reduced DCT scale, then Lanczos3) stays within 44 dB of scaling the
// full-size decode on a noisy picture; a more aggressive choice of scale
// falls below at one of these sizes at least.
void TestImageIo::shrink_on_load_keeps_quality() {
    QFETCH(int, max_side);
    QTemporaryDir dir;
    const QString path = dir.filePath("d.jpg");
    write_detailed(path, 3600, 2400);
    const VImage head = image_io::open_header(path);
    const image_io::Size target = image_io::resize_target(image_io::upright_size(head), max_side);
    const VImage fast = image_io::load_scaled_upright(path, head, target);
    const VImage exact = image_io::resize_exact(image_io::load(path), target);
    const double db = image_io::psnr(fast, exact);
    QVERIFY2(db >= 44.0, qPrintable(QStringLiteral("%1 dB").arg(db)));
}

// A picture that only a whole decode could shrink is refused from its header.
void TestImageIo::thumbnail_too_large_to_decode_whole_is_refused() {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.png");
    testenv::write_file(path, png_claiming(40000, 40000));
    try {
        image_io::thumbnail(path, 100);
        QFAIL("no error");
    } catch (const image_io::Error& e) {
        QCOMPARE(e.text(), path + ": image too large (40000 x 40000 pixels; at most 250 megapixels)");
    }
}

void TestImageIo::pixel_limit_weighs_what_the_decoder_holds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("shrink");
    QTest::addColumn<bool>("refused");
    // 250 000 000 pixels exactly, then one more (1681 x 148721).
    QTest::newRow("png at the limit") << "png" << 25000 << 10000 << 1 << false;
    QTest::newRow("png one pixel past") << "png" << 148721 << 1681 << 1 << true;
    // No reduced decode bounds what a PNG or a GIF holds.
    QTest::newRow("png of 4x the limit, asked at 1/2") << "png" << 50000 << 20000 << 2 << true;
    QTest::newRow("gif of 65535 x 65535") << "gif" << 65535 << 65535 << 1 << true;
    // A baseline JPEG of one scan holds only the rows of its reduced size,
    // which round up.
    QTest::newRow("baseline, 1/2 at the limit") << "baseline" << 50000 << 20000 << 2 << false;
    QTest::newRow("baseline, 1/2 rounds up to the limit") << "baseline" << 49999 << 19999 << 2 << false;
    QTest::newRow("baseline, 1/2 a column past") << "baseline" << 50001 << 20000 << 2 << true;
    QTest::newRow("baseline, whole") << "baseline" << 50000 << 20000 << 1 << true;
    QTest::newRow("baseline, 1/8") << "baseline" << 65500 << 65500 << 8 << false;
    // A progressive one keeps every coefficient: its full size counts.
    QTest::newRow("progressive at the limit") << "progressive" << 20000 << 12500 << 1 << false;
    QTest::newRow("progressive, 1/2") << "progressive" << 50000 << 20000 << 2 << true;
    QTest::newRow("progressive, 1/8") << "progressive" << 65500 << 65500 << 8 << true;
}

// The one check before every decode, on headers alone: nothing is decoded.
void TestImageIo::pixel_limit_weighs_what_the_decoder_holds() {
    QFETCH(QString, kind);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, shrink);
    QFETCH(bool, refused);
    image_io::init(QString());
    QTemporaryDir dir;
    const QString path = dir.filePath("claims." + QString(kind == "png" || kind == "gif" ? kind : "jpg"));
    const QByteArray bytes = kind == "png"   ? png_claiming(w, h)
                             : kind == "gif" ? testenv::gif_claiming(w, h)
                                             : testenv::jpeg_claiming(w, h, kind == "progressive");
    QVERIFY(!bytes.isEmpty());
    testenv::write_file(path, bytes);
    const VImage head = image_io::open_header(path);
    QCOMPARE(head.width(), w);
    QCOMPARE(head.height(), h);
    try {
        image_io::require_decodable(path, head, shrink);
        QVERIFY2(!refused, "not refused");
    } catch (const image_io::Error& e) {
        QVERIFY2(refused, qPrintable(e.text()));
        // The message names the full size, whatever the scale.
        QCOMPARE(e.text(), path + QStringLiteral(": image too large (%1 x %2 pixels; at most 250 megapixels)")
                                      .arg(w)
                                      .arg(h));
    }
}

void TestImageIo::thumbnail_of_a_crafted_header_is_refused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("side");
    QTest::newRow("35-byte gif") << "tiny.gif" << testenv::gif_claiming(65535, 65535) << 65535;
    QTest::newRow("progressive jpeg") << "tiny.jpg" << testenv::jpeg_claiming(65500, 65500, true) << 65500;
}

// What the lot renamer's thumbnails decode: such a header would take the
// whole picture's memory at any reduced scale.
void TestImageIo::thumbnail_of_a_crafted_header_is_refused() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, side);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    testenv::write_file(path, bytes);
    try {
        image_io::thumbnail(path, 150);
        QFAIL("no error");
    } catch (const image_io::Error& e) {
        QCOMPARE(e.cause(), QStringLiteral("image too large (%1 x %1 pixels; at most 250 megapixels)").arg(side));
    }
}

void TestImageIo::empty_file_says_it_is_empty_data() {
    QTest::addColumn<int>("opener");
    QTest::newRow("load") << 0;
    QTest::newRow("upright") << 1;
    QTest::newRow("upright, streamed") << 2;
}

// The decoders would say only that they know no such format.
void TestImageIo::empty_file_says_it_is_empty() {
    QFETCH(int, opener);
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.jpg");
    testenv::write_file(path, QByteArray());
    try {
        if (opener == 0) image_io::load(path);
        else if (opener == 1) image_io::open_upright(path);
        else image_io::open_upright_streamed(path);
        QFAIL("an empty file opened");
    } catch (const image_io::Error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), path + ": empty file (0 bytes)");
    }
}

void TestImageIo::header_facts_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("streamed");
    QTest::newRow("png") << "png" << true << true;
    QTest::newRow("turned jpeg") << "turned jpeg" << true << false;
    QTest::newRow("bmp through qt") << "bmp" << true << false;
    QTest::newRow("not an image") << "text" << false << false;
    QTest::newRow("fifo, never opened") << "fifo" << false << false;
}

// Sizes from the header alone, whichever decoder reads it.
void TestImageIo::header_facts() {
    QFETCH(QString, kind);
    QFETCH(bool, read);
    QFETCH(bool, streamed);
    QTemporaryDir dir;
    const QString path = dir.filePath("file");
    if (kind == "png") testenv::write_file(path, testenv::black_png(48, 32));
    else if (kind == "turned jpeg") write_photo(path, 32, 48, 6);
    else if (kind == "text") testenv::write_file(path, "not an image");
    else if (kind == "fifo") QVERIFY(testenv::make_fifo(path));
    else QVERIFY(QImage(48, 32, QImage::Format_RGB888).save(path, "BMP"));
    const std::optional<image_io::HeaderFacts> facts = image_io::header_facts(path);
    if (kind == "fifo") testenv::release_fifo(path);
    QCOMPARE(facts.has_value(), read);
    if (!read) return;
    // The stored size, not the upright one.
    QCOMPARE(facts->size, kind == "turned jpeg" ? (image_io::Size{32, 48}) : (image_io::Size{48, 32}));
    QCOMPARE(facts->streamed, streamed);
    // And the size as shown, by the orientation the header gives.
    QCOMPARE(facts->orientation, kind == "turned jpeg" ? 6 : 1);
    QCOMPARE(facts->upright(), (image_io::Size{48, 32}));
}

MOREL_TEST_MAIN(TestImageIo)
#include "test_image_io.moc"
