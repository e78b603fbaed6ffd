// A TIFF saved with a photo's EXIF keeps its GPS directory and every
// rational exactly as stored (1/250 s stays 1/250, f/5.6 stays 56/10), in
// either byte order of the source and of the file, and an entry whose count
// is not what its tag usually holds travels as it is instead of crashing.
#include "image/tiff_exif.h"

#include "support/exif_fixtures.h"
#include "support/test_env.h"
#include "support/vips_pictures.h"
#include "image/image_encode.h"
#include "image/image_io.h"

#include <QtTest>

#include <tiffio.h>

using vips::VImage;

namespace {

QByteArray plain_tiff(const VImage& img) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(".tif", &data, &len, VImage::option()->set("strip", true));
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

// The value of `tag` in the directory `pointer` of the main directory leads to.
std::optional<testenv::TiffValue> in_sub(const QByteArray& tiff, quint16 pointer, quint16 tag) {
    const std::optional<testenv::TiffValue> p = testenv::tiff_entry(tiff, testenv::tiff_u(tiff, 4, 4), pointer);
    if (!p || p->value.size() != 4) return std::nullopt;
    QByteArray fake = tiff.left(2) + QByteArray(6, '\0');
    return testenv::tiff_entry(tiff, testenv::tiff_u(fake + p->value, 8, 4), tag);
}

// Rationals as numbers, read in `tiff`'s byte order.
std::vector<std::pair<quint32, quint32>> rationals(const QByteArray& tiff, const QByteArray& value) {
    QByteArray probe = tiff.left(2) + QByteArray(6, '\0') + value;
    std::vector<std::pair<quint32, quint32>> out;
    for (qsizetype at = 8; at + 8 <= probe.size(); at += 8)
        out.emplace_back(testenv::tiff_u(probe, at, 4), testenv::tiff_u(probe, at + 4, 4));
    return out;
}

}  // namespace

class TestTiffExif : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void gps_and_rationals_as_stored_data() {
        QTest::addColumn<bool>("little");
        QTest::addColumn<bool>("one_value_components");
        QTest::newRow("little-endian block") << true << false;
        QTest::newRow("big-endian block") << false << false;
        QTest::newRow("ComponentsConfiguration with one value") << true << true;
        QTest::newRow("one value, big-endian") << false << true;
    }

    void gps_and_rationals_as_stored() {
        QFETCH(bool, little);
        QFETCH(bool, one_value_components);
        testenv::ExifOptions o;
        o.little = little;
        o.one_value_components = one_value_components;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        const VImage pixels = testenv::photo_like(40, 30);
        const QByteArray plain = plain_tiff(pixels);
        const std::optional<QByteArray> out = image_io::tiff_with_exif(plain, b.bytes);
        QVERIFY(out.has_value());
        // The saver's bytes stay where they were: only appended to.
        QCOMPARE(out->mid(8, plain.size() - 8), plain.mid(8));
        const auto exposure = in_sub(*out, 0x8769, 0x829A);
        QVERIFY(exposure && exposure->type == 5);
        QCOMPARE(rationals(*out, exposure->value), (std::vector<std::pair<quint32, quint32>>{{1, 250}}));
        const auto fnumber = in_sub(*out, 0x8769, 0x829D);
        QVERIFY(fnumber);
        QCOMPARE(rationals(*out, fnumber->value), (std::vector<std::pair<quint32, quint32>>{{56, 10}}));
        const auto components = in_sub(*out, 0x8769, 0x9101);
        QVERIFY(components);
        QCOMPARE(components->count, one_value_components ? 1u : 4u);
        const auto latitude = in_sub(*out, 0x8825, 0x0002);
        QVERIFY2(latitude, "the GPS directory was dropped");
        QCOMPARE(rationals(*out, latitude->value),
                 (std::vector<std::pair<quint32, quint32>>{{52, 1}, {22, 1}, {123456, 10000}}));
        const auto ref = in_sub(*out, 0x8825, 0x0001);
        QVERIFY(ref);
        QCOMPARE(ref->value, QByteArray("N\0", 2));
        // The main directory names the camera, and libtiff reads the file whole.
        const auto make = testenv::tiff_entry(*out, testenv::tiff_u(*out, 4, 4), 0x010F);
        QVERIFY(make);
        QCOMPARE(make->value, QByteArray("Morelcam\0", 9));
        const VImage back = VImage::new_from_buffer(out->constData(), size_t(out->size()), "");
        QCOMPARE((back.cast(VIPS_FORMAT_INT) - pixels.cast(VIPS_FORMAT_INT)).abs().max(), 0.0);
    }

    void maker_note_moves_with_its_offsets_data() {
        QTest::addColumn<bool>("little");
        QTest::newRow("same byte order") << true;
        QTest::newRow("big-endian block into a little-endian file") << false;
    }

    // A maker note whose data lies inside it, found by offsets from the
    // block's start (as Canon's): in the TIFF its offsets point at its data
    // where the note now stands, in the file's byte order.
    void maker_note_moves_with_its_offsets() {
        QFETCH(bool, little);
        testenv::ExifOptions o;
        o.little = little;
        o.note_values_inside = true;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        const std::optional<QByteArray> out = image_io::tiff_with_exif(plain_tiff(testenv::photo_like(20, 10)), b.bytes);
        QVERIFY(out.has_value());
        QVERIFY(out->startsWith("II"));
        const auto note = in_sub(*out, 0x8769, 0x927C);
        QVERIFY(note);
        // Read as a directory in the file: its first entry points at the lens text.
        QByteArray probe = out->left(2) + QByteArray(6, '\0') + note->value;
        QCOMPARE(testenv::tiff_u(probe, 8, 2), 2u);
        QCOMPARE(testenv::tiff_u(probe, 10, 2), 1u);
        const quint32 at = testenv::tiff_u(probe, 10 + 8, 4);
        QVERIFY(qsizetype(at) + 34 <= out->size());
        QCOMPARE(out->mid(qsizetype(at), 34), QByteArray("LENS-DATA:EF24-70mm f/2.8L II USM\0", 34));
        QCOMPARE(testenv::tiff_u(probe, 10 + 12 + 8, 2), 0x1234u);
    }

    // The image manager's Convert to TIFF of such a JPEG: no crash, the date kept.
    void a_converted_jpeg_keeps_its_directories() {
        testenv::ExifOptions o;
        o.one_value_components = true;
        o.width = 40;
        o.height = 30;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        const QByteArray jpeg = testenv::jpeg_with_block(testenv::photo_like(40, 30), b.bytes);
        const VImage img = image_io::upright(VImage::new_from_buffer(jpeg.constData(), size_t(jpeg.size()), ""));
        const QByteArray tiff = image_io::encode_tiff(img, true);
        const auto date = in_sub(tiff, 0x8769, 0x9003);
        QVERIFY(date);
        QCOMPARE(date->value, QByteArray("2024:05:06 07:08:09\0", 20));
        const auto latitude = in_sub(tiff, 0x8825, 0x0002);
        QVERIFY(latitude);
        // The pixel size in the Exif directory is the upright picture's.
        const auto px = in_sub(tiff, 0x8769, 0xA002);
        QVERIFY(px);
        QCOMPARE(testenv::tiff_u(tiff.left(2) + QByteArray(6, '\0') + px->value, 8, 4), 30u);
    }
};

MOREL_TEST_MAIN(TestTiffExif)
#include "test_tiff_exif.moc"
