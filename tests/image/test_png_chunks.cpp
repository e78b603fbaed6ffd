// A PNG saved over itself keeps its text chunks (tEXt, iTXt, XMP) where
// they stood, before or after the image data, and its EXIF block wherever
// its eXIf chunk stood, written back exactly once before the image data.
#include "image/png_chunks.h"

#include "image/image_turn.h"
#include "support/exif_fixtures.h"
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/image_io.h"

#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

using vips::VImage;

namespace {

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out;
    for (int i = 3; i >= 0; --i) out.append(char(quint32(data.size()) >> (8 * i)));
    const QByteArray body = type + data;
    out.append(body);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    for (int i = 3; i >= 0; --i) out.append(char(crc >> (8 * i)));
    return out;
}

struct Chunk {
    QByteArray type, data;
};
std::vector<Chunk> chunks_of(const QByteArray& png) {
    std::vector<Chunk> out;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 n = quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 |
                          quint32(uchar(png[at + 2])) << 8 | quint32(uchar(png[at + 3]));
        out.push_back({png.mid(at + 4, 4), png.mid(at + 8, qsizetype(n))});
        at += 12 + qsizetype(n);
    }
    return out;
}
int index_of(const std::vector<Chunk>& chunks, const QByteArray& type, const QByteArray& starts = {}) {
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type && chunks[i].data.startsWith(starts)) return int(i);
    return -1;
}
int count_of(const std::vector<Chunk>& chunks, const QByteArray& type) {
    return int(std::count_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.type == type; }));
}

const QByteArray kXmp =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description xmlns:tiff='http://ns.adobe.com/tiff/1.0/' tiff:Orientation=\"6\"/></rdf:RDF></x:xmpmeta>";

// A PNG of `pixels` with a gamma after its header, a tEXt chunk before the image data, and an iTXt
// comment, the XMP and (when `exif_after`) the eXIf chunk after it, as
// ImageMagick writes them.
QByteArray png_with_chunks(const VImage& pixels, const QByteArray& exif, bool exif_after) {
    void* data = nullptr;
    size_t len = 0;
    pixels.write_to_buffer(".png", &data, &len, VImage::option()->set("strip", true));
    const QByteArray plain(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    QByteArray out = plain.left(8);
    const QByteArray exif_chunk = chunk("eXIf", exif.mid(6));
    bool before = false;
    for (const Chunk& c : chunks_of(plain)) {
        if (c.type == "IDAT" && !before) {
            out.append(chunk("tEXt", QByteArray("Title\0Lot 101, a walnut box", 27)));
            if (!exif_after) out.append(exif_chunk);
            before = true;
        }
        if (c.type == "IEND") {
            out.append(chunk("iTXt", QByteArray("Comment\0\0\0\0", 11) + "Gekauft in Köln"));
            out.append(chunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + kXmp));
            if (exif_after) out.append(exif_chunk);
        }
        out.append(chunk(c.type, c.data));
        if (c.type == "IHDR") out.append(chunk("gAMA", QByteArray("\x00\x00\xB1\x8F", 4)));
    }
    return out;
}

}  // namespace

class TestPngChunks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void kept_where_they_stand_data() {
        QTest::addColumn<bool>("exif_after");
        QTest::newRow("eXIf after the image data") << true;
        QTest::newRow("eXIf before the image data") << false;
    }

    void kept_where_they_stand() {
        QFETCH(bool, exif_after);
        testenv::ExifOptions o;
        o.width = 30;
        o.height = 20;
        o.orientation = 1;  // an eXIf after the image data is read for its tags, not to turn the picture
        const testenv::ExifBlock b = testenv::camera_exif(o);
        QTemporaryDir dir;
        const QString path = dir.filePath("box.png");
        const QByteArray src = png_with_chunks(testenv::photo_like(30, 20), b.bytes, exif_after);
        testenv::write_file(path, src);
        const png_chunks::Meta meta = png_chunks::read_file(path);
        QCOMPARE(meta.exif, b.bytes.mid(6));
        QVERIFY(meta.has_xmp);

        // The tile's Rotate: 30 x 20 turned right is 20 x 30.
        const QByteArray out = image_io::turned_file(path, image_io::Turn::Right);
        const std::vector<Chunk> chunks = chunks_of(out);
        QCOMPARE(count_of(chunks, "eXIf"), 1);
        const int idat = index_of(chunks, "IDAT");
        const int exif = index_of(chunks, "eXIf");
        QVERIFY(exif >= 0 && exif < idat);
        const QByteArray expected = testenv::expected_after_save(b, 20, 30).mid(6);
        QVERIFY2(chunks[size_t(exif)].data == expected,
                 qPrintable(testenv::first_difference(chunks[size_t(exif)].data, expected)));
        const int title = index_of(chunks, "tEXt", "Title");
        QVERIFY(title >= 0 && title < idat);
        QCOMPARE(chunks[size_t(title)].data, QByteArray("Title\0Lot 101, a walnut box", 27));
        const int comment = index_of(chunks, "iTXt", "Comment");
        QVERIFY(comment > idat);
        QVERIFY(chunks[size_t(comment)].data.endsWith("Gekauft in Köln"));
        const int xmp = index_of(chunks, "iTXt", "XML:com.adobe.xmp");
        QVERIFY(xmp > idat);
        QVERIFY(chunks[size_t(xmp)].data.contains("tiff:Orientation=\"1\""));
        QCOMPARE(count_of(chunks, "iTXt"), 2);
        QCOMPARE(count_of(chunks, "tEXt"), 1);
        // How its values look (gamma 1/2.2) stays said, right after the header.
        QCOMPARE(index_of(chunks, "gAMA"), 1);
        QCOMPARE(chunks[1].data, QByteArray("\x00\x00\xB1\x8F", 4));
        // Every chunk's CRC holds: libvips reads the file, upright as saved.
        const VImage back = VImage::new_from_buffer(out.constData(), size_t(out.size()), "");
        QCOMPARE(QSize(back.width(), back.height()), QSize(20, 30));
    }
};

MOREL_TEST_MAIN(TestPngChunks)
#include "test_png_chunks.moc"
