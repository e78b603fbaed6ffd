/*
 * Runs the project_input functions on real files in a scratch project and checks both what they
 * return and what is left on disk. Before each test and each data row the folder is emptied and
 * rebuilt with an input and a src folder, so rows can reuse names such as a.jpg. The image tests
 * put files, folders and links into input and expect a yes or no. The copy tests write sources
 * into src, copy them into input, then compare the per-source results with the folder listing.
 */
#include "app/core/project_input.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

class TestProjectInput : public QObject {
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    // Qt Test calls this before each data row as well as each plain test, so files written by one
    // row cannot satisfy the next.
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
        // The suffix of this name is jpg although nothing stands before the dot, so a check of the
        // suffix alone would wrongly accept it.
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
        // The broken link stays in place for the second half, so that half also shows that it does
        // not hide a good link beside it.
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
        // The file must be open for setFileTime to work. ReadWrite keeps the "new b" text, which
        // WriteOnly would cut to nothing.
        QVERIFY(src_b.open(QIODevice::ReadWrite));
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1600000000);
        QVERIFY(src_b.setFileTime(stamp, QFileDevice::FileModificationTime));
        src_b.close();
        const auto result = project_input::copy_into_input(
            {dir + "/src/a.jpg", dir + "/src/b.jpg", dir + "/src/gone.jpg"}, dir + "/input");
        QCOMPARE(result.size(), size_t(3));
        // Each slot has three layers: an empty slot means the source was not reached, an error
        // means its copy failed, and the bool tells whether a file was copied (true) or skipped
        // (false).
        QVERIFY(result[0] && result[0]->ok() && !result[0]->value());  // the name was taken
        QVERIFY(result[1] && result[1]->ok() && result[1]->value());
        QVERIFY(result[2] && !result[2]->ok());
        QVERIFY2(result[2]->error().text().contains("gone.jpg"), qPrintable(result[2]->error().text()));
        QCOMPARE(testenv::read_file(dir + "/input/a.jpg"), QByteArray("old a"));
        QCOMPARE(testenv::read_file(dir + "/input/b.jpg"), QByteArray("new b"));
        QCOMPARE(QFileInfo(dir + "/input/b.jpg").lastModified(), stamp);
        // Hidden files are listed too, so a leftover under a dot name, or a partial gone.jpg,
        // would fail here.
        QCOMPARE(QDir(dir + "/input").entryList(QDir::Files | QDir::Hidden), QStringList({"a.jpg", "b.jpg"}));
    }

    // Each file is reported once handled; a cancel leaves the rest alone.
    void copy_reports_progress_and_stops_on_cancel_data() {
        QTest::addColumn<int>("cancel_after");  // -1: never
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("whole copy") << -1 << QStringList{"a.jpg", "b.jpg", "c.jpg"};
        QTest::newRow("cancelled after one") << 1 << QStringList{"a.jpg"};
        QTest::newRow("cancelled at once") << 0 << QStringList{};
    }
    void copy_reports_progress_and_stops_on_cancel() {
        QFETCH(int, cancel_after);
        QFETCH(QStringList, copied);
        QStringList sources;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            testenv::write_file(dir + "/src/" + name, name);
            sources << dir + "/src/" + name;
        }
        QStringList seen;
        const auto result = project_input::copy_into_input(
            sources, dir + "/input",
            [&](int done, int total, const QString& name) {
                QCOMPARE(total, 3);
                seen << QString::number(done) + " " + QFileInfo(name).fileName();
            },
            [&] { return cancel_after >= 0 && seen.size() >= cancel_after; });
        const auto copies = std::count_if(result.begin(), result.end(), [](const auto& r) { return r && r->ok(); });
        QCOMPARE(int(copies), int(copied.size()));
        // Both cancel rows stop before the last source, so an empty slot must exist there, and
        // none may exist after a whole copy.
        QCOMPARE(std::any_of(result.begin(), result.end(), [](const auto& r) { return !r; }), cancel_after >= 0);
        QCOMPARE(seen.size(), copied.size());
        if (!seen.isEmpty()) QCOMPARE(seen.first(), QString("1 a.jpg"));
        QCOMPARE(QDir(dir + "/input").entryList(QDir::Files | QDir::Hidden), copied);
    }
};

MOREL_TEST_MAIN(TestProjectInput)
#include "test_project_input.moc"
