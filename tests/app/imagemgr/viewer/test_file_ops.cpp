/*
 * Checks that an image's first state is copied into a folder beside it before the image is
 * rewritten, and that later calls leave that copy alone. backup_once_into reports its outcome as a
 * value holding the backup's path or an error, while back_up_before_rewrite throws, so the tests
 * unwrap the one with value_or_error and catch the other with attempt. The tests share one sandbox
 * directory on the real file system, which is emptied before each run. Much of the checking
 * concerns links and misplaced files, where a careless copy would write somewhere else.
 */
#include "app/imagemgr/viewer/file_ops.h"
#include "app/platform/backups.h"
#include "app/platform/safe_files.h"
#include "../commands/ops/image_fixtures.h"
#include "support/results.h"
#include "image/image_io.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace imagemgr;
using platform::backup_once_into;

class TestFileOps : public QObject {
    Q_OBJECT

    QString dir;
    // A bare name, not a path: it is resolved next to each image, as same_name_in_two_folders()
    // shows.
    const QString kFolder = QStringLiteral(".morel_originals");

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so a link or folder left
    // by one row of backup_edge_cases() cannot affect the next.
    void init() {
        dir = testenv::sandbox_root() + "/backups";
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
    }

    void backup_once_keeps_first_state_and_time() {
        const QString img = dir + "/P1010001.JPG";
        testenv::write_file(img, "first");
        // A time three days back cannot be mistaken for the moment of the copy, so the last check
        // proves that the backup took over the image's own time.
        const QDateTime t = QDateTime::currentDateTime().addDays(-3);
        // This has to follow the write, which sets the time to now.
        QVERIFY(fixtures::set_mtime(img, t));
        QString error;
        const QString b = testenv::value_or_error(backup_once_into(img, kFolder), &error);
        QCOMPARE(b, dir + "/.morel_originals/P1010001.JPG");
        // Rewritten in place by this program: the backup stays the first state.
        QVERIFY(platform::commit_file(img, "second", platform::CommitMode::Replace));
        // The rewrite is reported with the same bytes that were just committed, before the next
        // backup is asked for. The test covers a file changed in this order, not one changed
        // without a report.
        QVERIFY(platform::note_rewritten(img, kFolder, "second"));
        QCOMPARE(testenv::value_or_error(backup_once_into(img, kFolder), &error), b);
        QCOMPARE(testenv::read_file(b), QByteArray("first"));
        // Whole seconds are compared because file systems differ in how finely they store times.
        QCOMPARE(QFileInfo(b).lastModified().toSecsSinceEpoch(), t.toSecsSinceEpoch());
    }

    void backup_edge_cases_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<bool>("ok");
        // Whether a real folder stands at the backup place afterwards. It can be true although the
        // backup fails, since the folder comes before the copy.
        QTest::addColumn<bool>("folder_made");
        QTest::newRow("missing image: folder made, copy fails") << "missing" << false << true;
        QTest::newRow("file in the folder's place") << "file_folder" << false << false;
        QTest::newRow("linked folder refused") << "linked_folder" << false << false;
        QTest::newRow("link at the backup path refused") << "link_at_backup" << false << true;
        QTest::newRow("link to a file at the backup path refused") << "file_link_at_backup" << false << true;
        QTest::newRow("folder at the backup path refused") << "folder_at_backup" << false << true;
    }

    void backup_edge_cases() {
        QFETCH(QString, case_name);
        QFETCH(bool, ok);
        QFETCH(bool, folder_made);
        const QString img = dir + "/a.jpg";
        const QString folder = dir + "/.morel_originals";
        if (case_name != "missing") testenv::write_file(img, "bytes");
        if (case_name == "file_folder") testenv::write_file(folder, "x");
        if (case_name == "linked_folder") {
            QVERIFY(QDir().mkpath(dir + "/elsewhere"));
            // The target is a real, writable folder, so following the link would work and put the
            // backup outside the image's directory.
            QVERIFY(QFile::link(dir + "/elsewhere", folder));
        }
        if (case_name == "link_at_backup") {
            QVERIFY(QDir().mkpath(folder));
            // The link points at nothing. A check that follows links reports no file here, and a
            // plain write would then create the target.
            QVERIFY(QFile::link(dir + "/nowhere", folder + "/a.jpg"));
        }
        if (case_name == "file_link_at_backup") {
            testenv::write_file(dir + "/other.jpg", "other");
            QVERIFY(QDir().mkpath(folder));
            // Here the target exists, so a check that follows links would take it for a finished
            // backup.
            QVERIFY(QFile::link(dir + "/other.jpg", folder + "/a.jpg"));
        }
        if (case_name == "folder_at_backup") QVERIFY(QDir().mkpath(folder + "/a.jpg"));
        QString error;
        const QString b = testenv::value_or_error(backup_once_into(img, kFolder), &error);
        // value_or_error gives an empty string on failure and puts the cause in error.
        QCOMPARE(!b.isEmpty(), ok);
        if (!ok) QVERIFY2(!error.isEmpty(), "no cause given");
        // isDir() follows links and is true for a linked folder as well, so the link has to be
        // ruled out separately.
        QCOMPARE(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink(), folder_made);
        // Nothing was ever written through the link.
        QVERIFY(!QFileInfo::exists(dir + "/nowhere"));
        if (case_name == "linked_folder") QVERIFY(QDir(dir + "/elsewhere").isEmpty());
        if (case_name == "file_link_at_backup") QCOMPARE(testenv::read_file(dir + "/other.jpg"), QByteArray("other"));
    }

    void failed_backup_is_an_error_naming_the_file() {
        const QString img = dir + "/a.jpg";
        testenv::write_file(img, "bytes");
        QVERIFY(QDir().mkpath(dir + "/.morel_originals"));
        QVERIFY(QFile::link(dir + "/nowhere", dir + "/.morel_originals/a.jpg"));
        // attempt runs the callable and turns what it throws into a Status tied to the image's
        // path.
        const platform::Status backed = image_io::attempt(img, [&] { back_up_before_rewrite(img, kFolder); });
        QVERIFY2(!backed, "a backup through a link passed");
        // The full text starts with the image that could not be backed up, not with the backup
        // path where the link is.
        QVERIFY2(backed.text().startsWith(img + ": could not back up: "), qPrintable(backed.text()));
        // The cause is checked apart from the prefix, so the reason itself must mention the link.
        QVERIFY2(backed.error().cause().contains("symbolic link"), qPrintable(backed.error().cause()));
        // A good backup throws nothing.
        testenv::write_file(dir + "/b.jpg", "b");
        // Called without attempt, so an exception here would fail the test.
        back_up_before_rewrite(dir + "/b.jpg", kFolder);
        QCOMPARE(testenv::read_file(dir + "/.morel_originals/b.jpg"), QByteArray("b"));
    }

    // Both images are called a.jpg. Each gets a backup folder in its own directory; a shared one
    // would take the first backup for the second image's and lose the bytes of y.
    void same_name_in_two_folders() {
        testenv::write_file(dir + "/x/a.jpg", "x");
        testenv::write_file(dir + "/y/a.jpg", "y");
        back_up_before_rewrite(dir + "/x/a.jpg", kFolder);
        back_up_before_rewrite(dir + "/y/a.jpg", kFolder);
        QCOMPARE(testenv::read_file(dir + "/x/.morel_originals/a.jpg"), QByteArray("x"));
        QCOMPARE(testenv::read_file(dir + "/y/.morel_originals/a.jpg"), QByteArray("y"));
    }
};

MOREL_TEST_MAIN(TestFileOps)
#include "test_file_ops.moc"
