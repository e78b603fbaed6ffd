/*
 * Checks that files are written through a temporary and reach their target only by a commit, so
 * that a refusal, a fault or a killed process leaves the old content in place. Most tests run
 * against one folder and end by listing its hidden files, where a forgotten temporary would show.
 * Switches in platform::testing choose named or unnamed temporaries and inject faults. They are
 * global to the process, so each test that sets one must put it back before the next runs.
 */
#include "app/platform/flushes.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "support/results.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSafeFiles : public QObject {
    Q_OBJECT

    QString dir;

    // Named temporaries begin with a dot, so this listing shows them, along with any other hidden
    // file a test has placed there. The names come without the folder.
    QStringList hidden_leftovers() const {
        return QDir(dir).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each table row, so every count of leftovers starts
    // from an empty folder.
    void init() {
        dir = testenv::sandbox_root() + "/files";
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }

    void atomic_write_replaces_whole_file() {
        const QString target = dir + "/a.json";
        // The old text is longer than the new one, so overwriting in place without cutting the
        // file would leave a tail behind.
        testenv::write_file(target, "old content that is longer");
        QVERIFY(platform::commit_file(target, "new", platform::CommitMode::Replace));
        QCOMPARE(testenv::read_file(target), QByteArray("new"));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"a.json"});
    }

    void failed_write_leaves_target_and_names_the_file() {
        QString error;
        QVERIFY(!testenv::succeeded(platform::commit_file(dir + "/no_such_folder/x.json", "x", platform::CommitMode::Replace), &error));
        QVERIFY2(error.contains("x.json"), qPrintable(error));
        // A folder standing at the target.
        QDir().mkpath(dir + "/taken/inner");
        // A file cannot be renamed over a folder, so this commit fails only after its temporary
        // was made, and the check for leftovers below has something to prove.
        QVERIFY(!testenv::succeeded(platform::commit_file(dir + "/taken", "x", platform::CommitMode::Replace), &error));
        QVERIFY2(error.contains("taken"), qPrintable(error));
        QVERIFY(QFileInfo(dir + "/taken").isDir());
        QCOMPARE(hidden_leftovers(), QStringList{});
    }

    void commit_replaces_or_not_data() {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("no_replace");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("after");
        // Both kinds of temporary must behave alike, so the same four cases run for each, eight
        // rows in all. Only no-replace on an existing target is refused, and that row expects the
        // old bytes.
        for (const bool named : {false, true}) {
            const char* kind = named ? "named temporary" : "unnamed temporary";
            QTest::addRow("%s: replace existing", kind) << named << false << true << true << QByteArray("new");
            QTest::addRow("%s: replace none", kind) << named << false << false << true << QByteArray("new");
            QTest::addRow("%s: no-replace existing", kind) << named << true << true << false << QByteArray("old");
            QTest::addRow("%s: no-replace none", kind) << named << true << false << true << QByteArray("new");
        }
    }
    void commit_replaces_or_not() {
        QFETCH(bool, named);
        QFETCH(bool, no_replace);
        QFETCH(bool, exists);
        QFETCH(bool, ok);
        QFETCH(QByteArray, after);
        platform::testing::force_named_temporaries(named);
        const QString target = dir + "/a.jpg";
        if (exists) testenv::write_file(target, "old");
        QString error;
        const auto mode = no_replace ? platform::CommitMode::NoReplace : platform::CommitMode::Replace;
        const bool done = testenv::succeeded(platform::commit_file(target, "new", mode), &error);
        // Put back before the first check, because a failing QCOMPARE returns from the method at
        // once and would leave the switch set for later tests.
        platform::testing::force_named_temporaries(false);
        QCOMPARE(done, ok);
        QCOMPARE(testenv::read_file(target), after);
        if (!ok) QVERIFY2(error.contains(target), qPrintable(error));
        QCOMPARE(hidden_leftovers(), QStringList{});
    }

    void fault_between_write_and_rename_keeps_the_old_file_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary") << false;
        QTest::newRow("named temporary") << true;
    }
    void fault_between_write_and_rename_keeps_the_old_file() {
        QFETCH(bool, named);
        platform::testing::force_named_temporaries(named);
        // The new bytes are written but the last step fails, so "bad" must not show up at the
        // target and a named temporary must be removed again.
        platform::testing::fail_before_rename(true);
        const QString target = dir + "/settings.json";
        testenv::write_file(target, "good");
        QString error;
        const bool ok = testenv::succeeded(platform::commit_file(target, "bad", platform::CommitMode::Replace), &error);
        platform::testing::fail_before_rename(false);
        platform::testing::force_named_temporaries(false);
        QVERIFY(!ok);
        QVERIFY2(error.contains("settings.json"), qPrintable(error));
        QCOMPARE(testenv::read_file(target), QByteArray("good"));
        QCOMPARE(hidden_leftovers(), QStringList{});
    }

    void streaming_commit_and_discard() {
        const QString target = dir + "/big.bin";
        {
            platform::PendingFile file(target);
            QVERIFY2(file.is_open(), qPrintable(file.error()));
            QVERIFY(file.write("part one, "));
            QVERIFY(file.write("part two"));
            // Written bytes stay out of sight until the commit, so the target must not exist yet.
            QVERIFY(!QFileInfo::exists(target));
            QVERIFY(file.commit(platform::CommitMode::NoReplace));
        }
        QCOMPARE(testenv::read_file(target), QByteArray("part one, part two"));
        {
            platform::PendingFile file(target);
            // Leaving the scope without a commit drops the data, and the target keeps what the
            // first commit gave it.
            QVERIFY(file.write("never committed"));
        }
        QCOMPARE(testenv::read_file(target), QByteArray("part one, part two"));
        bool existed = false;
        platform::PendingFile again(target);
        // The flag tells a target that already exists from other failures, so a caller can choose
        // another name instead of reporting an error.
        QVERIFY(!again.commit(platform::CommitMode::NoReplace, &existed));
        QVERIFY(existed);
        // The refused writer is still alive here, so it is not its destructor that keeps the
        // folder free of hidden files.
        QCOMPARE(hidden_leftovers(), QStringList{});
    }

    void a_failed_write_is_never_committed_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary") << false;
        QTest::newRow("named temporary") << true;
    }
    // A writer that goes on after one failed write (as an encoder's callback
    // may) never gets the file committed: the first failure, with the
    // system's cause, is the commit's.
    void a_failed_write_is_never_committed() {
        QFETCH(bool, named);
        platform::testing::force_named_temporaries(named);
        // A guard is used because any failing check below returns early, and both switches must be
        // reset on that path too.
        const auto off = qScopeGuard([] {
            platform::testing::fail_write(0, 0);
            platform::testing::force_named_temporaries(false);
        });
        const QString target = dir + "/out.png";
        testenv::write_file(target, "old");
        platform::PendingFile file(target);
        QVERIFY(file.write("head "));
        // Set only after "head " went through, so the temporary already holds part of the data
        // when the disk seems to fill up. A commit that forgot the failure would replace "old"
        // with a file that has a hole in its content.
        platform::testing::fail_write(1, ENOSPC);
        QVERIFY(!file.write("middle "));
        QVERIFY(file.broken());
        (void)file.write("tail");
        const platform::Status committed = file.commit(platform::CommitMode::Replace);
        QVERIFY(!committed);
        // This is the system's wording for ENOSPC compared letter by letter, so the test relies on
        // English system messages.
        QCOMPARE(committed.error().cause(), QStringLiteral("No space left on device"));
        QVERIFY2(committed.text().contains(target), qPrintable(committed.text()));
        QCOMPARE(testenv::read_file(target), QByteArray("old"));
        QCOMPARE(hidden_leftovers(), QStringList{});
    }

    // Only this program's temporaries that no writer holds and that nothing
    // touched for a minute are swept; a fresh one and any other file stay.
    void stale_temporaries_are_swept_by_age_and_lock() {
        // Only a named temporary has a directory entry that can outlive its process, so the sweep
        // has nothing to find with the unnamed kind.
        platform::testing::force_named_temporaries(true);
        const auto off = qScopeGuard([] { platform::testing::force_named_temporaries(false); });
        const pid_t child = ::fork();
        // SIGKILL cannot be caught, so no destructor runs in the child. The kernel closes its
        // descriptors, which frees their locks, but both names stay in the folder.
        if (child == 0) {
            platform::PendingFile a(dir + "/a.jpg");
            platform::PendingFile b(dir + "/b.jpg");
            (void)a.write("left by a killed run");
            (void)b.write("left by a killed run");
            ::raise(SIGKILL);
        }
        int status = 0;
        // Waiting first makes sure the child is gone and its locks are released before the folder
        // is listed.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        const QStringList left = hidden_leftovers();
        QCOMPARE(left.size(), 2);
        // Both names resemble a temporary's without being one. They are aged below as well, so it
        // is the name alone that must keep them.
        testenv::write_file(dir + "/.notes.morel.txt", "someone else's");
        testenv::write_file(dir + "/.old.morel.tmp.keep", "someone else's");
        platform::PendingFile live(dir + "/c.jpg");  // held by its writer, however old
        const QDateTime long_ago = QDateTime::currentDateTime().addSecs(-120);
        // Of the two dead temporaries only left[0] is set back, by 120 seconds and so past the
        // one-minute limit. left[1] keeps its fresh time and shows that a free lock is not enough
        // for removal.
        for (const QString& name : {left[0], QStringLiteral(".notes.morel.txt"), QStringLiteral(".old.morel.tmp.keep")}) {
            QFile f(dir + "/" + name);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
        }
        // The live one aged too: its lock alone keeps it.
        for (const QString& name : hidden_leftovers()) {
            // The live temporary's name is not known in advance, so it is found by leaving out the
            // two dead ones and the files that are no temporaries.
            if (name == left[0] || name == left[1] || !platform::is_pending_temporary_name(name)) continue;
            QFile f(dir + "/" + name);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
        }
        QCOMPARE(platform::remove_stale_temporaries(dir), 1);
        const QStringList after = hidden_leftovers();
        QVERIFY(!after.contains(left[0]));
        QVERIFY(after.contains(left[1]));  // unheld, but written to a moment ago
        QVERIFY(after.contains(".notes.morel.txt"));
        QVERIFY(after.contains(".old.morel.tmp.keep"));
        // Five hidden files stood there before the sweep and one went. The fresh dead one, the
        // live one and the two foreign files remain.
        QCOMPARE(after.size(), 4);
    }

    void replace_keeps_permissions() {
        const QString target = dir + "/script.sh";
        testenv::write_file(target, "old");
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(target, mode);
        QVERIFY(platform::commit_file(target, "new", platform::CommitMode::Replace));
        // ReadOther is part of the mask so that a replacement created with wider default rights
        // fails the check. The other bits QFile reports, such as those of the current user, are
        // masked out.
        QCOMPARE(QFile::permissions(target) & (mode | QFile::ReadOther), mode);
    }

    void a_killed_writer_leaves_nothing_for_long_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary") << false;
        QTest::newRow("named temporary, removed by the next run") << true;
    }
    void a_killed_writer_leaves_nothing_for_long() {
        QFETCH(bool, named);
        const QString target = dir + "/out.jpg";
        testenv::write_file(target, "old");
        platform::testing::force_named_temporaries(named);
        const pid_t child = ::fork();
        if (child == 0) {
            platform::PendingFile file(target);
            (void)file.write("half of it");
            ::raise(SIGKILL);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(testenv::read_file(target), QByteArray("old"));
        // An unnamed temporary vanishes with the killed process, so only the named kind needs the
        // sweep. Both rows must end with no hidden files.
        if (named) {
            QCOMPARE(hidden_leftovers().size(), 1);
            const QString dead = dir + "/" + hidden_leftovers().first();
            // A live writer's temporary is kept; the dead one's goes, once
            // nothing touched it for a minute.
            platform::PendingFile live(dir + "/third.jpg");
            QCOMPARE(hidden_leftovers().size(), 2);
            // Nothing may go yet: the dead writer's file is too fresh and the other is held by its
            // writer.
            QCOMPARE(platform::remove_stale_temporaries(dir), 0);
            QFile left(dead);
            QVERIFY(left.open(QIODevice::ReadWrite));
            QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
            left.close();
            QCOMPARE(platform::remove_stale_temporaries(dir), 1);
            QCOMPARE(hidden_leftovers().size(), 1);
            live.discard();
        }
        platform::testing::force_named_temporaries(false);
        QCOMPARE(hidden_leftovers(), QStringList{});
    }

    void rename_no_replace_never_overwrites() {
        testenv::write_file(dir + "/a", "A");
        testenv::write_file(dir + "/b", "B");
        const platform::Status renamed = platform::rename_no_replace(dir + "/a", dir + "/b");
        QVERIFY(!renamed);
        // The text must match the system message for EEXIST with the destination's path, not the
        // source's, since the destination is what stands in the way.
        QCOMPARE(renamed.text(), platform::os_error_message(EEXIST, dir + "/b"));
        QCOMPARE(testenv::read_file(dir + "/b"), QByteArray("B"));
        QCOMPARE(testenv::read_file(dir + "/a"), QByteArray("A"));

        QVERIFY(platform::rename_no_replace(dir + "/a", dir + "/c"));
        QCOMPARE(testenv::read_file(dir + "/c"), QByteArray("A"));
        QVERIFY(!QFileInfo::exists(dir + "/a"));
        // Folders move too.
        QDir().mkpath(dir + "/sub");
        QVERIFY(platform::rename_no_replace(dir + "/sub", dir + "/sub2"));
        QVERIFY(!platform::rename_no_replace(dir + "/missing", dir + "/z"));
    }

    void make_dirs_reports_a_file_in_the_way() {
        testenv::write_file(dir + "/blocker", "x");
        QString error;
        QVERIFY(!testenv::succeeded(platform::make_dirs(dir + "/blocker/child"), &error));
        QVERIFY(error.contains("blocker"));
        QVERIFY(platform::make_dirs(dir + "/x/y/z"));
        // Asking again for folders that already exist counts as success, so callers need not check
        // first.
        QVERIFY(platform::make_dirs(dir + "/x/y/z"));
    }

    // The flushes reach the system, not only the steps the tests record: a
    // descriptor the kernel cannot flush comes back with the kernel's error.
    void flushes_reach_the_system() {
        platform::testing::record_disk_steps(true);
        const auto stop = qScopeGuard([] { platform::testing::record_disk_steps(false); });
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        const auto close_pipe = qScopeGuard([&] {
            ::close(ends[0]);
            ::close(ends[1]);
        });
        // A pipe has no storage behind it, so the kernel refuses to sync it with EINVAL. The
        // helper hands back the error number itself, with 0 for success.
        QCOMPARE(platform::flush_data(ends[1]), EINVAL);
        QCOMPARE(platform::flush_data(-1), EBADF);
        QCOMPARE(platform::flush_file_system(-1), EBADF);
        const QString target = dir + "/flushed.bin";
        testenv::write_file(target, "x");
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(platform::flush_data(fd), 0);
        QCOMPARE(platform::flush_file_system(fd), 0);
        ::close(fd);
        using platform::testing::DiskStep;
        // Five calls give five steps in call order. The three that failed are recorded too, so a
        // recorded step alone does not prove that a flush worked.
        QCOMPARE(platform::testing::recorded_disk_steps(),
                 (std::vector<DiskStep>{DiskStep::Data, DiskStep::Data, DiskStep::FileSystem, DiskStep::Data,
                                        DiskStep::FileSystem}));
    }

    void path_identity_is_exact_on_linux() {
        QVERIFY(!platform::file_names_fold_case());
        QVERIFY(!platform::same_path(dir + "/X.jpg", dir + "/x.jpg"));
        // Neither "sub" nor "x.jpg" exists in the fresh folder, so "./sub/.." has to be resolved
        // for paths that are not on disk.
        QVERIFY(platform::same_path(dir + "/./sub/../x.jpg", dir + "/x.jpg"));
    }
};

MOREL_TEST_MAIN(TestSafeFiles)
#include "test_safe_files.moc"
