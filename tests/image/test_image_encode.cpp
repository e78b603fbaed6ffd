// The image layer's savers: what each writes of the image's metadata, and the
// JPEG settings as the saved file reports them.
#include "image/image_encode.h"

#include <QtEndian>
#include <QtTest>

#include <array>
#include <cstdlib>
#include <cstring>

using vips::VImage;

namespace {

// A small gradient carrying an EXIF block, as a decoded camera file does.
VImage with_exif(int w, int h) {
    const VImage x = VImage::xyz(w, h);
    const VImage r = (x.extract_band(0) * (255.0 / (w - 1))).cast(VIPS_FORMAT_UCHAR);
    const VImage g = (x.extract_band(1) * (255.0 / (h - 1))).cast(VIPS_FORMAT_UCHAR);
    VImage img = VImage::bandjoin({r, g, r})
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // libvips' own decoder builds the block: a JPEG with a camera make.
    img.set("exif-ifd0-Make", "Morelcam");
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(".jpg", &data, &len, VImage::option()->set("strip", false));
    const VImage back = VImage::new_from_buffer(data, len, "").copy_memory();
    g_free(data);
    return back;
}

VImage decoded(const QByteArray& bytes) {
    return VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "");
}

}  // namespace

class TestImageEncode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }
    void exif_rules_data();
    void exif_rules();
    void png_keeps_a_palette();
    void jpeg_subsampling_data();
    void jpeg_subsampling();
    void bmp_grey_rows_pad_with_zeros();
};

void TestImageEncode::exif_rules_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("keep");
    for (const char* f : {"jpeg", "webp", "tiff"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 kept").arg(f))) << QString(f) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 dropped").arg(f))) << QString(f) << false;
    }
    QTest::newRow("png") << "png" << false;
    QTest::newRow("gif") << "gif" << false;
    QTest::newRow("default webp") << "default webp" << false;
}

// EXIF goes into the file only when asked for.
void TestImageEncode::exif_rules() {
    QFETCH(QString, format);
    QFETCH(bool, keep);
    const VImage src = with_exif(48, 32);
    QVERIFY(!image_io::exif_of(src).isEmpty());
    QByteArray bytes;
    if (format == "jpeg") bytes = image_io::encode_jpeg(src, 90, true, image_io::Subsampling::Chroma420, keep);
    else if (format == "webp") bytes = image_io::encode_webp(src, keep);
    else if (format == "tiff") bytes = image_io::encode_tiff(src, keep);
    else if (format == "png") bytes = image_io::encode_png({src});
    else if (format == "gif") bytes = image_io::encode_gif(src);
    else bytes = image_io::encode_default({src}, QStringLiteral(".webp"));
    QVERIFY(!bytes.isEmpty());
    // Every one of these writes the make as plain text when it keeps the block
    // (TIFF into its main directory).
    QCOMPARE(bytes.contains("Morelcam"), keep);
    QCOMPARE(decoded(bytes).width(), 48);
}

void TestImageEncode::png_keeps_a_palette() {
    const VImage src = with_exif(40, 30);
    for (const bool palette : {false, true}) {
        const VImage back = decoded(image_io::encode_png({src, palette}));
        QCOMPARE(vips_image_get_typeof(back.get_image(), "palette-bit-depth") != 0, palette);
    }
}

void TestImageEncode::jpeg_subsampling_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("read_back");
    QTest::newRow("4:2:0") << int(image_io::Subsampling::Chroma420) << "4:2:0";
    QTest::newRow("4:4:4") << int(image_io::Subsampling::Chroma444) << "4:4:4";
}

// What the saved file says, read back by the decoder.
void TestImageEncode::jpeg_subsampling() {
    QFETCH(int, mode);
    QFETCH(QString, read_back);
    const QByteArray bytes = image_io::encode_jpeg(with_exif(64, 48), 90, false, image_io::Subsampling(mode));
    QCOMPARE(QString::fromUtf8(decoded(bytes).get_string("jpeg-chroma-subsample")), read_back);
}

// An 8-bit BMP row is padded to four bytes. The padding holds zeros, never
// what the memory held before, and the pixels read back as they were.
void TestImageEncode::bmp_grey_rows_pad_with_zeros() {
    const int w = 101, h = 40, stride = 104;
    const VImage xy = VImage::xyz(w, h);
    const VImage grey = (xy.extract_band(0) * 2 + xy.extract_band(1))
                            .cast(VIPS_FORMAT_UCHAR)
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
                            .copy_memory();
    // Blocks of the picture's size, filled and freed, which the allocator
    // hands out again for the rows.
    std::array<void*, 8> blocks{};
    for (void*& b : blocks) std::memset(b = std::malloc(size_t(stride) * h), 0xAB, size_t(stride) * h);
    for (void* b : blocks) std::free(b);

    const QByteArray bmp = image_io::encode_bmp(grey);
    QVERIFY(bmp.size() > 54);
    QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(8));
    const quint32 bits = qFromLittleEndian<quint32>(bmp.constData() + 10);
    QCOMPARE(qsizetype(bits) + qsizetype(stride) * h, bmp.size());
    const auto* src = static_cast<const uchar*>(grey.data());
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom up.
        const uchar* row = reinterpret_cast<const uchar*>(bmp.constData()) + bits + size_t(h - 1 - y) * stride;
        QVERIFY2(std::memcmp(row, src + size_t(y) * w, size_t(w)) == 0, qPrintable(QStringLiteral("row %1").arg(y)));
        for (int x = w; x < stride; ++x) QCOMPARE(int(row[x]), 0);
    }
    const QImage back = QImage::fromData(bmp, "BMP");
    QCOMPARE(back.size(), QSize(w, h));
    QCOMPARE(qGray(back.pixel(100, 39)), (100 * 2 + 39) & 0xff);
}

QTEST_GUILESS_MAIN(TestImageEncode)
#include "test_image_encode.moc"
