// JPEG rows read straight from libjpeg: the pixels libvips' loader gives at
// every DCT scale, its failure texts for damaged files, and no reader for the
// JPEGs it leaves to libvips. Rows written the other way: the file libvips'
// saver writes, byte for byte.
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/image_io.h"
#include "image/jpeg_rows.h"
#include "image/jpeg_shrink.h"

#include <QTemporaryDir>

using vips::VImage;

namespace {

// Encodes in memory with libvips' saver. The buffer it hands back belongs to the caller, so the
// bytes are copied into the array before `g_free`.
QByteArray jpeg_of(const VImage& img) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(".jpg", &data, &len, VImage::option()->set("Q", 90));
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

// Every row of `path` at 1/`shrink` read by the reader, in strips of `strip`.
QByteArray read_all(const QString& path, int shrink, int w, int h, int strip) {
    // A null reader gives an empty array, which callers check before they compare pixels. An
    // exception from the reader passes through to the caller, and the damage test relies on that.
    const auto reader = jpeg_rows::Reader::open(path, shrink, w, h);
    if (!reader) return {};
    QByteArray bytes(qsizetype(w) * h * 3, '\0');
    std::vector<unsigned char*> rows(static_cast<size_t>(strip));
    // The last strip may be short: 248 rows in strips of 64 are read as 64, 64, 64 and 56. Only
    // the first `n` pointers are set afresh then; the rest still point into the strip before, so
    // `n` and not `strip` goes to `read`.
    for (int y = 0; y < h; y += strip) {
        const int n = std::min(strip, h - y);
        for (int i = 0; i < n; ++i) rows[size_t(i)] = reinterpret_cast<unsigned char*>(bytes.data()) + qsizetype(y + i) * w * 3;
        reader->read(rows.data(), n);
    }
    return bytes;
}

// Gives the size at once, while decoding waits until the pixels are asked for. The damage test
// opens its file outside the `try`, so a bad file has to get past this call and fail later.
VImage libvips_open(const QString& path, int shrink) {
    return image_io::open_header(path, shrink);
}

}  // namespace

