// The batch conversion's planning: output folders and names, the refusal of
// an unknown label, failures counted and listed, damaged files among good
// ones. What each format writes is the image library's (tests/image/test_convert).
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "image_fixtures.h"
#include "image/image_encode.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

using namespace imagemgr::ops;
using fixtures::VImage;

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

    // A label outside the table is refused before anything is touched.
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
        QCOMPARE(_subfolder_name(label), QString());
    }

    // Each format's folder and file name beside the source, the label's
    // door and the format's giving the same; the folder is listed once.
    void output_names_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        QTest::newRow("JPEG") << "JPEG" << "converted_jpg/IMG_1.jpg";
        QTest::newRow("PNG") << "PNG" << "converted_png/IMG_1.png";
        QTest::newRow("WebP") << "WebP" << "converted_webp/IMG_1.webp";
        QTest::newRow("BMP") << "BMP" << "converted_bmp/IMG_1.bmp";
        QTest::newRow("TIFF") << "TIFF" << "converted_tiff/IMG_1.tiff";
        QTest::newRow("GIF") << "GIF" << "converted_gif/IMG_1.gif";
    }
    void output_names() {
        QFETCH(QString, label);
        QFETCH(QString, file);
        const QString photo = put("IMG_1.JPG", fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        const QString rgba = put("alpha.png", fixtures::png(fixtures::gradient(20, 12, 4)));
        const std::optional<image_io::Format> format = image_io::format_of_label(label);
        QVERIFY(format);
        QCOMPARE(_subfolder_name(*format), file.section('/', 0, 0));
        QCOMPARE(_subfolder_name(label), file.section('/', 0, 0));
        const BatchOutcome r = convert_images({photo, rgba}, *format);
        QCOMPARE(r.ok, 2);
        QCOMPARE(r.output_folders, QStringList{dir + "/" + file.section('/', 0, 0)});
        QVERIFY(QFileInfo(dir + "/" + file).isFile());
        QCOMPARE(convert_images({photo}, label).output_folders, r.output_folders);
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
