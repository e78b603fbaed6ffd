// What only Qt's readers read: the pictures they get wrong come out right
// (or are refused) in the viewer, the tile and the lot renamer's row alike; a
// BMP cut short is damaged everywhere; a blocked or ImageMagick loader of
// libvips counts as none, so such files are read by Qt and never called
// damaged for it.
#include "image/image_io.h"
#include "image/qt_read.h"
#include "image/thumbnail_decode.h"
#include "image/viewer_decode.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

namespace {

void le32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
}
void le16(QByteArray& b, int v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void be32(QByteArray& b, quint32 v) {
    for (int i = 3; i >= 0; --i) b += char((v >> (8 * i)) & 0xFF);
}

QByteArray bgr(QColor c) {
    QByteArray b;
    b += char(c.blue());
    b += char(c.green());
    b += char(c.red());
    return b;
}

// An uncompressed true-colour TGA, top-left origin, with the footer Qt's
// reader asks for; `id` is the ID field.
QByteArray tga(int w, int h, int bits, const QByteArray& pixels, const QByteArray& id = {}, int alpha_bits = 0) {
    QByteArray b;
    b += char(id.size());
    b += char(0);  // no colour map
    b += char(2);  // true colour, uncompressed
    b += QByteArray(5, '\0');
    le16(b, 0);
    le16(b, 0);
    le16(b, w);
    le16(b, h);
    b += char(bits);
    b += char(0x20 | alpha_bits);
    b += id + pixels;
    le32(b, 0);
    le32(b, 0);
    b += QByteArray("TRUEVISION-XFILE.", 17) + '\0';
    return b;
}

// File header and a 40-byte info header; `extra` (masks, palette) follows.
QByteArray bmp(int w, int h, int bits, quint32 compression, const QByteArray& extra, const QByteArray& rows,
               int colours = 0) {
    QByteArray info;
    le32(info, 40);
    le32(info, quint32(w));
    le32(info, quint32(h));
    le16(info, 1);
    le16(info, bits);
    le32(info, compression);
    le32(info, quint32(rows.size()));
    le32(info, 2835);
    le32(info, 2835);
    le32(info, quint32(colours));
    le32(info, 0);
    const quint32 offset = 14 + 40 + quint32(extra.size());
    QByteArray b("BM");
    le32(b, offset + quint32(rows.size()));
    le32(b, 0);
    le32(b, offset);
    return b + info + extra + rows;
}

// A 24-bit BMP of w x h in one colour, rows padded to four bytes.
QByteArray bmp24(int w, int h, QColor c) {
    QByteArray row;
    for (int x = 0; x < w; ++x) row += bgr(c);
    while (row.size() % 4) row += '\0';
    return bmp(w, h, 24, 0, {}, row.repeated(h));
}

// 2 x 2, 32 bits with 11-11-10 masks: blue and white on top, red and green below.
QByteArray bmp_11_11_10() {
    const quint32 r = 0xFFE00000, g = 0x001FFC00, b = 0x000003FF;
    QByteArray masks, rows;
    for (quint32 m : {r, g, b}) le32(masks, m);
    for (quint32 v : {r, g, b, r | g | b}) le32(rows, v);  // bottom row first
    return bmp(2, 2, 32, 3, masks, rows);
}

// An OS/2 BMP (12-byte header), 8 bits with a palette of three-byte
// entries (red, green, blue, white, then greys when `full`, as many as the
// offset of its pixels leaves room for): top row white, blue, green, red.
QByteArray os2_bmp(bool full) {
    QByteArray palette;
    for (const QColor& c : {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 255)})
        palette += bgr(c);
    for (int i = 4; full && i < 256; ++i) palette += bgr(QColor(i, i, i));
    const QByteArray rows = QByteArray("\x00\x01\x02\x03\x03\x02\x01\x00", 8);  // bottom row first
    QByteArray b("BM");
    const quint32 offset = 14 + 12 + quint32(palette.size());
    le32(b, offset + quint32(rows.size()));
    le32(b, 0);
    le32(b, offset);
    le32(b, 12);
    le16(b, 4);
    le16(b, 2);
    le16(b, 1);
    le16(b, 8);
    return b + palette + rows;
}

