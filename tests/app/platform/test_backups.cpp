/*
 * Checks how a picture's first state is kept beside it and when that backup still counts as the
 * picture's own. Each case writes a picture, calls backup_once_into to fill the backup folder,
 * then changes the picture, the backup or its record. After that, matching_backup tells whether
 * the backup still belongs to the picture, and a second backup_once_into either keeps it or moves
 * it to a numbered name and takes a new one. A rewrite counts as the program's own once
 * commit_file is followed by note_rewritten with the same bytes.
 */
#include "app/platform/backups.h"
#include "app/platform/safe_files.h"
#include "support/results.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class TestBackups : public QObject {
    Q_OBJECT

    QString dir;
    // The picture under test; init sets it anew, so a path built from it is good for one case
    // only.
    QString img;
    // A bare folder name, looked up beside the picture: for dir/a.jpg the backup lands in
    // dir/.morel_originals/a.jpg, as backup() expects.
    const QString kFolder = QStringLiteral(".morel_originals");

    QString backup() const { return dir + "/.morel_originals/a.jpg"; }
    // The number goes before the extension, so older(1) is a.older-1.jpg and the file still opens
    // as a picture.
    QString older(int n) const { return dir + "/.morel_originals/a.older-" + QString::number(n) + ".jpg"; }

    // This program's own rewrite, as the viewer and the batch commands do it.
    static void rewrite_as_ours(const QString& path, const QByteArray& bytes) {
        // The order matters: note_rewritten compares the file on disk with the bytes it is given,
        // so the new bytes must be in place first. A failed QVERIFY here leaves only this helper;
        // the calling test is marked failed but runs on.
        QVERIFY(platform::commit_file(path, bytes, platform::CommitMode::Replace));
        QVERIFY(platform::note_rewritten(path, QStringLiteral(".morel_originals"), bytes));
    }

