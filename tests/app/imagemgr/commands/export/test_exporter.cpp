/*
 * Exports generated JPEGs into a sandbox folder and reads the results back to check size,
 * orientation and metadata. The output folder is made once, before the tests, while each test
 * writes its own source. The size rows share one source and one output name, so they pass only if
 * an export replaces what the row before left.
 */
#include "app/imagemgr/commands/export/exporter.h"
#include "../ops/image_fixtures.h"

#include <QDir>

using namespace imagemgr::exporter;

class TestExporter : public QObject {
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    void initTestCase() {
        image_io::init_untrusted_blocked();
        dir = testenv::sandbox_root() + "/export";
        QVERIFY(QDir().mkpath(dir + "/out"));
    }

    void sizes_data() {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<int>("box");
        QTest::addColumn<QSize>("out");
        // The box bounds the longer side: 160 / 400 = 0.4, and 300 * 0.4 = 120.
        QTest::newRow("landscape") << QSize(400, 300) << 160 << QSize(160, 120);
        QTest::newRow("portrait") << QSize(300, 400) << 160 << QSize(120, 160);
        QTest::newRow("fits already") << QSize(120, 90) << 160 << QSize(120, 90);
    }

    void sizes() {
        QFETCH(QSize, in);
        QFETCH(int, box);
        QFETCH(QSize, out);
        const QString src = dir + "/photo.jpg";
        testenv::write_file(src, fixtures::jpeg(fixtures::gradient(in.width(), in.height(), 3)));
        export_resized(src, dir + "/out", box);
        const auto img = fixtures::load(dir + "/out/photo.jpg");
        QCOMPARE(QSize(img.width(), img.height()), out);
    }

    void sideways_stays_sideways_without_tag() {
        const QString src = dir + "/side.jpg";
        testenv::write_file(src, fixtures::oriented_jpeg(400, 300, 6));
        export_resized(src, dir + "/out", 200);
        const auto img = fixtures::load(dir + "/out/side.jpg");
        // Orientation 6 asks viewers for a quarter turn. The stored 400 x 300 is only halved;
        // pixels turned upright would give 150 x 200.
        QCOMPARE(QSize(img.width(), img.height()), QSize(200, 150));
        QVERIFY(!fixtures::has_exif(img));
    }

    void missing_folder_fails() {
        const QString src = dir + "/photo.jpg";
        testenv::write_file(src, fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        QVERIFY_THROWS_EXCEPTION(image_io::Error, export_resized(src, dir + "/nope", 20));
        QVERIFY(!QFileInfo::exists(dir + "/nope"));
    }
};

MOREL_TEST_MAIN(TestExporter)
#include "test_exporter.moc"
