/*
 * Runs ensure_original_backup and restore_original_backup on real files and checks the bytes, the
 * modification time and the folder left behind. An image's backup sits in a morel_originals folder
 * beside it, under the same file name. Making it twice keeps the first state, and restoring brings
 * that state back with its time. The tests share one scratch folder, which init() empties first,
 * so none leans on another's files.
 */
#include "app/imagemgr/ops/file_ops.h"
#include "image_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace imagemgr::ops;

class TestFileOps : public QObject {
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row, so a link or
    // folder planted by one row cannot reach the next.
    void init() {
        dir = testenv::sandbox_root() + "/backups";
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
    }

    void backup_once_keeps_first_state_and_time() {
        const QString img = dir + "/P1010001.JPG";
        testenv::write_file(img, "first");
        // Three days back, so a backup stamped with the time of copying could not pass the
        // comparison in seconds at the end.
        const QDateTime t = QDateTime::currentDateTime().addDays(-3);
        QVERIFY(fixtures::set_mtime(img, t));
        QString error;
        const QString b = ensure_original_backup(img, &error);
        QCOMPARE(b, dir + "/morel_originals/P1010001.JPG");
        testenv::write_file(img, "second");
        QCOMPARE(ensure_original_backup(img, &error), b);
        QCOMPARE(testenv::read_file(b), QByteArray("first"));
        QCOMPARE(QFileInfo(b).lastModified().toSecsSinceEpoch(), t.toSecsSinceEpoch());
    }

    void backup_edge_cases_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("folder_made");
        QTest::newRow("missing image: folder made, copy fails") << "missing" << false << true;
        QTest::newRow("file in the folder's place") << "file_folder" << false << false;
        QTest::newRow("linked folder refused") << "linked_folder" << false << false;
        QTest::newRow("dangling link at the backup path counts as there") << "link_at_backup" << true << true;
    }

    void backup_edge_cases() {
        QFETCH(QString, case_name);
        QFETCH(bool, ok);
        QFETCH(bool, folder_made);
        const QString img = dir + "/a.jpg";
        const QString folder = dir + "/morel_originals";
        // The missing row skips this write, so the copy has no source; its backup folder is still
        // expected.
        if (case_name != "missing") testenv::write_file(img, "bytes");
        if (case_name == "file_folder") testenv::write_file(folder, "x");
        if (case_name == "linked_folder") {
            QVERIFY(QDir().mkpath(dir + "/elsewhere"));
            QVERIFY(QFile::link(dir + "/elsewhere", folder));
        }
        // QFileInfo::exists follows links and reports false for this one, so the backup has to be
        // noticed by the link itself, or the copy would land in nowhere.
        if (case_name == "link_at_backup") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(dir + "/nowhere", folder + "/a.jpg"));
        }
        QString error;
        const QString b = ensure_original_backup(img, &error);
        QCOMPARE(!b.isEmpty(), ok);
        if (!ok) QVERIFY2(!error.isEmpty(), "no cause given");
        QCOMPARE(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink(), folder_made);
        // Nothing was ever written through the link.
        QVERIFY(!QFileInfo::exists(dir + "/nowhere"));
        if (case_name == "linked_folder") QVERIFY(QDir(dir + "/elsewhere").isEmpty());
    }

    void restore() {
        const QString img = dir + "/a.jpg";
        QString error;
        testenv::write_file(img, "now");
        // No backup yet: false with an empty error means there is nothing to restore, as opposed
        // to a failure, and asking must not create the folder.
        QVERIFY(!restore_original_backup(img, &error));
        QVERIFY(error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir + "/morel_originals"));

        testenv::write_file(dir + "/morel_originals/a.jpg", "first");
        const QDateTime t = QDateTime::currentDateTime().addDays(-1);
        QVERIFY(fixtures::set_mtime(dir + "/morel_originals/a.jpg", t));
        // With the image gone, the restore has to create it; further down it has to replace a
        // changed one.
        QFile::remove(img);
        QVERIFY(restore_original_backup(img, &error));
        QCOMPARE(testenv::read_file(img), QByteArray("first"));
        QCOMPARE(QFileInfo(img).lastModified().toSecsSinceEpoch(), t.toSecsSinceEpoch());
        testenv::write_file(img, "changed");
        QVERIFY(restore_original_backup(img, &error));
        QCOMPARE(testenv::read_file(img), QByteArray("first"));
        QVERIFY(QFileInfo::exists(dir + "/morel_originals/a.jpg"));
    }

    void same_name_in_two_folders() {
        testenv::write_file(dir + "/x/a.jpg", "x");
        testenv::write_file(dir + "/y/a.jpg", "y");
        ensure_original_backup(dir + "/x/a.jpg");
        ensure_original_backup(dir + "/y/a.jpg");
        QCOMPARE(testenv::read_file(dir + "/x/morel_originals/a.jpg"), QByteArray("x"));
        QCOMPARE(testenv::read_file(dir + "/y/morel_originals/a.jpg"), QByteArray("y"));
    }
};

MOREL_TEST_MAIN(TestFileOps)
#include "test_file_ops.moc"