QByteArray png_of(int side, QColor c) {
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// An icon file holding a red 16 px picture first and a blue 128 px one.
QByteArray icns() {
    QByteArray body;
    for (const auto& [type, side, colour] : {std::tuple{"icp4", 16, QColor(Qt::red)}, std::tuple{"ic07", 128, QColor(Qt::blue)}}) {
        const QByteArray png = png_of(side, colour);
        body += QByteArray(type, 4);
        be32(body, quint32(png.size() + 8));
        body += png;
    }
    QByteArray b("icns");
    be32(b, quint32(body.size() + 8));
    return b + body;
}

QByteArray written_by_qt(const char* format, QColor c, QSize size = QSize(8, 6)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    return writer.write(img) ? bytes : QByteArray();
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class TestQtRead : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void pictures_qt_gets_wrong_come_out_right_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("top_left");
        QTest::addColumn<QColor>("bottom_left");
        QByteArray five_bit;
        for (int v : {0x8000 | 0x7C00, 0x8000 | 0x03E0, 0x8000 | 0x001F, 0xFFFF}) le16(five_bit, v);
        QTest::newRow("16-bit TGA, five bits a channel")
            << "t16.tga" << tga(2, 2, 16, five_bit, {}, 1) << QSize(2, 2) << QColor(255, 0, 0) << QColor(0, 0, 255);
        QByteArray pixels;
        for (const QColor& c : {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 255)})
            pixels += bgr(c);
        QTest::newRow("TGA with an ID field")
            << "id.tga" << tga(2, 2, 24, pixels, "lot 12") << QSize(2, 2) << QColor(255, 0, 0) << QColor(0, 0, 255);
        QTest::newRow("BMP with 32-bit 11-11-10 masks")
            << "masks.bmp" << bmp_11_11_10() << QSize(2, 2) << QColor(0, 0, 255) << QColor(255, 0, 0);
        QTest::newRow("OS/2 BMP, palette of the colours used")
            << "os2.bmp" << os2_bmp(false) << QSize(4, 2) << QColor(255, 255, 255) << QColor(255, 0, 0);
        QTest::newRow("OS/2 BMP, whole palette")
            << "os2full.bmp" << os2_bmp(true) << QSize(4, 2) << QColor(255, 255, 255) << QColor(255, 0, 0);
        QTest::newRow("ICNS from its largest member")
            << "icon.icns" << icns() << QSize(128, 128) << QColor(0, 0, 255) << QColor(0, 0, 255);
    }
    // Read by Qt's reader through the mending, shown by the viewer, and
    // made a tile: each the picture the file holds.
    void pictures_qt_gets_wrong_come_out_right() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QColor, top_left);
        QFETCH(QColor, bottom_left);
        const QString path = _dir.filePath(name);
        testenv::write_file(path, bytes);

        const qt_read::Picture read = qt_read::read(path);
        QVERIFY2(!read.image.isNull(), qPrintable(read.error));
        QVERIFY(read.damaged.isEmpty());
        QCOMPARE(read.image.size(), size);
        QCOMPARE(read.image.pixelColor(0, 0).rgb(), top_left.rgb());
        QCOMPARE(read.image.pixelColor(0, size.height() - 1).rgb(), bottom_left.rgb());

        const viewer_decode::Picture shown = viewer_decode::decode(path);
        QVERIFY2(shown.ok(), qPrintable(shown.error));
        QVERIFY2(shown.damaged.isEmpty(), qPrintable(shown.damaged));
        QCOMPARE(shown.display.size(), size);
        QCOMPARE(shown.display.pixelColor(0, 0).rgb(), top_left.rgb());
        QCOMPARE(shown.display.pixelColor(0, size.height() - 1).rgb(), bottom_left.rgb());

        const platform::Result<QImage> tile = thumbnail_decode::tile(path, 64);
        QVERIFY2(tile.ok(), qPrintable(tile.text()));
        QVERIFY2(near(tile.value().pixelColor(0, 0), top_left, 40), qPrintable(tile.value().pixelColor(0, 0).name()));
        QVERIFY(near(tile.value().pixelColor(0, tile.value().height() - 1), bottom_left, 40));
    }

    void cut_bmp_is_damaged_everywhere_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        const QByteArray odd = bmp24(5, 4, QColor(200, 30, 30));  // rows of 15 bytes padded to 16
        QTest::newRow("width 5, whole") << odd << true;
        QTest::newRow("width 5, two bytes short") << odd.left(odd.size() - 2) << false;
        QTest::newRow("width 5, one row short") << odd.left(odd.size() - 16) << false;
        const QByteArray even = bmp24(60, 4, QColor(200, 30, 30));
        QTest::newRow("width 60, one byte short") << even.left(even.size() - 1) << false;
    }
    // A BMP whose rows are not all in the file: Qt's reader would fill them
    // in. The strict decode refuses it, the tile and the row give no
    // picture, the viewer shows it marked damaged; a whole one is read.
    void cut_bmp_is_damaged_everywhere() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        const QString path = _dir.filePath(QStringLiteral("cut.bmp"));
        testenv::write_file(path, bytes);
        QCOMPARE(qt_read::bmp_damage(bytes).isEmpty(), whole);

        bool refused = false;
        try {
            QCOMPARE(image_io::open(path).pixels.width(), 5);
        } catch (const image_io::Error& e) {
            refused = true;
            QVERIFY2(e.text().startsWith(path + QStringLiteral(": damaged image data")), qPrintable(e.text()));
        }
        QCOMPARE(refused, !whole);

        const platform::Result<QImage> tile = thumbnail_decode::tile(path, 64);
        QCOMPARE(tile.ok(), whole);
        if (!whole) QVERIFY2(tile.error().cause().startsWith(QStringLiteral("damaged image data")), qPrintable(tile.text()));
        const platform::Result<QImage> row = thumbnail_decode::row(path, 64);
        QCOMPARE(row.ok(), whole);

        const viewer_decode::Picture shown = viewer_decode::decode(path);
        QCOMPARE(shown.damaged.isEmpty(), whole);
    }

    void blocked_loaders_count_as_none_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ppm") << "a.ppm" << QByteArray("P6\n8 6\n255\n") + QByteArray(8 * 6 * 3, char(200));
        QTest::newRow("pgm") << "a.pgm" << QByteArray("P5\n8 6\n255\n") + QByteArray(8 * 6, char(90));
        QTest::newRow("pbm") << "a.pbm" << written_by_qt("PBM", Qt::black);
        QTest::newRow("bmp") << "a.bmp" << bmp24(8, 6, QColor(10, 120, 240));
        QTest::newRow("ico") << "a.ico" << written_by_qt("ICO", QColor(10, 120, 240), QSize(16, 16));
        QTest::newRow("xpm") << "a.xpm" << written_by_qt("XPM", QColor(10, 120, 240));
        QTest::newRow("xbm") << "a.xbm" << written_by_qt("XBM", Qt::black);
        QTest::newRow("tga") << "a.tga" << tga(8, 6, 24, QByteArray(8 * 6 * 3, char(77)));
    }
    // As where ImageMagick's loader is installed but blocked: with libvips'
    // untrusted loaders and ImageMagick's blocked, these files are Qt's to
    // read, in the viewer (never labelled damaged for it), the tile and the row.
    void blocked_loaders_count_as_none() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        image_io::init(QString());
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoadMagick", TRUE);
        const QString path = _dir.filePath(name);
        testenv::write_file(path, bytes);

        const viewer_decode::Picture shown = viewer_decode::decode(path);
        QVERIFY2(shown.ok(), qPrintable(shown.error));
        QVERIFY2(shown.damaged.isEmpty(), qPrintable(shown.damaged));
        const platform::Result<QImage> tile = thumbnail_decode::tile(path, 64);
        QVERIFY2(tile.ok(), qPrintable(tile.text()));
        const platform::Result<QImage> row = thumbnail_decode::row(path, 64);
        QVERIFY2(row.ok(), qPrintable(row.text()));
        QCOMPARE(std::max(row.value().width(), row.value().height()), 64);
        QVERIFY(!image_io::library_reads(path));
    }
};

MOREL_TEST_MAIN(TestQtRead)
#include "test_qt_read.moc"
