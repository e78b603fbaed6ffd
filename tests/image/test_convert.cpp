// A picture converted into each target format: the formats' words, the mode
// and EXIF rule of each, WebP's side limit and its second encode, the PNG
// written as it is encoded (never left half-written), and what each format
// is reckoned to hold while it is written.
#include "image/convert.h"
#include "app/imagemgr/commands/ops/image_fixtures.h"
#include "support/hostile_files.h"
#include "image/image_encode.h"
#include "image/exif_block.h"
#include "image/jpeg_transform.h"
#include "app/platform/safe_files.h"

#include <cerrno>

#include <QDir>
#include <QFileInfo>

#include <tiffio.h>
#include <zlib.h>

using image_io::Format;
using fixtures::VImage;

Q_DECLARE_METATYPE(image_io::Format)

namespace {

// The Exif directory's DateTimeOriginal, read with libtiff (libvips does not
// read a TIFF's EXIF directory).
QString tiff_exif_date(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return {};
    QString date;
    toff_t offset = 0;
    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &offset) && TIFFReadEXIFDirectory(tif, offset) &&
        TIFFGetField(tif, EXIFTAG_DATETIMEORIGINAL, &text))
        date = QString::fromLatin1(text);
    TIFFClose(tif);
    return date;
}

int orientation_of(const VImage& img) {
    return vips_image_get_typeof(img.get_image(), VIPS_META_ORIENTATION) ? img.get_int(VIPS_META_ORIENTATION) : 1;
}