// Qt Test runs each slot once for every row its `_data` partner adds, after `initTestCase`. The
// slots share one temporary directory, removed with the object.
class TestJpegRows : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The names are fixed, so each data row overwrites the file of the row before. An image opened
    // from such a file has to be read before the next row starts.
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase() {
        image_io::init(QStringLiteral("test"));
        QVERIFY(dir.isValid());
    }

    void same_pixels_as_libvips_data() {
        QTest::addColumn<int>("shrink");
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        // 336 x 248 divides by 8 (42 x 31), so at each of these scales both libraries agree on the
        // size.
        QTest::newRow("full scale, strips of 64") << 1 << 64 << 336 << 248;
        QTest::newRow("half, strips of 7") << 2 << 7 << 336 << 248;
        QTest::newRow("quarter, one row at a time") << 4 << 1 << 336 << 248;
        QTest::newRow("eighth, strips of 64") << 8 << 64 << 336 << 248;
        // libvips rounds a scaled size down, libjpeg up: the same rows, less
        // libjpeg's last column and row.
        QTest::newRow("half of an odd size") << 2 << 7 << 337 << 249;
        // 339 / 4 is 84 rounded down and 85 rounded up; the height, 62, is exact. The next row
        // does the same for the height: 251 / 8 is 31 or 32.
        QTest::newRow("quarter, width rounded") << 4 << 16 << 339 << 248;
        QTest::newRow("eighth, height rounded") << 8 << 3 << 336 << 251;
        // 601 and 401 leave the remainder 1 by 8, as 6001 and 4001 do, so both sides round (75 or
        // 76, 50 or 51) on a much smaller picture.
        QTest::newRow("eighth of 6001 x 4001 in small") << 8 << 64 << 601 << 401;
    }

    void same_pixels_as_libvips() {
        QFETCH(int, shrink);
        QFETCH(int, strip);
        QFETCH(int, w);
        QFETCH(int, h);
        const QString file = path("a.jpg");
        testenv::write_file(file, jpeg_of(testenv::photo_like(w, h, 30)));
        const VImage theirs = libvips_open(file, shrink);
        // The reader is asked for libvips' own rounded size, so both arrays have the same length
        // and can be compared whole.
        const QByteArray ours = read_all(file, shrink, theirs.width(), theirs.height(), strip);
        QVERIFY(!ours.isEmpty());
        QVERIFY(ours == image_io::pixels(theirs));
    }

    // A size the scale does not divide: the reader takes libvips' size (the
    // rows less libjpeg's last column and row) and libjpeg's own, and the
    // rows they share are the same.
    void takes_sizes_the_scale_does_not_divide_data() {
        QTest::addColumn<int>("shrink");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("half of 337 x 249") << 2 << 337 << 249;
        QTest::newRow("quarter of 339 x 251") << 4 << 339 << 251;
        QTest::newRow("eighth of 647 x 487") << 8 << 647 << 487;
        QTest::newRow("eighth of 6001 x 4001") << 8 << 6001 << 4001;
    }

    void takes_sizes_the_scale_does_not_divide() {
        QFETCH(int, shrink);
        QFETCH(int, w);
        QFETCH(int, h);
        const QString file = path("odd.jpg");
        testenv::write_file(file, jpeg_of(testenv::photo_like(w, h, 30)));
        const VImage theirs = libvips_open(file, shrink);
        const QSize small(theirs.width(), theirs.height());
        const QSize large = jpeg_shrink::scaled_size(QSize(w, h), shrink, jpeg_shrink::Decoder::libjpeg);
        QCOMPARE(small, jpeg_shrink::scaled_size(QSize(w, h), shrink, jpeg_shrink::Decoder::libvips));
        // Were the two sizes equal, the rest would compare a decode with itself.
        QVERIFY(large != small);
        const QByteArray at_libvips_size = read_all(file, shrink, small.width(), small.height(), 16);
        QVERIFY(!at_libvips_size.isEmpty());
        QVERIFY(at_libvips_size == image_io::pixels(theirs));
        const QByteArray at_libjpeg_size = read_all(file, shrink, large.width(), large.height(), 16);
        QVERIFY(!at_libjpeg_size.isEmpty());
        // The two arrays have different row lengths. For 337 x 249 at a half, a row is 169 * 3 =
        // 507 bytes in one and 168 * 3 = 504 in the other, so row `y` starts at 507y and 504y, and
        // 504 bytes are compared.
        const qsizetype row = qsizetype(large.width()) * 3, shared = qsizetype(small.width()) * 3;
        for (int y = 0; y < small.height(); ++y)
            QVERIFY(at_libjpeg_size.mid(row * y, shared) == at_libvips_size.mid(shared * y, shared));
        // Neither decoder's size: left to libvips.
        QVERIFY(!jpeg_rows::Reader::open(file, shrink, large.width() + 1, large.height()));
    }

    // Cut short or with a flipped run of data: the decode fails with the
    // cause libvips gives, and the file named.
    void damage_fails_as_in_libvips_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut short") << QStringLiteral("cut");
        QTest::newRow("corrupt data") << QStringLiteral("corrupt");
    }

    void damage_fails_as_in_libvips() {
        QFETCH(QString, kind);
        QByteArray bytes = jpeg_of(testenv::photo_like(400, 300, 30));
        // Both kinds of damage begin at the middle of the file, past the headers, so the size can
        // still be read and the failure comes during the decode.
        if (kind == QLatin1String("cut")) bytes.truncate(bytes.size() / 2);
        else
            for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i) bytes[i] = char(0xFF);
        const QString file = path("b.jpg");
        testenv::write_file(file, bytes);
        const VImage head = libvips_open(file, 2);
        QString theirs;
        try {
            (void)image_io::pixels(head);
        } catch (const vips::VError& e) {
            // `cause_of` is given only the exception, so the path is put in front here to form the
            // text expected of the reader.
            theirs = file + QStringLiteral(": ") + image_io::cause_of(e);
        }
        // Without this, two decodes that both succeed would leave two empty texts and pass as
        // equal.
        QVERIFY(!theirs.isEmpty());
        QString ours;
        try {
            (void)read_all(file, 2, head.width(), head.height(), 16);
        } catch (const image_io::Error& e) {
            ours = e.text();
        }
        QCOMPARE(ours, theirs);
    }

    void other_jpegs_are_left_to_libvips_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("grey") << 0;
        QTest::newRow("CMYK") << 1;
        QTest::newRow("size other than expected") << 2;
        QTest::newRow("a scaled size one more than libjpeg's") << 3;
    }

    void other_jpegs_are_left_to_libvips() {
        QFETCH(int, kind);
        const VImage rgb = testenv::photo_like(kind == 3 ? 65 : 64, 48, 30);
        const VImage img = kind == 0   ? rgb.colourspace(VIPS_INTERPRETATION_B_W)
                           : kind == 1 ? rgb.colourspace(VIPS_INTERPRETATION_CMYK)
                                       : rgb;
        const QString file = path("c.jpg");
        testenv::write_file(file, jpeg_of(img));
        // The height, 48 / 2 = 24, is exact, so only the width decides. At full scale nothing is
        // rounded, and 64 for a picture 65 wide is refused.
        if (kind == 3) {
            // 65 / 2 is 32 to libvips and 33 to libjpeg; 34 is neither.
            QVERIFY(jpeg_rows::Reader::open(file, 2, 32, 24));
            QVERIFY(!jpeg_rows::Reader::open(file, 2, 34, 24));
            QVERIFY(!jpeg_rows::Reader::open(file, 1, 64, 48));
            return;
        }
        // Grey and CMYK are asked for at their true size, so the colours alone cause the refusal.
        // The RGB file is asked for one column too many, then opened at its real size to show that
        // the width was the cause.
        QVERIFY(!jpeg_rows::Reader::open(file, 1, kind == 2 ? 65 : 64, 48));
        if (kind == 2) QVERIFY(jpeg_rows::Reader::open(file, 1, 64, 48));
    }

    void writer_codes_as_libvips_saves_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("chroma_420");
        // Sizes off the 16-pixel blocks, one pixel, and one tall enough to
        // outgrow the first output block several times.
        for (const bool chroma_420 : {true, false}) {
            const char* chroma = chroma_420 ? "4:2:0" : "4:4:4";
            QTest::addRow("64 x 48, Q 92, %s", chroma) << 64 << 48 << 92 << chroma_420;
            // One pixel past 32 and 16, so the last block each way is nearly all padding.
            QTest::addRow("33 x 17, Q 75, %s", chroma) << 33 << 17 << 75 << chroma_420;
            QTest::addRow("1 x 1, Q 100, %s", chroma) << 1 << 1 << 100 << chroma_420;
            QTest::addRow("1 x 9, Q 1, %s", chroma) << 1 << 9 << 1 << chroma_420;
            QTest::addRow("700 x 900, Q 95, %s", chroma) << 700 << 900 << 95 << chroma_420;
        }
    }

    void writer_codes_as_libvips_saves() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, quality);
        QFETCH(bool, chroma_420);
        const VImage img = testenv::photo_like(w, h, 30);
        void* data = nullptr;
        size_t len = 0;
        // The writer is told only size, quality and chroma, so the saver's other choices are
        // pinned here. Subsampling is set outright because libvips' automatic mode picks it by
        // quality.
        img.write_to_buffer(".jpg", &data, &len,
                            VImage::option()
                                ->set("Q", quality)
                                ->set("optimize_coding", false)
                                ->set("interlace", false)
                                ->set("strip", true)
                                ->set("subsample_mode", chroma_420 ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF));
        const QByteArray theirs(static_cast<const char*>(data), qsizetype(len));
        g_free(data);
        size_t size = 0;
        void* pixels = img.write_to_memory(&size);
        jpeg_rows::Writer writer(path("w.jpg"), w, h, quality, chroma_420);
        // Rows go in one at a time from the top, packed at three bytes a pixel. The pixels are
        // freed before `finish`, so the writer may not need a row's pointer once `write` has
        // returned.
        for (int y = 0; y < h; ++y) writer.write(static_cast<const unsigned char*>(pixels) + size_t(y) * size_t(w) * 3);
        g_free(pixels);
        const QByteArray ours = writer.finish();
        // Comparing sizes first makes a failure print both lengths.
        QCOMPARE(ours.size(), theirs.size());
        QVERIFY(ours == theirs);
    }
};

MOREL_TEST_MAIN(TestJpegRows)
#include "test_jpeg_rows.moc"
