#include "app/imagemgr/commands/ops/ops_convert.h"
#include "image_fixtures.h"
#include "support/hostile_files.h"
#include "image/exif_block.h"
#include "image/image_encode.h"
#include "image/jpeg_transform.h"
#include "app/platform/safe_files.h"

#include <cerrno>

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

#include <tiffio.h>
#include <zlib.h>

using namespace imagemgr::ops;
using fixtures::VImage;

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

}  // namespace

class TestOpsConvert : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void init() { QVERIFY(reset("convert")); }

    // photo.bmp, photo.tif and photo.webp all map to photo.jpg: each gets a
    // file of its own, numbered in list order, and the count is of files
    // written. A path listed again writes its own output again.
    void same_named_sources_never_overwrite_each_other() {
        const QStringList sources{put("photo.bmp", image_io::encode_bmp(fixtures::gradient(10, 8, 3))),
                                  put("photo.tif", image_io::encode_tiff(fixtures::gradient(12, 8, 3), false)),
                                  put("photo.webp", image_io::encode_webp(fixtures::gradient(14, 8, 3), false))};
        const BatchOutcome r = convert_images(sources + QStringList{sources[0]}, "JPEG");
        QCOMPARE(r.ok, 4);
        QCOMPARE(r.fail, 0);
        const QString out = dir + "/converted_jpg/";
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
                 (QStringList{"photo (2).jpg", "photo (3).jpg", "photo.jpg"}));
        QCOMPARE(fixtures::load(out + "photo.jpg").width(), 10);
        QCOMPARE(fixtures::load(out + "photo (2).jpg").width(), 12);
        QCOMPARE(fixtures::load(out + "photo (3).jpg").width(), 14);
        // Each numbered output beside its source, once.
        const QList<std::pair<QString, QString>> renamed{{sources[1], out + "photo (2).jpg"},
                                                         {sources[2], out + "photo (3).jpg"}};
        QCOMPARE(r.renamed, renamed);
        // Run again: the same names, each written over by its own source.
        QCOMPARE(convert_images(sources, "JPEG").ok, 3);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 3);
        QCOMPARE(fixtures::load(out + "photo (3).jpg").width(), 14);
    }

    void refused_labels_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("lower case") << "jpeg";
        QTest::newRow("JPG") << "JPG";
        QTest::newRow("WEBP") << "WEBP";
    }

    void refused_labels() {
        QFETCH(QString, label);
        const QString p = put("a.png", fixtures::png(fixtures::gradient(4, 4, 3)));
        try {
            convert_images({p}, label);
            QFAIL("no error");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromStdString(e.what()),
                     "Unknown format label: '" + label + "'. Choose from: ['JPEG', 'PNG', 'WebP', 'BMP', 'TIFF', 'GIF']");
        }
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.png"});
    }

    // Each target's mode rule and EXIF rule, from an RGBA PNG and from a turned
    // JPEG that carries an EXIF block.
    void targets_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<int>("rgba_bands");   // bands of the RGBA source's output
        QTest::addColumn<bool>("white");       // transparent corner comes out white
        QTest::addColumn<bool>("keeps_exif");  // the JPEG source's EXIF block survives
        QTest::newRow("JPEG") << "JPEG" << "converted_jpg/%1.jpg" << "jpegload" << 3 << true << true;
        QTest::newRow("PNG") << "PNG" << "converted_png/%1.png" << "pngload" << 4 << false << false;
        QTest::newRow("WebP") << "WebP" << "converted_webp/%1.webp" << "webpload" << 4 << false << true;
        QTest::newRow("BMP") << "BMP" << "converted_bmp/%1.bmp" << "" << 3 << true << false;
        QTest::newRow("TIFF") << "TIFF" << "converted_tiff/%1.tiff" << "tiffload" << 4 << false << true;
        QTest::newRow("GIF") << "GIF" << "converted_gif/%1.gif" << "gifload" << 3 << true << false;
    }

    void targets() {
        QFETCH(QString, label);
        QFETCH(QString, file);
        QFETCH(QString, loader);
        QFETCH(int, rgba_bands);
        QFETCH(bool, white);
        QFETCH(bool, keeps_exif);
        const QString rgba = put("alpha.png", fixtures::png(fixtures::gradient(20, 12, 4)));
        const QString photo = put("IMG_1.JPG", fixtures::with_exif(fixtures::jpeg(fixtures::gradient(40, 30, 3)),
            fixtures::exif_block({fixtures::short_tag(0x0112, 6), fixtures::ascii(0x0132, "2024:01:02 10:00:00")},
                                 {fixtures::ascii(0x9003, "2023:08:05 09:41:17")})));
        const BatchOutcome r = convert_images({rgba, photo}, label);
        QCOMPARE(r.ok, 2);
        QCOMPARE(r.output_folders, QStringList{QFileInfo(dir + "/" + file.arg("x")).path()});

        const QString rgba_out = dir + "/" + file.arg("alpha");
        const QString photo_out = dir + "/" + file.arg("IMG_1");
        if (label == "BMP") {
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
        if (label == "GIF") bands = a.extract_band(3).min() >= 255 ? 3 : 4;  // GIF decodes as RGBA
        QCOMPARE(bands, rgba_bands);
        if (white) QVERIFY(a.getpoint(0, 0)[0] >= 240 && a.getpoint(0, 0)[2] >= 240);
        QVERIFY(!fixtures::has_exif(a));

        const VImage p = fixtures::load(photo_out);
        QCOMPARE(QSize(p.width(), p.height()), QSize(30, 40));
        if (label == "TIFF") QCOMPARE(tiff_exif_date(rgba_out), QString());
        if (label == "TIFF") QCOMPARE(tiff_exif_date(photo_out), QString("2023:08:05 09:41:17"));
        else QCOMPARE(fixtures::has_exif(p), keeps_exif);
        QCOMPARE(orientation_of(p), 1);
    }

    void bmp_source_read_through_qt() {
        QImage q(5, 3, QImage::Format_RGB888);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) q.setPixelColor(x, y, QColor(x * 50, y * 100, 7));
        const QString p = dir + "/pic.bmp";
        QVERIFY(q.save(p, "BMP"));
        QCOMPARE(convert_images({p}, "PNG").ok, 1);
        const QImage back(dir + "/converted_png/pic.png");
        QCOMPARE(back.convertToFormat(QImage::Format_RGB888), q);
    }

    void grey_jpeg_stays_grey() {
        const QString p = put("g.jpg", fixtures::jpeg(fixtures::gradient(16, 16, 1)));
        QCOMPARE(convert_images({p}, "JPEG").ok, 1);
        QCOMPARE(fixtures::load(dir + "/converted_jpg/g.jpg").bands(), 1);
    }

    void palette_png_keeps_its_palette() {
        const QString p = put("pal.png", fixtures::png(fixtures::gradient(16, 16, 4), true));
        QCOMPARE(convert_images({p}, "PNG").ok, 1);
        const VImage out = fixtures::load(dir + "/converted_png/pal.png");
        QVERIFY(vips_image_get_typeof(out.get_image(), "palette-bit-depth") != 0);
        QCOMPARE(out.bands(), 4);
    }

    void failures_and_listed_folders() {
        const QString sub = dir + "/sub";
        QVERIFY(QDir().mkpath(sub));
        const QString text = put("notes.jpg", "not an image");
        const QString other = put("other/b.png", fixtures::png(fixtures::gradient(4, 4, 3)));
        const QString hidden = put(".hidden", fixtures::png(fixtures::gradient(4, 4, 3)));
        const QString dangling = dir + "/dangling.png";
        QVERIFY(QFile::link(dir + "/nowhere.png", dangling));
        const QString loop = dir + "/loop.png";
        QVERIFY(QFile::link(loop, loop));
        const BatchOutcome r = convert_images({sub, dir + "/gone.png", text, other, hidden, dangling, loop}, "PNG");
        QCOMPARE(r.ok, 2);
        QCOMPARE(r.fail, 5);
        // The folder and the links are named with their causes (never
        // opened); the missing file fails without an entry.
        QCOMPARE(r.errors.size(), 4);
        QCOMPARE(r.errors[0].path(), sub);
        QCOMPARE(r.errors[0].text(), sub + ": is a folder");
        QCOMPARE(r.errors[1].path(), text);
        QCOMPARE(r.errors[2].path(), dangling);
        QCOMPARE(r.errors[2].text(), dangling + ": No such file or directory");
        QCOMPARE(r.errors[3].path(), loop);
        QCOMPARE(r.errors[3].text(), loop + ": Too many levels of symbolic links");
        QCOMPARE(r.output_folders, (QStringList{dir + "/converted_png", dir + "/other/converted_png"}));
        QVERIFY(QFileInfo(dir + "/converted_png/.hidden.png").isFile());
        QVERIFY(!QFileInfo::exists(sub + "/converted_png"));
    }

    void folder_created_but_not_listed_when_nothing_written() {
        const QString text = put("notes.jpg", "not an image");
        const BatchOutcome r = convert_images({text}, "WebP");
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.output_folders, QStringList{});
        QVERIFY(QFileInfo(dir + "/converted_webp").isDir());
        QCOMPARE(QDir(dir + "/converted_webp").entryList(QDir::Files | QDir::Hidden), QStringList{});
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
        const BatchOutcome r = convert_images({p}, "WebP");
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.errors.size(), 1);
        QCOMPARE(r.errors.first().text(),
                 p + QString(": too large for WebP (%1 x %2 pixels; WebP allows at most 16383 pixels a side)")
                         .arg(size.width())
                         .arg(size.height()));
        QVERIFY(!QFileInfo::exists(dir + "/converted_webp/pano.webp"));
    }

    void failed_encode_leaves_no_partial_file_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("GIF, encoded in memory") << "GIF";
        QTest::newRow("PNG, written as it is encoded") << "PNG";
    }

    void failed_encode_leaves_no_partial_file() {
        QFETCH(QString, label);
        // A folder standing where the output file goes.
        const QString p = put("a.png", fixtures::png(fixtures::gradient(4, 4, 3)));
        const QString folder = dir + "/" + _subfolder_name(label);
        const QString name = "a." + folder.section('_', -1);
        QVERIFY(QDir().mkpath(folder + "/" + name));
        const BatchOutcome r = convert_images({p}, label);
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.first().text().contains(name), qPrintable(r.errors.first().text()));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
    }

    void full_disk_names_the_output_and_its_cause_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("PNG, written as it is encoded") << "PNG";
        QTest::newRow("TIFF, encoded in memory") << "TIFF";
    }

    // On a full disk the failure names the output file and the system's cause,
    // and nothing is left in the output folder.
    void full_disk_names_the_output_and_its_cause() {
        QFETCH(QString, label);
        const QString folder = dir + "/small";
        testenv::SmallFileSystem small(folder, 512 * 1024);
        if (!small.mounted()) QSKIP("no small file system can be mounted here");
        // Noise keeps the output far larger than the room left.
        const VImage noisy = (fixtures::gradient(300, 200, 3) +
                              VImage::gaussnoise(300, 200, VImage::option()->set("sigma", 60.0)))
                                 .cast(VIPS_FORMAT_UCHAR)
                                 .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        const QString p = folder + "/n.jpg";
        testenv::write_file(p, fixtures::jpeg(noisy, 90));
        QVERIFY(small.fill_leaving(16 * 1024));
        const BatchOutcome r = convert_images({p}, label);
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.errors.size(), 1);
        const QString out_folder = folder + "/" + _subfolder_name(label);
        const QString error = r.errors.first().text();
        QVERIFY2(error.contains(out_folder + "/n.") && error.contains("No space left on device"), qPrintable(error));
        QCOMPARE(QDir(out_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // One write of the streamed PNG fails in the middle (the disk full for a
    // moment, later writes getting through again): the PNG would miss bytes
    // from its middle, so it is never put in place and the item fails with
    // the system's cause.
    void a_write_failed_in_the_middle_is_never_committed() {
        const VImage noisy = (fixtures::gradient(300, 200, 3) +
                              VImage::gaussnoise(300, 200, VImage::option()->set("sigma", 60.0)))
                                 .cast(VIPS_FORMAT_UCHAR)
                                 .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        const QString p = put("n.jpg", fixtures::jpeg(noisy, 90));
        // Past the first few: the saver goes on after a failed write there.
        platform::testing::fail_write(12, ENOSPC);
        const BatchOutcome r = convert_images({p}, "PNG");
        platform::testing::fail_write(0, 0);
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.errors.size(), 1);
        QCOMPARE(r.errors.first().cause(), QStringLiteral("No space left on device"));
        QVERIFY2(r.errors.first().text().contains(dir + "/converted_png/n.png"), qPrintable(r.errors.first().text()));
        QCOMPARE(QDir(dir + "/converted_png").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
        // The next run, with room, writes it whole.
        QCOMPARE(convert_images({p}, "PNG").ok, 1);
        QCOMPARE(fixtures::load(dir + "/converted_png/n.png").width(), 300);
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
        QCOMPARE(convert_images({p}, "PNG").ok, 1);
        const QByteArray expected = image_io::encode_png(image_io::open_upright(p));
        QFile out(dir + "/converted_png/" + QFileInfo(name).completeBaseName() + ".png");
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll() == expected);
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
        QCOMPARE(convert_images({p}, "JPEG").ok, 1);
        QFile out(dir + "/converted_jpg/late.jpg");
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll().contains("Morelcam"));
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
        QCOMPARE(convert_images({p}, "JPEG").ok, 1);
        const VImage source = image_io::open_upright(p).pixels;
        QCOMPARE(!image_io::exif_of(source).isEmpty(), exif);
        VImage plain = source.copy();
        if (exif) plain.remove(VIPS_META_EXIF_NAME);
        QByteArray expected = fixtures::blob_bytes(plain.jpegsave_buffer(
            VImage::option()->set("Q", JPEG_QUALITY)->set("optimize_coding", true)->set("strip", !exif)->set(
                "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)));
        if (exif)
            expected = *jpeg_transform::with_exif(
                expected, image_io::exif_for_upright(image_io::exif_of(source), source.width(), source.height()));
        QFile out(dir + "/converted_jpg/a.jpg");
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray got = out.readAll();
        QCOMPARE(got.contains("Morelcam"), exif);
        QCOMPARE(got.toHex(), expected.toHex());
    }

    // What a WebP batch reckons each image holds: more for what the encoder
    // or the decoder keeps more of, never 0 for a picture it writes.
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
        const std::vector<double> held = _webp_held({dir + "/" + more, dir + "/" + less});
        QVERIFY2(held[1] > 0 && held[0] > held[1], qPrintable(QString("%1 vs %2").arg(held[0]).arg(held[1])));
    }

    void webp_held_is_nothing_for_what_fails_unopened() {
        put("text.jpg", "not a picture");
        QVERIFY(QDir(dir).mkpath("folder.jpg"));
        QCOMPARE(_webp_held({dir + "/text.jpg", dir + "/folder.jpg", dir + "/missing.jpg"}),
                 (std::vector<double>{0, 0, 0}));
    }

    void damaged_inputs_fail_with_nothing_written_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        for (const char* kind : {"truncated", "lying header"})
            for (const char* label : {"JPEG", "PNG", "WebP", "GIF"})
                QTest::addRow("%s to %s", kind, label) << QString::fromLatin1(kind) << QString::fromLatin1(label);
    }

    // Many damaged files among good ones in one batch, so they decode at
    // once on the workers: every damaged one fails and leaves nothing.
    void damaged_inputs_fail_with_nothing_written() {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        const QByteArray bad = fixtures::damaged_jpeg(kind);
        QVERIFY(!bad.isEmpty());
        const QByteArray good = fixtures::jpeg(fixtures::gradient(64, 48, 3));
        const QString folder = dir + "/" + _subfolder_name(label);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(reset("convert"));
            QStringList paths;
            for (int i = 0; i < 24; ++i) paths << put(QStringLiteral("bad%1.jpg").arg(i), bad);
            for (int i = 0; i < 4; ++i) paths << put(QStringLiteral("good%1.jpg").arg(i), good);
            const BatchOutcome r = convert_images(paths, label);
            QCOMPARE(r.ok, 4);
            QCOMPARE(r.fail, 24);
            QCOMPARE(r.errors.size(), 24);
            QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            written.sort();
            QCOMPARE(written.size(), 4);
            for (const QString& name : written) QVERIFY2(name.startsWith("good"), qPrintable(name));
        }
    }
};

MOREL_TEST_MAIN(TestOpsConvert)
#include "test_ops_convert.moc"