VImage noisy_picture() {
    return (fixtures::gradient(300, 200, 3) + VImage::gaussnoise(300, 200, VImage::option()->set("sigma", 60.0)))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestConvert : public QObject, fixtures::Scratch {
    Q_OBJECT

    // `src` written as `format` into dir/out, named by its stem.
    QString convert(const QString& src, Format format) const {
        const QString dst = dir + "/out/" + QFileInfo(src).completeBaseName() + image_io::extension_of(format);
        QDir().mkpath(dir + "/out");
        image_io::convert_file(src, format, dst);
        return dst;
    }
    // What converting `src` to `dst` fails with; none when it went through.
    static std::optional<platform::Error> failure_of(const QString& src, Format format, const QString& dst) {
        try {
            image_io::convert_file(src, format, dst);
        } catch (const image_io::Error& e) {
            return e.error();
        } catch (const vips::VError& e) {
            return platform::Error(src, image_io::cause_of(e));
        }
        return std::nullopt;
    }
    // Its text; empty when it went through.
    static QString failure(const QString& src, Format format, const QString& dst) {
        const auto error = failure_of(src, format, dst);
        return error ? error->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void init() { QVERIFY(reset("convert")); }

    // The six targets in the dialog's order, each with its label, extension
    // and whether it holds frames; a label is found only as it is spelled.
    void format_table_data() {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<int>("place");  // in the dialog's order
        QTest::newRow("JPEG") << Format::JPEG << "JPEG" << ".jpg" << false << 0;
        QTest::newRow("PNG") << Format::PNG << "PNG" << ".png" << false << 1;
        QTest::newRow("WebP") << Format::WebP << "WebP" << ".webp" << true << 2;
        QTest::newRow("BMP") << Format::BMP << "BMP" << ".bmp" << false << 3;
        QTest::newRow("TIFF") << Format::TIFF << "TIFF" << ".tiff" << true << 4;
        QTest::newRow("GIF") << Format::GIF << "GIF" << ".gif" << true << 5;
    }
    void format_table() {
        QFETCH(Format, format);
        QFETCH(QString, label);
        QFETCH(QString, extension);
        QFETCH(bool, frames);
        QCOMPARE(image_io::label_of(format), label);
        QCOMPARE(image_io::extension_of(format), extension);
        QCOMPARE(image_io::holds_frames(format), frames);
        QCOMPARE(image_io::format_of_label(label), std::optional<Format>(format));
        QCOMPARE(image_io::format_of_label(label.toLower() == label ? label.toUpper() : label.toLower()),
                 std::optional<Format>());
        QFETCH(int, place);
        QCOMPARE(image_io::format_table().at(size_t(place)).format, format);
    }

    void unknown_labels_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("lower case") << "jpeg";
        QTest::newRow("JPG") << "JPG";
        QTest::newRow("WEBP") << "WEBP";
        QTest::newRow("trailing blank") << "PNG ";
        QTest::newRow("empty") << "";
    }
    void unknown_labels() {
        QFETCH(QString, label);
        QCOMPARE(image_io::format_of_label(label), std::optional<Format>());
        QCOMPARE(image_io::unknown_label_text(label),
                 "Unknown format label: '" + label + "'. Choose from: ['JPEG', 'PNG', 'WebP', 'BMP', 'TIFF', 'GIF']");
    }

    // Each target's mode rule and EXIF rule, from an RGBA PNG and from a turned
    // JPEG that carries an EXIF block.
    void targets_data() {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<int>("rgba_bands");   // bands of the RGBA source's output
        QTest::addColumn<bool>("white");       // transparent corner comes out white
        QTest::addColumn<bool>("keeps_exif");  // the JPEG source's EXIF block survives
        QTest::newRow("JPEG") << Format::JPEG << "jpegload" << 3 << true << true;
        QTest::newRow("PNG") << Format::PNG << "pngload" << 4 << false << false;
        QTest::newRow("WebP") << Format::WebP << "webpload" << 4 << false << true;
        QTest::newRow("BMP") << Format::BMP << "" << 3 << true << false;
        QTest::newRow("TIFF") << Format::TIFF << "tiffload" << 4 << false << true;
        QTest::newRow("GIF") << Format::GIF << "gifload" << 3 << true << false;
    }

    void targets() {
        QFETCH(Format, format);
        QFETCH(QString, loader);
        QFETCH(int, rgba_bands);
        QFETCH(bool, white);
        QFETCH(bool, keeps_exif);
        const QString rgba = put("alpha.png", fixtures::png(fixtures::gradient(20, 12, 4)));
        const QString photo = put("IMG_1.JPG", fixtures::with_exif(fixtures::jpeg(fixtures::gradient(40, 30, 3)),
            fixtures::exif_block({fixtures::short_tag(0x0112, 6), fixtures::ascii(0x0132, "2024:01:02 10:00:00")},
                                 {fixtures::ascii(0x9003, "2023:08:05 09:41:17")})));
        const QString rgba_out = convert(rgba, format);
        const QString photo_out = convert(photo, format);
        if (format == Format::BMP) {
            QImage q(rgba_out);
            QVERIFY(!q.isNull());
            QVERIFY(!q.hasAlphaChannel());
            QCOMPARE(q.pixelColor(0, 0), QColor(255, 255, 255));  // alpha 0 on the top row
            QCOMPARE(QImage(photo_out).size(), QSize(30, 40));
            return;
        }
        const VImage a = fixtures::load(rgba_out);
        QCOMPARE(fixtures::loader(a), loader);
        int bands = a.bands();
        if (format == Format::GIF) bands = a.extract_band(3).min() >= 255 ? 3 : 4;  // GIF decodes as RGBA
        QCOMPARE(bands, rgba_bands);
        if (white) QVERIFY(a.getpoint(0, 0)[0] >= 240 && a.getpoint(0, 0)[2] >= 240);
        QVERIFY(!fixtures::has_exif(a));

        const VImage p = fixtures::load(photo_out);
        QCOMPARE(QSize(p.width(), p.height()), QSize(30, 40));
        if (format == Format::TIFF) QCOMPARE(tiff_exif_date(rgba_out), QString());
        if (format == Format::TIFF) QCOMPARE(tiff_exif_date(photo_out), QString("2023:08:05 09:41:17"));
        else QCOMPARE(fixtures::has_exif(p), keeps_exif);
        QCOMPARE(orientation_of(p), 1);
    }

    void bmp_source_read_through_qt() {
        QImage q(5, 3, QImage::Format_RGB888);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) q.setPixelColor(x, y, QColor(x * 50, y * 100, 7));
        const QString p = dir + "/pic.bmp";
        QVERIFY(q.save(p, "BMP"));
        const QImage back(convert(p, Format::PNG));
        QCOMPARE(back.convertToFormat(QImage::Format_RGB888), q);
    }

    void grey_jpeg_stays_grey() {
        const QString p = put("g.jpg", fixtures::jpeg(fixtures::gradient(16, 16, 1)));
        QCOMPARE(fixtures::load(convert(p, Format::JPEG)).bands(), 1);
    }

    void palette_png_keeps_its_palette() {
        const QString p = put("pal.png", fixtures::png(fixtures::gradient(16, 16, 4), true));
        const VImage out = fixtures::load(convert(p, Format::PNG));
        QVERIFY(vips_image_get_typeof(out.get_image(), "palette-bit-depth") != 0);
        QCOMPARE(out.bands(), 4);
    }

    // WebP's side limit is told in words the user can act on.
    void too_wide_for_webp_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("panorama") << QSize(16384, 2);
        QTest::newRow("tower") << QSize(2, 16400);
    }
    void too_wide_for_webp() {
        QFETCH(QSize, size);
        const QString p = put("pano.png", fixtures::png(fixtures::gradient(size.width(), size.height(), 3)));
        const QString dst = dir + "/pano.webp";
        QCOMPARE(failure(p, Format::WebP, dst),
                 p + QString(": too large for WebP (%1 x %2 pixels; WebP allows at most 16383 pixels a side)")
                         .arg(size.width())
                         .arg(size.height()));
        QVERIFY(!QFileInfo::exists(dst));
    }

    // The WebP encoder that gave its picture's rows back needs them again:
    // the picture is encoded once more, kept whole, into the same file.
    void webp_encoded_again_when_its_rows_are_gone() {
        const QString p = put("a.jpg", fixtures::jpeg(fixtures::gradient(96, 64, 3)));
        const QByteArray first = read_all(convert(p, Format::WebP));
        QVERIFY(!first.isEmpty());
        QVERIFY(QFile::remove(dir + "/out/a.webp"));
        image_io::testing::rows_gone_next(1);
        const QString again = failure(p, Format::WebP, dir + "/out/a.webp");
        image_io::testing::rows_gone_next(0);
        QCOMPARE(again, QString());
        QVERIFY(read_all(dir + "/out/a.webp") == first);
    }

    void failed_encode_leaves_no_partial_file_data() {
        QTest::addColumn<Format>("format");
        QTest::newRow("GIF, encoded in memory") << Format::GIF;
        QTest::newRow("PNG, written as it is encoded") << Format::PNG;
    }

    void failed_encode_leaves_no_partial_file() {
        QFETCH(Format, format);
        // A folder standing where the output file goes.
        const QString p = put("a.png", fixtures::png(fixtures::gradient(4, 4, 3)));
        const QString folder = dir + "/out";
        const QString name = "a" + image_io::extension_of(format);
        QVERIFY(QDir().mkpath(folder + "/" + name));
        const QString error = failure(p, format, folder + "/" + name);
        QVERIFY2(error.contains(name), qPrintable(error));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
    }

    void full_disk_names_the_output_and_its_cause_data() {
        QTest::addColumn<Format>("format");
        QTest::newRow("PNG, written as it is encoded") << Format::PNG;
        QTest::newRow("TIFF, encoded in memory") << Format::TIFF;
    }

    // On a full disk the failure names the output file and the system's cause,
    // and nothing is left in the output folder.
    void full_disk_names_the_output_and_its_cause() {
        QFETCH(Format, format);
        const QString folder = dir + "/small";
        testenv::SmallFileSystem small(folder, 512 * 1024);
        if (!small.mounted()) QSKIP("no small file system can be mounted here");
        // Noise keeps the output far larger than the room left.
        const QString p = folder + "/n.jpg";
        testenv::write_file(p, fixtures::jpeg(noisy_picture(), 90));
        const QString out_folder = folder + "/out";
        QVERIFY(QDir().mkpath(out_folder));
        QVERIFY(small.fill_leaving(16 * 1024));
        const QString dst = out_folder + "/n" + image_io::extension_of(format);
        const QString error = failure(p, format, dst);
        QVERIFY2(error.contains(dst) && error.contains("No space left on device"), qPrintable(error));
        QCOMPARE(QDir(out_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // One write of the streamed PNG fails in the middle (the disk full for a
    // moment, later writes getting through again): the PNG would miss bytes
    // from its middle, so it is never put in place and the failure is the
    // system's cause.
    void a_write_failed_in_the_middle_is_never_committed() {
        const QString p = put("n.jpg", fixtures::jpeg(noisy_picture(), 90));
        const QString dst = dir + "/n.png";
        // Past the first few: the saver goes on after a failed write there.
        platform::testing::fail_write(12, ENOSPC);
        const std::optional<platform::Error> error = failure_of(p, Format::PNG, dst);
        platform::testing::fail_write(0, 0);
        QVERIFY(error);
        QCOMPARE(error->cause(), QStringLiteral("No space left on device"));
        QVERIFY2(error->text().contains(dst), qPrintable(error->text()));
        QVERIFY(!QFileInfo::exists(dst));
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"n.jpg"});
        // Once more, with room: written whole.
        QCOMPARE(failure(p, Format::PNG, dst), QString());
        QCOMPARE(fixtures::load(dst).width(), 300);
    }

    void png_is_the_file_encode_png_makes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("RGB JPEG") << "a.jpg" << fixtures::jpeg(fixtures::gradient(300, 200, 3));
        QTest::newRow("grey JPEG") << "g.jpg" << fixtures::jpeg(fixtures::gradient(120, 80, 1));
        QTest::newRow("RGBA PNG") << "t.png" << fixtures::png(fixtures::gradient(64, 48, 4));
        QTest::newRow("palette PNG") << "p.png" << fixtures::png(fixtures::gradient(16, 16, 4), true);
    }

    // Streamed into its file, the PNG is byte for byte what the in-memory encoder makes.
    void png_is_the_file_encode_png_makes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString p = put(name, bytes);
        const QByteArray expected = image_io::encode_png(image_io::open_upright(p));
        QVERIFY(read_all(convert(p, Format::PNG)) == expected);
    }

    // ImageMagick writes a PNG's eXIf after the image data: the date and
    // camera still go into the JPEG.
    void png_exif_after_the_image_data_is_carried() {
        const QByteArray exif = fixtures::exif_block({fixtures::ascii(0x010F, "Morelcam")}, {});
        const QByteArray png = fixtures::png(fixtures::gradient(20, 10, 3));
        const qsizetype iend = png.size() - 12;
        QByteArray data = exif.startsWith("Exif") ? exif.mid(6) : exif;
        QByteArray chunk;
        for (int k = 3; k >= 0; --k) chunk.append(char(quint32(data.size()) >> (8 * k)));
        const QByteArray body = "eXIf" + data;
        chunk.append(body);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        for (int k = 3; k >= 0; --k) chunk.append(char(crc >> (8 * k)));
        const QString p = put("late.png", png.left(iend) + chunk + png.mid(iend));
        QVERIFY(read_all(convert(p, Format::JPEG)).contains("Morelcam"));
    }

    void jpeg_is_the_optimised_coding_data() {
        QTest::addColumn<bool>("exif");
        QTest::newRow("EXIF kept") << true;
        QTest::newRow("no EXIF") << false;
    }

    // Byte for byte the file libjpeg's optimised coding writes for the decoded
    // source, with its EXIF block when it has one: the block's own bytes (made
    // upright for the pixels), not one the encoder rebuilt.
    void jpeg_is_the_optimised_coding() {
        QFETCH(bool, exif);
        QByteArray bytes = fixtures::jpeg(fixtures::gradient(70, 50, 3));
        if (exif) bytes = fixtures::with_exif(bytes, fixtures::exif_block({fixtures::ascii(0x010F, "Morelcam")}, {}));
        const QString p = put("a.jpg", bytes);
        const QByteArray got = read_all(convert(p, Format::JPEG));
        const VImage source = image_io::open_upright(p).pixels;
        QCOMPARE(!image_io::exif_of(source).isEmpty(), exif);
        VImage plain = source.copy();
        if (exif) plain.remove(VIPS_META_EXIF_NAME);
        QByteArray expected = fixtures::blob_bytes(plain.jpegsave_buffer(
            VImage::option()->set("Q", image_io::kConvertQuality)->set("optimize_coding", true)->set("strip", !exif)->set(
                "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)));
        if (exif)
            expected = *jpeg_transform::with_exif(
                expected, image_io::exif_for_upright(image_io::exif_of(source), source.width(), source.height()));
        QCOMPARE(got.contains("Morelcam"), exif);
        QCOMPARE(got.toHex(), expected.toHex());
    }

    // What a WebP conversion reckons each image holds: more for what the
    // encoder or the decoder keeps more of, never 0 for a picture it writes.
    void webp_held_grows_with_what_is_kept_data() {
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("less");
        QTest::newRow("more detail, a larger file") << "noise.jpg" << "flat.jpg";
        QTest::newRow("progressive keeps its coefficients") << "progressive.jpg" << "baseline.jpg";
        QTest::newRow("turned is decoded whole") << "turned.jpg" << "upright.jpg";
        QTest::newRow("other formats are decoded whole") << "gradient.png" << "baseline.jpg";
        QTest::newRow("twice the pixels") << "wide.jpg" << "baseline.jpg";
    }

    void webp_held_grows_with_what_is_kept() {
        QFETCH(QString, more);
        QFETCH(QString, less);
        const VImage picture = fixtures::gradient(96, 64, 3);
        const VImage noise = VImage::gaussnoise(96, 64, VImage::option()->set("sigma", 60.0))
                                 .bandjoin({VImage::gaussnoise(96, 64), VImage::gaussnoise(96, 64)})
                                 .cast(VIPS_FORMAT_UCHAR)
                                 .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        put("noise.jpg", fixtures::jpeg(noise));
        put("flat.jpg", fixtures::jpeg(VImage::black(96, 64, VImage::option()->set("bands", 3))
                                           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))));
        put("baseline.jpg", fixtures::jpeg(picture));
        put("progressive.jpg", fixtures::blob_bytes(picture.jpegsave_buffer(
                                   VImage::option()->set("Q", 90)->set("strip", true)->set("interlace", true))));
        put("upright.jpg", fixtures::oriented_jpeg(96, 64, 1));
        put("turned.jpg", fixtures::oriented_jpeg(96, 64, 6));
        put("gradient.png", fixtures::png(picture));
        put("wide.jpg", fixtures::jpeg(fixtures::gradient(192, 64, 3)));
        const auto held = [&](const QString& name) {
            const QString p = dir + "/" + name;
            const auto facts = image_io::header_facts(p);
            return facts ? image_io::held_while_converted(Format::WebP, p, &*facts, true) : -1.0;
        };
        const double a = held(more), b = held(less);
        QVERIFY2(b > 0 && a > b, qPrintable(QString("%1 vs %2").arg(a).arg(b)));
    }

    // A file named as a JPEG whose header only Qt reads (a BMP): its size is
    // known, but libvips' header open fails, so it counts nothing and fails
    // on its own when it is converted.
    void webp_held_is_nothing_for_a_header_libvips_refuses() {
        QImage q(8, 6, QImage::Format_RGB888);
        q.fill(Qt::red);
        const QString p = dir + "/bmp_inside.jpg";
        QVERIFY(q.save(p, "BMP"));
        const auto facts = image_io::header_facts(p);
        QVERIFY(facts);
        QCOMPARE(facts->size, (image_io::Size{8, 6}));
        QCOMPARE(image_io::held_while_converted(Format::WebP, p, &*facts, true), 0.0);
        QCOMPARE(image_io::held_while_converted(Format::WebP, p, nullptr, true), 0.0);
    }

    // The lighter per-format rules hold only in a batch of JPEGs; GIF and
    // WebP keep their own rules whatever the batch holds.
    void held_follows_the_format_and_the_batch_data() {
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("all_jpeg");
        QTest::addColumn<double>("per_pixel");
        QTest::newRow("JPEG, all JPEGs") << Format::JPEG << true << 1.5;
        QTest::newRow("JPEG, mixed batch") << Format::JPEG << false << 12.0;
        QTest::newRow("PNG, all JPEGs") << Format::PNG << true << 0.5;
        QTest::newRow("PNG, mixed batch") << Format::PNG << false << 12.0;
        QTest::newRow("TIFF, all JPEGs") << Format::TIFF << true << 12.0;
        QTest::newRow("BMP, all JPEGs") << Format::BMP << true << 12.0;
        QTest::newRow("GIF, all JPEGs") << Format::GIF << true << 16.0;
        QTest::newRow("GIF, mixed batch") << Format::GIF << false << 16.0;
    }
    void held_follows_the_format_and_the_batch() {
        QFETCH(Format, format);
        QFETCH(bool, all_jpeg);
        QFETCH(double, per_pixel);
        const QString p = put("a.jpg", fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        const auto facts = image_io::header_facts(p);
        QVERIFY(facts && facts->streamed);
        QCOMPARE(image_io::held_while_converted(format, p, &*facts, all_jpeg), 40.0 * 30.0 * per_pixel);
    }
};

MOREL_TEST_MAIN(TestConvert)
#include "test_convert.moc"