private Q_SLOTS:
    void init() {
        dir = testenv::sandbox_root() + "/backups";
        // Runs before each data row too. Backups left by the row before would take the first
        // numbers, and the checks on older(1) would then look at the wrong file.
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        img = dir + "/a.jpg";
    }

    void backup_follows_the_picture_data() {
        QTest::addColumn<QString>("how");
        // True where the second backup_once_into must take a new backup and move the first one
        // aside; false where the first must stay as it is.
        QTest::addColumn<bool>("fresh");
        QTest::newRow("rewritten by this program") << "ours" << false;
        QTest::newRow("the same bytes under a new stamp") << "same bytes" << false;
        QTest::newRow("saved in place by another program") << "in place" << true;
        QTest::newRow("replaced by another file") << "replaced" << true;
        QTest::newRow("our rewrite cut before its record") << "crash" << true;
        QTest::newRow("a backup without a record") << "no record" << true;
        QTest::newRow("a damaged record") << "bad record" << true;
    }

    void backup_follows_the_picture() {
        // A new photo under an old name gets its own first state kept; the
        // older backup stays under a numbered name, and a rewrite of our own
        // never refreshes the backup.
        QFETCH(QString, how);
        QFETCH(bool, fresh);
        testenv::write_file(img, "first state");
        QString error;
        QCOMPARE(testenv::value_or_error(platform::backup_once_into(img, kFolder), &error), backup());
        QCOMPARE(platform::matching_backup(img, kFolder), backup());
        if (how == "ours") rewrite_as_ours(img, "edited by us");
        // Replace mode puts a new file under the name, so identity and time change while the
        // content stays "first state".
        if (how == "same bytes") {
            // A copy that keeps the bytes (or a drive mounted again) changes
            // the stamp, not the picture.
            QVERIFY(platform::commit_file(img, "first state", platform::CommitMode::Replace));
        }
        if (how == "in place") testenv::write_file(img, "saved by another program");
        if (how == "replaced") {
            testenv::write_file(dir + "/new.tmp", "a new photo");
            // QFile::rename refuses an existing target, so the old picture has to be removed
            // first.
            QVERIFY(QFile::remove(img) && QFile::rename(dir + "/new.tmp", img));
        }
        // The commit without note_rewritten is the state a run leaves when it ends between the two
        // calls. Nothing then tells the edit from a foreign save, so it is backed up as a new
        // first state.
        if (how == "crash") QVERIFY(platform::commit_file(img, "edited, no record", platform::CommitMode::Replace));
        // The picture itself is unchanged in this row, so the new backup and older(1) both end up
        // holding "first state".
        if (how == "no record") QVERIFY(QFile::remove(platform::backup_record_path(backup())));
        if (how == "bad record") testenv::write_file(platform::backup_record_path(backup()), "garbage\n");
        // Read before the second backup, so that the last comparison proves that making a backup
        // leaves the picture's bytes alone.
        const QByteArray now = testenv::read_file(img);
        // Revert is offered only for the backup that belongs to the picture.
        QCOMPARE(platform::matching_backup(img, kFolder).isEmpty(), fresh);

        QCOMPARE(testenv::value_or_error(platform::backup_once_into(img, kFolder), &error), backup());
        // For "in place" the backup becomes "saved by another program" and older(1) holds "first
        // state"; for "ours" the backup stays "first state" and no older(1) appears.
        QCOMPARE(testenv::read_file(backup()), fresh ? now : QByteArray("first state"));
        QCOMPARE(QFileInfo::exists(older(1)), fresh);
        if (fresh) QCOMPARE(testenv::read_file(older(1)), QByteArray("first state"));
        QCOMPARE(platform::matching_backup(img, kFolder), backup());
        QCOMPARE(testenv::read_file(img), now);
    }

    void older_backups_are_numbered_and_kept() {
        testenv::write_file(img, "one");
        QVERIFY(!testenv::value_or_error(platform::backup_once_into(img, kFolder)).isEmpty());
        // "one, edited" is in no backup afterwards: our own edits are not a first state, so the
        // next foreign save pushes "one" to older(1), not the edit.
        rewrite_as_ours(img, "one, edited");
        testenv::write_file(img, "two, from another program");
        QVERIFY(!testenv::value_or_error(platform::backup_once_into(img, kFolder)).isEmpty());
        // Something already under the first number is passed over, never replaced.
        testenv::write_file(older(2), "not ours");
        testenv::write_file(img, "three, copied over");
        // The backup holding "two, from another program" has to move aside; number 1 holds "one"
        // and number 2 the foreign file, so it gets number 3.
        QVERIFY(!testenv::value_or_error(platform::backup_once_into(img, kFolder)).isEmpty());
        QCOMPARE(testenv::read_file(older(1)), QByteArray("one"));
        QCOMPARE(testenv::read_file(older(2)), QByteArray("not ours"));
        QCOMPARE(testenv::read_file(older(3)), QByteArray("two, from another program"));
        QCOMPARE(testenv::read_file(backup()), QByteArray("three, copied over"));
    }

    void record_is_written_only_for_the_bytes_written() {
        testenv::write_file(img, "first");
        QVERIFY(!testenv::value_or_error(platform::backup_once_into(img, kFolder)).isEmpty());
        QVERIFY(platform::commit_file(img, "ours", platform::CommitMode::Replace));
        // Another program saved it right after our write: its file is not ours.
        testenv::write_file(img, "theirs, longer");
        // The file now holds 14 bytes where "ours" has 4, so no record may be made. Recording it
        // would make the first backup pass for the foreign picture's.
        QVERIFY(!platform::note_rewritten(img, kFolder, "ours"));
        QVERIFY(platform::matching_backup(img, kFolder).isEmpty());
    }

    void nothing_through_links_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("backup folder is a link") << "folder";
        QTest::newRow("backup is a link") << "backup";
        QTest::newRow("record is a link") << "record";
    }

    void nothing_through_links() {
        QFETCH(QString, what);
        testenv::write_file(img, "bytes");
        // Sits outside the backup folder; whatever is written through one of the links shows up
        // here as changed bytes or an extra file.
        testenv::write_file(dir + "/elsewhere/target", "foreign");
        const QString folder = dir + "/.morel_originals";
        if (what == "folder") QVERIFY(QFile::link(dir + "/elsewhere", folder));
        if (what != "folder") QVERIFY(QDir().mkpath(folder));
        if (what == "backup") QVERIFY(QFile::link(dir + "/elsewhere/target", backup()));
        // This row needs a real backup first, since only its record is then swapped for a link.
        if (what == "record") {
            QVERIFY(!testenv::value_or_error(platform::backup_once_into(img, kFolder)).isEmpty());
            QVERIFY(QFile::remove(platform::backup_record_path(backup())));
            QVERIFY(QFile::link(dir + "/elsewhere/target", platform::backup_record_path(backup())));
            // A link is no record: the backup does not count as the picture's.
            QVERIFY(platform::matching_backup(img, kFolder).isEmpty());
            // note_rewritten has to succeed here although the record's name is taken by a link,
            // and the check on the target below shows it did not write through that link.
            rewrite_as_ours(img, "ours");
        } else {
            QString error;
            QVERIFY(testenv::value_or_error(platform::backup_once_into(img, kFolder), &error).isEmpty());
            QVERIFY2(error.contains("symbolic link"), qPrintable(error));
            QVERIFY(platform::matching_backup(img, kFolder).isEmpty());
        }
        QCOMPARE(testenv::read_file(dir + "/elsewhere/target"), QByteArray("foreign"));
        // The content check alone would miss a backup written through the folder link, which would
        // appear as a.jpg next to the target.
        QCOMPARE(QDir(dir + "/elsewhere").entryList(QDir::Files), QStringList{"target"});
    }
};

MOREL_TEST_MAIN(TestBackups)
#include "test_backups.moc"
