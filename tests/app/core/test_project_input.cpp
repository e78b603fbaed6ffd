#include "app/core/project_input.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class TestProjectInput : public QObject {
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    void init() {
        dir = testenv::sandbox_root() + "/proj";
        QDir(dir).removeRecursively();
        QDir().mkpath(dir + "/input");
        QDir().mkpath(dir + "/src");
    }

    void input_image_test_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QStringList{} << QStringList{} << false;
        QTest::newRow("upper-case jpeg") << QStringList{"A.JPEG"} << QStringList{} << true;
        QTest::newRow("webp") << QStringList{"x.webp"} << QStringList{} << true;
        QTest::newRow("tiff is not a run input") << QStringList{"x.tif"} << QStringList{} << false;
        QTest::newRow("only a dot name") << QStringList{".jpg"} << QStringList{} << false;
        QTest::newRow("folder named like an image") << QStringList{} << QStringList{"d.jpg"} << false;
        QTest::newRow("image below a folder") << QStringList{"sub/a.jpg"} << QStringList{} << false;
    }
    void input_image_test() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(bool, expected);
        for (const QString& f : files) testenv::write_file(dir + "/input/" + f, "x");
        for (const QString& f : folders) QDir().mkpath(dir + "/input/" + f);
        QCOMPARE(project_input::has_input_image(dir + "/input"), expected);
        QCOMPARE(project_input::has_input_image(dir + "/missing"), false);
    }

    void links_count_as_what_they_point_to() {
        QVERIFY(QFile::link(dir + "/nowhere.jpg", dir + "/input/dangling.jpg"));
        QVERIFY(!project_input::has_input_image(dir + "/input"));
        testenv::write_file(dir + "/src/real.jpg", "x");
        QVERIFY(QFile::link(dir + "/src/real.jpg", dir + "/input/link.jpg"));
        QVERIFY(project_input::has_input_image(dir + "/input"));
    }

    void copy_skips_taken_names_and_keeps_time() {
        testenv::write_file(dir + "/src/a.jpg", "new a");
        testenv::write_file(dir + "/src/b.jpg", "new b");
        testenv::write_file(dir + "/input/a.jpg", "old a");
        QFile src_b(dir + "/src/b.jpg");
        QVERIFY(src_b.open(QIODevice::ReadWrite));
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1600000000);
        QVERIFY(src_b.setFileTime(stamp, QFileDevice::FileModificationTime));
        src_b.close();
        const auto result = project_input::copy_into_input(
            {dir + "/src/a.jpg", dir + "/src/b.jpg", dir + "/src/gone.jpg"}, dir + "/input");
        QCOMPARE(result.copied, 1);
        QCOMPARE(result.skipped, 2);
        QCOMPARE(result.errors.size(), 1);
        QVERIFY2(result.errors[0].contains("gone.jpg"), qPrintable(result.errors[0]));
        QCOMPARE(testenv::read_file(dir + "/input/a.jpg"), QByteArray("old a"));
        QCOMPARE(testenv::read_file(dir + "/input/b.jpg"), QByteArray("new b"));
        QCOMPARE(QFileInfo(dir + "/input/b.jpg").lastModified(), stamp);
        QCOMPARE(QDir(dir + "/input").entryList(QDir::Files | QDir::Hidden), QStringList({"a.jpg", "b.jpg"}));
    }
};

MOREL_TEST_MAIN(TestProjectInput)
#include "test_project_input.moc"
