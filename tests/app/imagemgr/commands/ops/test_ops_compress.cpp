/*
 * Exercises the batch compress command from its settings down to the bytes on disk, and calls
 * three of its steps directly: the folder name, the size cap and the metadata strip. The batch
 * slots write sources into the scratch folder with put(), run compress_images(), then hold the
 * counts, errors and folders of the returned BatchOutcome against the files written. Slots with a
 * _data partner run once per row, and init() resets the folder before each of those runs, so no
 * row sees another's output.
 */
#include "app/imagemgr/commands/ops/compress_steps.h"
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "image_fixtures.h"
#include "support/carried_pictures.h"
#include "support/exif_fixtures.h"
#include "support/hostile_files.h"
#include "image/jpeg_transform.h"

#include <QDir>
#include <QFileInfo>

using namespace imagemgr::ops;
using fixtures::VImage;

class TestOpsCompress : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    // A failed QVERIFY here makes Qt skip the slot itself, so a test does not go on in a folder
    // that could not be reset.
    void init() { QVERIFY(reset("compress")); }

    // The rule behind the rows: blanks around the name are cut first, then a name that is empty,
    // "." or "..", or that holds a slash, a backslash or a NUL gives way to "compressed". Output
    // therefore stays in a direct subfolder of the source's folder.
    void folder_name_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("used");
        QTest::newRow("default") << "compressed" << "compressed";
        QTest::newRow("blanks around") << "  web " << "web";
        QTest::newRow("empty") << "" << "compressed";
        QTest::newRow("blanks only") << "   " << "compressed";
        QTest::newRow("dot") << "." << "compressed";
        // The blanks matter here: the name only becomes ".." once trimmed, so a check made before
        // trimming would let it through to the parent folder.
        QTest::newRow("dot dot") << " .. " << "compressed";
        QTest::newRow("separator") << "a/b" << "compressed";
        QTest::newRow("backslash") << "a\\b" << "compressed";
        QTest::newRow("absolute") << "/tmp/out" << "compressed";
        // Joined from pieces because a plain "a\0b" literal would end at the NUL and reach the
        // function as "a".
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << "compressed";
        QTest::newRow("leading dot is a plain name") << ".small" << ".small";
    }

    void folder_name() {
        QFETCH(QString, given);
        QFETCH(QString, used);
        QCOMPARE(compress_folder_name(given), used);
    }

    void cap_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::newRow("no cap") << 0 << QSize(40, 30) << QSize(40, 30);
        QTest::newRow("negative") << -3 << QSize(40, 30) << QSize(40, 30);
        // The scale is 500 / 1000 = 0.5 and 625 * 0.5 = 312.5, which goes to the even 312;
        // rounding halves up would give 313.
        QTest::newRow("half to even") << 500 << QSize(1000, 625) << QSize(500, 312);
        QTest::newRow("never enlarges") << 2048 << QSize(1200, 800) << QSize(1200, 800);
        // The height works out as 2 * 100 / 5000 = 0.04, which rounds to 0 and is raised to 1,
        // since an image cannot have an empty side.
        QTest::newRow("one pixel minimum") << 100 << QSize(5000, 2) << QSize(100, 1);
    }

    void cap() {
        QFETCH(int, limit);
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        // The second member is the palette flag that strip_modes() varies; the cap is tested on
        // non-palette pictures only.
        const image_io::Image im{fixtures::gradient(in.width(), in.height(), 3), false};
        const image_io::Image got = _maybe_resize(im, limit);
        QCOMPARE(QSize(got.pixels.width(), got.pixels.height()), out);
    }

    // Band count and palette flag together choose the path. Four bands are kept exactly when they
    // are true RGBA, but become three when they came from a palette, so the flag cannot be dropped
    // from the image passed in.
    void strip_modes_data() {
        QTest::addColumn<int>("bands");
        QTest::addColumn<bool>("palette");
        QTest::addColumn<int>("out_bands");
        QTest::addColumn<bool>("exact");  // pixels unchanged
        QTest::newRow("RGBA kept exactly") << 4 << false << 4 << true;
        QTest::newRow("RGB through JPEG") << 3 << false << 3 << false;
        QTest::newRow("L stays L") << 1 << false << 1 << false;
        QTest::newRow("LA becomes RGB") << 2 << false << 3 << false;
        QTest::newRow("P with alpha becomes RGB") << 4 << true << 3 << false;
    }

    void strip_modes() {
        QFETCH(int, bands);
        QFETCH(bool, palette);
        QFETCH(int, out_bands);
        QFETCH(bool, exact);
        VImage src = fixtures::gradient(24, 16, bands);
        const QByteArray exif = fixtures::exif_block({fixtures::ascii(0x0132, "2024:01:02 10:00:00")}, {});
        // libvips images are shared by reference, so metadata is set on a copy of the header and
        // the generated picture stays as it was.
        src = src.copy();
        // With no free function libvips keeps the bare pointer and does not own the bytes, so exif
        // has to outlive src and whatever still refers to its block.
        src.set(VIPS_META_EXIF_NAME, nullptr, const_cast<char*>(exif.constData()), size_t(exif.size()));
        const image_io::Image got = _strip_exif({src, palette});
        QCOMPARE(got.pixels.bands(), out_bands);
        QVERIFY(!fixtures::has_exif(got.pixels));
        // Only the RGBA row can ask for equal pixels; the others lose exactness on the way through
        // JPEG or change their band count.
        if (exact) QCOMPARE(image_io::pixels(got.pixels), image_io::pixels(src.copy()));
    }

    // Nine paths go in. The three that succeed are jpg, logo and jpeg; the six that fail are the
    // folder, the missing file, the GIF name, the cut JPEG and the two links. One batch mixes them
    // to show that a failure does not stop the paths after it.
    void outputs_and_counts() {
        const QString sub = dir + "/two";
        QVERIFY(QDir().mkpath(sub));
        const QString jpg = put("IMG_1.JPG", fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        const QString logo = put("Logo.PNG", fixtures::png(fixtures::gradient(20, 20, 4)));
        const QString jpeg = put("two/x.jpeg", fixtures::jpeg(fixtures::gradient(10, 10, 1)));
        // PNG bytes under a .gif name: the content itself is decodable, so the refusal comes from
        // the name.
        const QString gif = put("anim.gif", fixtures::png(fixtures::gradient(4, 4, 3)));
        const QString bad = put("bad.jpg", fixtures::jpeg(fixtures::gradient(40, 30, 3)).left(200));
        CompressSettings s;
        s.convert_png_to_jpeg = true;
        s.subfolder_name = " web ";
        const QString dangling = dir + "/dangling.jpg";
        QVERIFY(QFile::link(dir + "/nowhere.jpg", dangling));
        const QString loop = dir + "/loop.jpg";
        // The link points at itself, so following it never reaches a file and the system gives up
        // with its own error.
        QVERIFY(QFile::link(loop, loop));
        const BatchOutcome r = compress_images({jpg, sub, dir + "/gone.jpg", gif, logo, bad, jpeg, dangling, loop}, s);
        QCOMPARE(r.ok, 3);
        QCOMPARE(r.fail, 6);
        // Folders are expected in path order, not in order of use: IMG_1.JPG is listed first and
        // goes to web, yet two/web comes before it. Each folder appears once although web received
        // two files.
        QCOMPARE(r.output_folders, (QStringList{dir + "/two/web", dir + "/web"}));
        // The folder and the links are named with their causes (never
        // opened); the missing file and the unsupported one fail without an entry.
        QCOMPARE(r.errors.size(), 4);
        QCOMPARE(r.errors[0].path(), sub);
        QCOMPARE(r.errors[0].text(), sub + ": is a folder");
        QCOMPARE(r.errors[1].path(), bad);
        QVERIFY2(r.errors[1].text().contains(bad), qPrintable(r.errors[1].text()));
        QCOMPARE(r.errors[2].path(), dangling);
        QCOMPARE(r.errors[2].text(), dangling + ": No such file or directory");
        QCOMPARE(r.errors[3].path(), loop);
        QCOMPARE(r.errors[3].text(), loop + ": Too many levels of symbolic links");
        QVERIFY(QFileInfo(dir + "/web/IMG_1.JPG").isFile());
        QVERIFY(!QFileInfo::exists(dir + "/web/bad.jpg"));
        QVERIFY(!QFileInfo::exists(dir + "/two/web/web"));
        const VImage logo_out = fixtures::load(dir + "/web/Logo.jpg");
        // The loader is chosen from the file's content, so this proves a real JPEG and not a PNG
        // with a new extension.
        QCOMPARE(fixtures::loader(logo_out), QString("jpegload"));
        QCOMPARE(logo_out.bands(), 3);
        QVERIFY(logo_out.extract_band(0).getpoint(19, 0)[0] > 240);  // transparent top row turned white
        const VImage grey_out = fixtures::load(dir + "/two/web/x.jpeg");
        QCOMPARE(grey_out.bands(), 3);  // greyscale JPEG comes out RGB
        // The full listing, hidden files included, also shows that no temporary was left. A JPEG
        // keeps the spelling of its extension, while a converted PNG gets a lower-case ".jpg".
        QCOMPARE(QDir(dir + "/web").entryList(QDir::Files | QDir::Hidden), (QStringList{"IMG_1.JPG", "Logo.jpg"}));
    }

    // A header that claims more rows than the file holds fails while the
    // encoder pulls the pixels; the error names the decoder's cause, not the
    // encoder's "unable to write".
    void damaged_source_named_by_its_decode_cause() {
        const QString lying = put("lying.png", testenv::short_png(64, 5000, 10));
        const BatchOutcome r = compress_images({lying}, CompressSettings{});
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.errors.size(), 1);
        const QString error = r.errors[0].text();
        QVERIFY2(error.startsWith(lying + ": "), qPrintable(error));
        QVERIFY2(!error.contains("write"), qPrintable(error));
        QVERIFY2(error.contains("png", Qt::CaseInsensitive), qPrintable(error));
    }

    // a.png made a.jpg beside the copy of a.jpg: the second in list order
    // gets a numbered name, so neither output replaces the other; a path
    // listed again writes its own output again.
    void png_and_jpg_of_one_name_both_kept() {
        // The widths 20 and 30 serve as marks that tell later which source an output came from.
        const QString png = put("a.png", fixtures::png(fixtures::gradient(20, 10, 3)));
        const QString jpg = put("a.jpg", fixtures::jpeg(fixtures::gradient(30, 10, 3)));
        CompressSettings s;
        s.convert_png_to_jpeg = true;
        // The paths map to a.jpg, "a (2).jpg" and a.jpg again, so three successes leave two files.
        BatchOutcome r = compress_images({png, jpg, png}, s);
        QCOMPARE(r.ok, 3);
        QCOMPARE(QDir(dir + "/compressed").entryList(QDir::Files), (QStringList{"a (2).jpg", "a.jpg"}));
        QCOMPARE(fixtures::load(dir + "/compressed/a.jpg").width(), 20);
        QCOMPARE(fixtures::load(dir + "/compressed/a (2).jpg").width(), 30);
        // Names are handed out afresh for each batch. With the order turned round, a.jpg now takes
        // the 30-pixel picture and the PNG gets the number; files left by the previous run are
        // replaced and do not push the numbering on to 3.
        r = compress_images({jpg, png}, s);
        QCOMPARE(r.ok, 2);
        QCOMPARE(fixtures::load(dir + "/compressed/a.jpg").width(), 30);
        QCOMPARE(fixtures::load(dir + "/compressed/a (2).jpg").width(), 20);
    }

    void output_never_replaces_a_source() {
        // A link named like the output folder that leads back to the sources.
        const QByteArray bytes = fixtures::jpeg(fixtures::gradient(40, 30, 3));
        const QString p = put("a.jpg", bytes);
        // Through this link compressed/a.jpg is the source a.jpg itself, so a plain comparison of
        // path strings would not notice that writing the output destroys the original.
        QVERIFY(QFile::link(dir, dir + "/compressed"));
        const BatchOutcome r = compress_images({p}, CompressSettings{});
        QCOMPARE(r.ok, 0);
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.errors.size(), 1);
        // Compared byte for byte, because a source replaced by its own compressed copy would still
        // open as a valid picture.
        QCOMPARE(testenv::read_file(p), bytes);
    }

    void file_in_place_of_output_folder() {
        const QString p = put("a.jpg", fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        // A plain file already holds the folder's name, so the folder cannot be made. The picture
        // fails, no output folder is reported, and the error has to name the path that is in the
        // way.
        testenv::write_file(dir + "/compressed", "x");
        const BatchOutcome r = compress_images({p}, CompressSettings{});
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.output_folders, QStringList{});
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors[0].text().contains(dir + "/compressed"), qPrintable(r.errors[0].text()));
    }

    void upright_metadata_kept_or_stripped_data() {
        QTest::addColumn<bool>("strip");
        QTest::newRow("Strip metadata unticked") << false;
        QTest::newRow("Strip metadata ticked") << true;
    }

    // Unticked, the copy carries the photo's EXIF block byte for byte but for
    // orientation 1, its new size and no thumbnail, and its profile and XMP;
    // ticked, none of them. Upright either way.
    void upright_metadata_kept_or_stripped() {
        QFETCH(bool, strip);
        testenv::ExifOptions o;
        o.width = 40;
        o.height = 30;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        VImage pixels = testenv::photo_like(40, 30, 6.0).copy();
        const QByteArray icc = testenv::srgb_profile();
        // The copying form is used, so libvips holds its own bytes and does not depend on icc
        // staying alive.
        vips_image_set_blob_copy(pixels.get_image(), VIPS_META_ICC_NAME, icc.constData(), size_t(icc.size()));
        vips_image_set_blob_copy(pixels.get_image(), VIPS_META_XMP_NAME, testenv::kXmpPacket.constData(),
                                 size_t(testenv::kXmpPacket.size()));
        void* data = nullptr;
        size_t len = 0;
        pixels.write_to_buffer(".jpg", &data, &len, VImage::option()->set("strip", false)->set("Q", 90));
        const QByteArray with_blocks(static_cast<const char*>(data), qsizetype(len));
        // write_to_buffer() hands over memory that the caller must free with g_free(); the
        // QByteArray above has already made its own copy.
        g_free(data);
        // The encoder's own EXIF segment (if any) gives way to the camera's.
        const QByteArray src = *jpeg_transform::with_exif(with_blocks, b.bytes);
        const QString p = put("o.jpg", src);
        CompressSettings s;
        s.limit_longest_side = 20;
        s.strip_metadata = strip;
        QCOMPARE(compress_images({p}, s).ok, 1);
        const QByteArray out_bytes = testenv::read_file(dir + "/compressed/o.jpg");
        const VImage out = fixtures::load(dir + "/compressed/o.jpg");
        // The stored picture is 40x30 and its orientation asks for a quarter turn, so upright it
        // is 30x40. The cap of 20 halves that to 15x20; without the turn the result would be
        // 20x15.
        QCOMPARE(QSize(out.width(), out.height()), QSize(15, 20));
        if (strip) {
            QVERIFY(!fixtures::has_exif(out));
            QVERIFY(testenv::blob_of(out, VIPS_META_ICC_NAME).isEmpty());
            QVERIFY(testenv::blob_of(out, VIPS_META_XMP_NAME).isEmpty());
            return;
        }
        const QByteArray kept = testenv::jpeg_exif_payload(out_bytes);
        // The expected block is built from the camera's own block with the new size 15x20, so a
        // lost or reordered tag shows up as a byte difference.
        const QByteArray expected = testenv::expected_after_save(b, 15, 20);
        QVERIFY2(kept == expected, qPrintable(testenv::first_difference(kept, expected)));
        QCOMPARE(testenv::blob_of(out, VIPS_META_ICC_NAME), icc);
        QCOMPARE(testenv::blob_of(out, VIPS_META_XMP_NAME), testenv::kXmpPacket);
    }

    // A picture over the pixel limit is refused from its header, before any
    // pixel is decoded; the others go on.
    void oversized_image_refused_from_its_header() {
        // 40000 x 40000 is 1600 megapixels, against a limit of 250.
        const QString big = put("big.png", testenv::black_png(40000, 40000));
        const QString small = put("small.jpg", fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        const BatchOutcome r = compress_images({big, small}, CompressSettings{});
        QCOMPARE(r.ok, 1);
        QCOMPARE(r.fail, 1);
        QCOMPARE(r.errors.size(), 1);
        QCOMPARE(r.errors[0].text(), big + ": image too large (40000 x 40000 pixels; at most 250 megapixels)");
        QVERIFY(!QFileInfo::exists(dir + "/compressed/big.png"));
        QVERIFY(QFileInfo(dir + "/compressed/small.jpg").isFile());
        const qint64 peak = testenv::peak_rss_bytes();
        // Even at one byte a pixel the decoded picture would take 1.6 GB, so a peak under 500 MB
        // shows it was not unpacked into memory. The shift by 20 turns bytes into megabytes for
        // the message.
        QVERIFY2(peak < 500LL * 1024 * 1024, qPrintable(QString::number(peak >> 20) + " MB"));
    }

    void empty_list() {
        // Nothing to do is not a failure: both counts stay at zero, and no folder or error is
        // reported.
        const BatchOutcome r = compress_images({}, CompressSettings{});
        QCOMPARE(r.ok + r.fail, 0);
        QVERIFY(r.output_folders.isEmpty() && r.errors.isEmpty());
    }

    void damaged_inputs_fail_with_nothing_written_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("lying header") << "lying header";
    }

    // Many damaged files among good ones in one batch, so they decode at
    // once on the workers: every damaged one fails and leaves nothing.
    void damaged_inputs_fail_with_nothing_written() {
        QFETCH(QString, kind);
        const QByteArray bad = fixtures::damaged_jpeg(kind);
        // An empty file would fail to decode as well, so without this check a fixture that
        // produced nothing would let the row pass untested.
        QVERIFY(!bad.isEmpty());
        const QByteArray good = fixtures::jpeg(fixtures::gradient(64, 48, 3));
        // How the workers interleave differs from run to run, so the batch is repeated to give a
        // fault that depends on timing more chances to appear.
        for (int round = 0; round < 3; ++round) {
            // init() runs once per row, not per round; without this reset the outputs of the
            // previous round would satisfy the listing below.
            QVERIFY(reset("compress"));
            QStringList paths;
            for (int i = 0; i < 24; ++i) paths << put(QStringLiteral("bad%1.jpg").arg(i), bad);
            for (int i = 0; i < 8; ++i) paths << put(QStringLiteral("good%1.jpg").arg(i), good);
            const BatchOutcome r = compress_images(paths, CompressSettings{});
            QCOMPARE(r.ok, 8);
            QCOMPARE(r.fail, 24);
            QCOMPARE(r.errors.size(), 24);
            // Errors are gathered from files decoded at the same time, so each text must mention
            // the path of its own entry and not that of a neighbour.
            for (const auto& e : r.errors) QVERIFY2(e.text().contains(e.path()), qPrintable(e.text()));
            QStringList written = QDir(dir + "/compressed").entryList(QDir::Files | QDir::Hidden);
            // A plain string sort makes the order independent of the folder listing; single digits
            // keep good0 to good7 in sequence.
            written.sort();
            QCOMPARE(written, (QStringList{"good0.jpg", "good1.jpg", "good2.jpg", "good3.jpg", "good4.jpg",
                                           "good5.jpg", "good6.jpg", "good7.jpg"}));
        }
    }

    void jpeg_output_is_the_optimised_coding_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("quality");
        // 4:2:0 codes blocks of 16x16 pixels, and 67x45 fills neither side evenly, so the padding
        // at the edges is compared too. The 1x1 row is padding almost entirely.
        QTest::newRow("JPEG 67x45 Q85") << "a.jpg" << 67 << 45 << 85;
        QTest::newRow("JPEG 1x1 Q100") << "a.jpg" << 1 << 1 << 100;
        QTest::newRow("JPEG 130x96 Q1") << "a.jpg" << 130 << 96 << 1;
        QTest::newRow("PNG turned JPEG 33x17 Q50") << "a.png" << 33 << 17 << 50;
    }

    // Byte for byte the file libjpeg's optimised coding writes for the decoded source.
    void jpeg_output_is_the_optimised_coding() {
        QFETCH(QString, name);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, quality);
        const VImage img = fixtures::gradient(w, h, 3);
        const bool png = name.endsWith(".png");
        const QString p = put(name, png ? fixtures::png(img) : fixtures::jpeg(img));
        CompressSettings s;
        s.quality = quality;
        s.convert_png_to_jpeg = png;
        // JPEG and PNG sources take their quality from different settings; giving both the same
        // value lets one slot serve all the rows.
        s.png_to_jpeg_quality = quality;
        QCOMPARE(compress_images({p}, s).ok, 1);
        // The reference starts from the file on disk, not from img, because a JPEG source has
        // already lost detail that the command never saw.
        const VImage source = image_io::without_metadata(fixtures::load(p));
        // Subsampling is forced on because libvips by default turns it off at high quality, which
        // would make the Q100 row differ.
        const QByteArray expected = fixtures::blob_bytes(source.jpegsave_buffer(
            VImage::option()->set("Q", quality)->set("optimize_coding", true)->set("strip", true)->set(
                "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)));
        QFile out(dir + "/compressed/a.jpg");
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll().toHex(), expected.toHex());
    }

    void jpeg_output_subsampling_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("png_to_jpeg");
        QTest::newRow("JPEG") << "a.jpg" << false;
        QTest::newRow("PNG turned JPEG") << "a.png" << true;
    }

    // The saved file's chroma subsampling, read back: 4:2:0 at every quality.
    void jpeg_output_subsampling() {
        QFETCH(QString, name);
        QFETCH(bool, png_to_jpeg);
        const VImage img = fixtures::gradient(64, 48, 3);
        const QString p = put(name, png_to_jpeg ? fixtures::png(img) : fixtures::jpeg(img));
        CompressSettings s;
        // At 95 the libvips default would store full chroma, so this quality tells forced
        // subsampling from the default; a low one would read 4:2:0 either way.
        s.quality = 95;
        s.convert_png_to_jpeg = png_to_jpeg;
        s.png_to_jpeg_quality = 95;
        QCOMPARE(compress_images({p}, s).ok, 1);
        const VImage out = fixtures::load(dir + "/compressed/a.jpg");
        // libvips fills this field from the JPEG header when it loads the file, so it describes
        // what was written and not what was asked for.
        QCOMPARE(QString::fromUtf8(out.get_string("jpeg-chroma-subsample")), QStringLiteral("4:2:0"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp;
// without it the class's meta-object code would be missing at link time.
MOREL_TEST_MAIN(TestOpsCompress)
#include "test_ops_compress.moc"
