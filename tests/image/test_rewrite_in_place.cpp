// The one rewrite of a picture over its own file: the change check on both
// sides of the backup, the backup rules, and what is left when a step fails.
#include "image/rewrite_in_place.h"

#include "app/platform/backups.h"
#include "app/platform/file_identity.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <vector>

using image_io::Backup;

// Each test starts from a.jpg holding "first" in an emptied folder, calls
// image_io::rewrite_in_place and then reads the disk, so a result is judged by the bytes left
// behind as well as by what the call returns. A Rewrite passed as third argument carries what a
// test wants to steer: the change check, the backup rule, the shown name and the wording of a
// refusal. Slots ending in _data feed rows to the slot they are named after, and init runs again
// before each row. The metatype declared here serves the Backup column of failed_backup_data.
Q_DECLARE_METATYPE(image_io::Backup)

class TestRewriteInPlace : public QObject {
    Q_OBJECT

    QString dir;
    QString file;

    // Spelled out by hand instead of asked from the platform code, so a backup that lands
    // elsewhere fails the tests.
    QString backup() const { return dir + QStringLiteral("/.morel_originals/a.jpg"); }

private Q_SLOTS:
    void init() {
        dir = testenv::sandbox_root() + QStringLiteral("/rewrite");
        // A backup, or the plain file failed_backup puts in the folder's place, would outlive its
        // row and upset the next one's checks.
        QVERIFY(testenv::remove_tree(dir));
        QVERIFY(QDir().mkpath(dir));
        file = dir + QStringLiteral("/a.jpg");
        testenv::write_file(file, "first");
    }

    void first_state_kept_once_and_stamp_returned() {
        const auto written = image_io::rewrite_in_place(file, "second");
        QVERIFY2(written.ok(), qPrintable(written.text()));
        QCOMPARE(testenv::read_file(file), QByteArray("second"));
        QCOMPARE(testenv::read_file(backup()), QByteArray("first"));
        // The stamp handed back is that of the file as it now stands, not of the content that was
        // replaced.
        QCOMPARE(written.value(), platform::file_stamp(file));
        // Written by this program: the backup stays the first state.
        QVERIFY(image_io::rewrite_in_place(file, "third").ok());
        QCOMPARE(testenv::read_file(file), QByteArray("third"));
        // A second backup taken on the way to "third" would show "second" here.
        QCOMPARE(testenv::read_file(backup()), QByteArray("first"));
    }

    // The check runs before the backup and again before the write; a
    // refusal at either leaves the file, and before the backup no backup.
    void change_check_on_both_sides_of_the_backup_data() {
        // Counts calls of the check from 1, so 2 lets the first pass and refuses the next.
        QTest::addColumn<int>("refused_call");
        QTest::addColumn<bool>("backup_made");
        QTest::newRow("changed before the backup") << 1 << false;
        QTest::newRow("changed between backup and write") << 2 << true;
    }

    void change_check_on_both_sides_of_the_backup() {
        QFETCH(int, refused_call);
        QFETCH(bool, backup_made);
        image_io::Rewrite how;
        // Does two jobs: each element tells whether the backup existed at that call, and the size
        // is the number of the call.
        std::vector<bool> backup_there;
        how.unchanged = [&]() -> platform::Status {
            // Recorded before the comparison, so the size already counts the current call: 1
            // during the first.
            backup_there.push_back(QFileInfo::exists(backup()));
            if (int(backup_there.size()) == refused_call) return platform::Error(file, QStringLiteral("changed"));
            return {};
        };
        const auto written = image_io::rewrite_in_place(file, "second", how);
        QVERIFY(!written.ok());
        QCOMPARE(written.text(), file + QStringLiteral(": changed"));
        QCOMPARE(testenv::read_file(file), QByteArray("first"));
        // A refusal at the second check does not take the new backup away again.
        QCOMPARE(QFileInfo::exists(backup()), backup_made);
        // The first check sees no backup yet, the second sees it made.
        QCOMPARE(backup_there.front(), false);
        // With refused_call 1 the vector holds one element, and index 1 would lie outside it.
        if (backup_there.size() > 1) QCOMPARE(backup_there[1], true);
    }

    void stamp_check_refuses_a_file_saved_anew() {
        const auto read_at = platform::file_stamp(file);
        testenv::write_file(file, "saved by another program");
        image_io::Rewrite how;
        how.unchanged = [&] { return image_io::unchanged_since(file, read_at); };
        const auto written = image_io::rewrite_in_place(file, "second", how);
        QCOMPARE(written.text(), file + QStringLiteral(": the file was changed on disk while it was processed; it "
                                                       "was left as it is"));
        QCOMPARE(testenv::read_file(file), QByteArray("saved by another program"));
        // The very first check refuses, so nothing was copied aside either.
        QVERIFY(!QFileInfo::exists(backup()));
    }

    // A plain file where the backup folder belongs: the backup cannot be made.
    void failed_backup_data() {
        QTest::addColumn<Backup>("rule");
        QTest::addColumn<bool>("worded");
        QTest::addColumn<bool>("written");
        // Only the start of the expected stderr line, since the system's reason follows it; empty
        // means nothing may be printed.
        QTest::addColumn<QString>("error_line");
        QTest::newRow("once refuses") << Backup::Once << false << false << QString();
        QTest::newRow("once refuses in the caller's words") << Backup::Once << true << false << QString();
        QTest::newRow("tried writes, says so") << Backup::Tried << false << true
                                               << QStringLiteral("Could not back up 'shown.jpg': ");
        QTest::newRow("skipped writes, no word") << Backup::Skipped << false << true << QString();
    }

    void failed_backup() {
        QFETCH(Backup, rule);
        QFETCH(bool, worded);
        QFETCH(bool, written);
        QFETCH(QString, error_line);
        testenv::write_file(dir + QStringLiteral("/.morel_originals"), "not a folder");
        image_io::Rewrite how;
        how.backup = rule;
        how.shown = QStringLiteral("shown.jpg");
        // Left unset otherwise, so the refusal comes in the default words, "could not back up".
        if (worded)
            how.backup_refused = [&](const platform::Error& e) {
                return platform::Error(file, QStringLiteral("kept nothing: ") + e.cause());
            };
        testenv::StderrCapture err;
        const auto result = image_io::rewrite_in_place(file, "second", how);
        // Taken before the checks below, so their own output cannot mix with it.
        const QString said = err.text();
        QCOMPARE(result.ok(), written);
        QCOMPARE(testenv::read_file(file), written ? QByteArray("second") : QByteArray("first"));
        if (!written) {
            QVERIFY2(result.text().startsWith(file + (worded ? QStringLiteral(": kept nothing: ")
                                                             : QStringLiteral(": could not back up: "))),
                     qPrintable(result.text()));
        }
        if (error_line.isEmpty()) QVERIFY2(said.isEmpty(), qPrintable(said));
        else QVERIFY2(said.startsWith(error_line), qPrintable(said));
    }

    void failed_write_leaves_the_file() {
        // A folder in the file's place: nothing can be put there.
        const QString folder = dir + QStringLiteral("/b.jpg");
        QVERIFY(QDir().mkpath(folder));
        image_io::Rewrite how;
        // With no backup attempted, the failure can only come from the write.
        how.backup = Backup::Skipped;
        const auto written = image_io::rewrite_in_place(folder, "second", how);
        QVERIFY(!written.ok());
        QVERIFY(!written.text().isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
    }
};

MOREL_TEST_MAIN(TestRewriteInPlace)
#include "test_rewrite_in_place.moc"
