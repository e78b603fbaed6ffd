/*
 * Runs removing, renaming, copying, moving and committing on real files, within one temporary
 * folder and across to a second one under /dev/shm, which has to be another file system for the
 * cross-volume cases to mean anything. The cases compare the content at both ends, the exact error
 * text and the names left in the folder, so a forgotten temporary shows up. Faults, forced
 * temporaries and step hooks are switches shared by the whole process: a case sets one, runs the
 * operation and resets it. Cases that kill the process or limit it do so in a forked child.
 */
#include "app/platform/file_kind.h"
#include "app/platform/file_moves.h"
#include "app/platform/flushes.h"
#include "app/platform/safe_files.h"
#include "support/results.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

void put(const QString& path, const QByteArray& bytes) { testenv::write_file(path, bytes); }

// True when it went well; else the cause (without the path) into `cause`.
bool succeeded(const Status& status, QString* cause = nullptr) {
    // On success the cause is left untouched, so a test may compare its still empty string with an
    // empty expected error.
    if (!status && cause) *cause = status.error().cause();
    return status.ok();
}

// Gives the file a time in 2001 and owner read and write plus group read, values a newly written
// copy would hardly have by chance. The file is closed before the mode is set, so nothing is
// written after the time was fixed.
void set_old_time_and_mode(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000), QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
}

// The threads of this process now.
int thread_count() {
    // Reads the kernel's line "Threads:" followed by a tab and the number; mid(8) drops the eight
    // characters of the label. The result is -1 when the file or the line is not there.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

// Runs `body` in a child process; its exit code, or -signal when killed.
int in_child(const std::function<int()>& body) {
    // The child leaves through _exit, so it runs no destructors or exit handlers of the test
    // program and does not print its buffered output a second time. Exit codes are 0 to 255 and
    // signals come back negative, for example -9 for SIGKILL, so -1000 cannot be mistaken for
    // either.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Length and digit both depend on the index: content(3) is the digit 3 repeated 1111 times. A
// mixed-up, cut or half-written file therefore never compares equal to the expected one.
QByteArray content(int i) { return QByteArray::number(i).repeated(1000 + 37 * i); }

}  // namespace

class TestFileMoves : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // Made anew by init for each case; replacing the pointer deletes the folder before it with its
    // files. _dir lives as long as the test object and is emptied by hand.
    std::unique_ptr<QTemporaryDir> _shm;

    QString d(const QString& rel) { return _dir.filePath(rel); }

private Q_SLOTS:
    void init() {
        for (const QString& e : testenv::entry_names(_dir.path())) {
            QFileInfo(d(e)).isDir() ? (void)QDir(d(e)).removeRecursively() : (void)QFile::remove(d(e));
        }
        _shm = std::make_unique<QTemporaryDir>("/dev/shm/morel_moves-XXXXXX");
        QVERIFY(_shm->isValid());
    }

    void error_text() {
        // The format is a kind name, the system's number and its text. The expected errors in the
        // cases below are spelled out in this form.
        QCOMPARE(os_error_text(21), QString("IsADirectory(21, 'Is a directory')"));
        QCOMPARE(os_error_text(17), QString("FileExists(17, 'File exists')"));
        QCOMPARE(os_error_text(2), QString("FileNotFound(2, 'No such file or directory')"));
    }

    void remove_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("file") << "file" << "";
        // Even an empty folder is refused: remove_file takes away files and links, not folders.
        QTest::newRow("empty folder") << "folder" << "IsADirectory(21, 'Is a directory')";
        QTest::newRow("missing") << "missing" << "FileNotFound(2, 'No such file or directory')";
        QTest::newRow("link to a folder") << "link" << "";
    }

    void remove() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString p = d("x");
        if (kind == "file") put(p, "x");
        if (kind == "folder") QVERIFY(QDir().mkdir(p));
        if (kind == "link") {
            QVERIFY(QDir().mkdir(d("real")));
            QVERIFY(QFile::link(d("real"), p));
        }
        QString got;
        QCOMPARE(succeeded(remove_file(p), &got), error.isEmpty());
        QCOMPARE(got, error);
        if (kind == "folder") QVERIFY(QFileInfo(p).isDir());
        // Removing a link takes away the link itself; the folder it leads to has to stay.
        if (kind == "link") QVERIFY(QFileInfo(d("real")).isDir());
    }

    void no_replace_never_replaces_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("rename") << "rename";
        QTest::newRow("move") << "move";
        QTest::newRow("move across volumes") << "xmove";
        QTest::newRow("copy") << "copy";
        QTest::newRow("copy across volumes") << "xcopy";
    }

    void no_replace_never_replaces() {
        QFETCH(QString, op);
        const QString src = d("a.jpg");
        put(src, "new");
        // Operations whose name starts with x get a target under /dev/shm, the others one next to
        // the source.
        const QString dst = (op.startsWith('x') ? _shm->path() : _dir.path()) + "/b.jpg";
        put(dst, "old");
        QString err;
        bool ok = false;
        if (op == "rename") ok = succeeded(rename_file_no_replace(src, dst), &err);
        else if (op.endsWith("move")) ok = succeeded(move_file(src, dst, TargetMode::NoReplace), &err);
        else ok = succeeded(copy_file_keep(src, dst, TargetMode::NoReplace), &err);
        QVERIFY(!ok);
        // A rename keeps the system's kind (its command words it); a move or
        // a copy names the target in words.
        const QString expected_error = op == "rename"           ? QString("FileExists(17, 'File exists')")
                                       : op.endsWith("move") ? "a different file already exists at '" + dst +
                                                                   "'; both were kept"
                                                             : "a file already exists at '" + dst + "'";
        QCOMPARE(err, expected_error);
        // Refusal alone is not enough: both files must keep their bytes, and the list of names
        // below shows that no temporary was left in the target's folder.
        QCOMPARE(testenv::read_file(dst), QByteArray("old"));
        QCOMPARE(testenv::read_file(src), QByteArray("new"));
        const QStringList expected = op.startsWith('x') ? QStringList{"b.jpg"} : QStringList{"a.jpg", "b.jpg"};
        QCOMPARE(testenv::entry_names(QFileInfo(dst).path()), expected);
    }

    void a_move_onto_its_own_copy_finishes_data() {
        QTest::addColumn<bool>("across");
        QTest::newRow("on one volume") << false;
        QTest::newRow("across volumes") << true;
    }

    // A move killed after its copy leaves the file at both places: moving it
    // again finds the target byte for byte the source and removes the source.
    void a_move_onto_its_own_copy_finishes() {
        QFETCH(bool, across);
        const QString src = d("a.jpg");
        put(src, content(3));
        const QString folder = across ? _shm->path() : d("into");
        QVERIFY(QDir().mkpath(folder));
        const QString dst = folder + "/a.jpg";
        // Puts the same bytes at the target beforehand, which is what a move leaves when it stops
        // between placing the copy and removing the source.
        put(dst, content(3));
        QString err;
        QVERIFY2(succeeded(move_file(src, dst, TargetMode::NoReplace), &err), qPrintable(err));
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(testenv::read_file(dst), content(3));
        // A link to the source there is no copy of it: nothing is removed.
        put(src, content(4));
        const QString link = folder + "/b.jpg";
        // Read through the link, the target has the same bytes as the source. Taking that for a
        // finished copy would remove the one real file and leave the link dangling.
        QVERIFY(QFile::link(src, link));
        QVERIFY(!succeeded(move_file(src, link, TargetMode::NoReplace), &err));
        QCOMPARE(testenv::read_file(src), content(4));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void structural_failures_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QString>("error");
        QTest::newRow("folder as source") << "dir_source" << "IsADirectory(21, 'Is a directory')";
        QTest::newRow("missing source") << "missing" << "FileNotFound(2, 'No such file or directory')";
        QTest::newRow("over-long name") << "long" << "NameTooLong(36, 'File name too long')";
        QTest::newRow("file where a folder is expected") << "file_parent" << "NotADirectory(20, 'Not a directory')";
        QTest::newRow("folder at the target, overwrite") << "dir_target" << "IsADirectory(21, 'Is a directory')";
    }

    void structural_failures() {
        QFETCH(QString, case_name);
        QFETCH(QString, error);
        QString src = d("a.jpg");
        QString dst = _shm->path() + "/a.jpg";
        put(src, "data");
        TargetMode mode = TargetMode::NoReplace;
        if (case_name == "dir_source") {
            src = d("folder");
            QVERIFY(QDir().mkdir(src));
        }
        if (case_name == "missing") src = d("gone.jpg");
        // With its extension the name has 304 bytes, more than the 255 that common file systems
        // allow.
        if (case_name == "long") dst = _shm->path() + "/" + QString(300, 'n') + ".jpg";
        if (case_name == "file_parent") {
            put(_shm->path() + "/plain", "x");
            dst = _shm->path() + "/plain/a.jpg";
        }
        if (case_name == "dir_target") {
            QVERIFY(QDir().mkdir(dst));
            // With NoReplace the answer would be about a target that already exists; Overwrite
            // brings the folder itself out as the obstacle.
            mode = TargetMode::Overwrite;
        }
        // One setup serves both operations, because a refused copy must leave everything as it was
        // for the move that follows.
        for (const bool moving : {false, true}) {
            QString err;
            const bool ok = moving ? succeeded(move_file(src, dst, mode), &err) : succeeded(copy_file_keep(src, dst, mode), &err);
            QVERIFY(!ok);
            QCOMPARE(err, error);
        }
        if (QFileInfo(src).isFile()) QCOMPARE(testenv::read_file(src), QByteArray("data"));
        if (case_name == "dir_target") QCOMPARE(testenv::entry_names(dst), QStringList{});
        // A failure may come after a temporary was begun; none may be left in the target folder.
        QCOMPARE(testenv::entry_names(_shm->path()).filter(".morel.tmp"), QStringList{});
    }

    void cross_volume_move_keeps_times_and_mode() {
        const QString src = d("a.jpg");
        put(src, QByteArray(300000, 'x'));
        set_old_time_and_mode(src);
        // Read now, since the source is gone when the copy's mode is compared with it.
        const QFileDevice::Permissions mode = QFileInfo(src).permissions();
        const QString dst = _shm->path() + "/a.jpg";
        QString err;
        QVERIFY2(succeeded(move_file(src, dst, TargetMode::NoReplace), &err), qPrintable(err));
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(testenv::read_file(dst), QByteArray(300000, 'x'));
        // Across volumes a move is a copy and a removal, so the time has to be carried over
        // explicitly; otherwise the picture would be dated to the moment of the move.
        QCOMPARE(QFileInfo(dst).lastModified().toSecsSinceEpoch(), 1'000'000'000);
        QCOMPARE(QFileInfo(dst).permissions(), mode);
        QCOMPARE(testenv::entry_names(_shm->path()), QStringList{"a.jpg"});
    }

    void injected_copy_failure_keeps_source_and_old_target_data() {
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("copy overwrite") << false << true;
        QTest::newRow("move overwrite") << true << true;
        QTest::newRow("move") << true << false;
    }

    void injected_copy_failure_keeps_source_and_old_target() {
        QFETCH(bool, moving);
        QFETCH(bool, overwrite);
        const QString src = d("a.jpg");
        put(src, "new");
        const QString dst = _shm->path() + "/a.jpg";
        if (overwrite) put(dst, "old");
        testing::fail_copies(true);
        QString err;
        const TargetMode mode = overwrite ? TargetMode::Overwrite : TargetMode::NoReplace;
        const bool ok = moving ? succeeded(move_file(src, dst, mode), &err) : succeeded(copy_file_keep(src, dst, mode), &err);
        // Switched off before the checks: a failing QVERIFY returns from the function at once and
        // would leave copies failing for the cases that follow.
        testing::fail_copies(false);
        QVERIFY(!ok);
        QCOMPARE(err, QString("IOError(5, 'Input/output error')"));
        QCOMPARE(testenv::read_file(src), QByteArray("new"));
        // With an old target only that one is left; without one the folder is empty, so the failed
        // copy left neither a part of itself nor a temporary.
        QCOMPARE(testenv::entry_names(_shm->path()), overwrite ? QStringList{"a.jpg"} : QStringList{});
        if (overwrite) QCOMPARE(testenv::read_file(dst), QByteArray("old"));
    }

    // Shares the rows of the other test; its "rename" row has no counterpart here and is skipped.
    void overwrite_replaces_in_one_step_data() { no_replace_never_replaces_data(); }

    void overwrite_replaces_in_one_step() {
        QFETCH(QString, op);
        if (op == "rename") QSKIP("no overwrite form");
        const QString src = d("a.jpg");
        put(src, "new");
        const QString dst = (op.startsWith('x') ? _shm->path() : _dir.path()) + "/b.jpg";
        put(dst, "old");
        QString err;
        const bool ok = op.endsWith("move") ? succeeded(move_file(src, dst, TargetMode::Overwrite), &err)
                                            : succeeded(copy_file_keep(src, dst, TargetMode::Overwrite), &err);
        QVERIFY2(ok, qPrintable(err));
        QCOMPARE(testenv::read_file(dst), QByteArray("new"));
        // Only the two copy rows keep the source: "copy" and "xcopy" end in "copy", "move" and
        // "xmove" do not.
        QCOMPARE(QFileInfo::exists(src), op.endsWith("copy"));
    }

    void move_from_a_source_that_cannot_be_removed_data() {
        QTest::addColumn<bool>("at_check");
        QTest::newRow("refused before the copy") << true;
        QTest::newRow("removal fails after the copy") << false;
    }

    void move_from_a_source_that_cannot_be_removed() {
        // The old target or the new copy stays, never neither; the source stays.
        QFETCH(bool, at_check);
        const QString src = d("a.jpg");
        put(src, "new");
        const QString dst = _shm->path() + "/a.jpg";
        put(dst, "old");
        // With at_check true the refusal comes while the move is still checking, before the target
        // is touched; with false it comes when the source is to be removed and the copy is already
        // in place.
        testing::refuse_source_removal(EROFS, at_check);
        QString err;
        const bool ok = succeeded(move_file(src, dst, TargetMode::Overwrite), &err);
        testing::refuse_source_removal(0, false);
        QVERIFY(!ok);
        QCOMPARE(testenv::read_file(src), QByteArray("new"));
        if (at_check) {
            QCOMPARE(err, os_error_text(EROFS));
            QCOMPARE(testenv::read_file(dst), QByteArray("old"));
        } else {
            // The text has to say that the copy exists, since the target now holds "new" although
            // the move counts as failed.
            QCOMPARE(err, "copied; the original could not be removed: " + os_error_text(EROFS));
            QCOMPARE(testenv::read_file(dst), QByteArray("new"));
        }
        QCOMPARE(testenv::entry_names(_shm->path()), QStringList{"a.jpg"});
    }

    void a_source_changed_after_its_copy_is_kept_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("rewritten in place") << "rewrite";
        QTest::newRow("replaced by another file") << "replace";
    }

    void a_source_changed_after_its_copy_is_kept() {
        // Another program saves the picture while it moves across volumes:
        // the copy holds the old version, the source the new; both stay.
        QFETCH(QString, how);
        const QString src = d("a.jpg");
        put(src, "old version");
        const QString dst = _shm->path() + "/a.jpg";
        bool done = false;
        // By the Place step the copy's bytes are already written, so a change made here reaches
        // only the source. The flag limits it to one change, and both versions are 11 bytes long,
        // so the size alone cannot reveal it.
        testing::set_disk_step_hook([&](testing::DiskStep step) {
            if (step != testing::DiskStep::Place || done) return;
            done = true;
            if (how == "rewrite") {
                QFile f(src);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("new version");
            } else {
                put(d("saved.tmp"), "new version");
                // Puts a different file under the source's name in one step, as programs do that
                // save to a temporary and rename it. An identity check on the name sees another
                // file here, whereas the rewrite row keeps the same one.
                QVERIFY(::rename(QFile::encodeName(d("saved.tmp")).constData(), QFile::encodeName(src).constData()) == 0);
            }
        });
        // The hook holds references to this function's locals, so it must be gone before they are,
        // also when a check returns early. Being declared after them, the guard runs first.
        const auto unhook = qScopeGuard([] { testing::set_disk_step_hook({}); });
        QString err;
        QVERIFY(!succeeded(move_file(src, dst, TargetMode::NoReplace), &err));
        // Shows that the hook ran; without it the failure could have had another cause.
        QVERIFY(done);
        QCOMPARE(err, QString("copied; the original was kept: SourceChanged('it changed after it was copied')"));
        QCOMPARE(testenv::read_file(src), QByteArray("new version"));
        QCOMPARE(testenv::read_file(dst), QByteArray("old version"));
    }

    void a_source_that_is_no_regular_file_is_never_read_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("moving");
        for (const bool moving : {false, true}) {
            const char* op = moving ? "move" : "copy";
            QTest::addRow("FIFO, %s", op) << "fifo" << moving;
            QTest::addRow("link to a device, %s", op) << "device" << moving;
        }
    }

    void a_source_that_is_no_regular_file_is_never_read() {
        // Named like a picture, a FIFO would hold the copy for ever and a
        // device fill the disk; either is refused, and nothing is written.
        QFETCH(QString, kind);
        QFETCH(bool, moving);
        const QString src = d("a.jpg");
        // unlink removes the name itself without opening it, so neither the FIFO nor the linked
        // device is touched, however the test ends.
        const auto cleanup = qScopeGuard([&] { ::unlink(QFile::encodeName(src).constData()); });
        if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(src).constData(), 0644), 0);
        else QVERIFY(QFile::link("/dev/null", src));
        const QString dst = _shm->path() + "/a.jpg";
        QString err;
        const bool ok = moving ? succeeded(move_file(src, dst, TargetMode::NoReplace), &err)
                               : succeeded(copy_file_keep(src, dst, TargetMode::NoReplace), &err);
        QVERIFY(!ok);
        QCOMPARE(err, QString("NotARegularFile('not a regular file')"));
        // A plain existence check follows links; this one also accepts the link itself, so it asks
        // just that the source's name is still there after a refused move.
        QVERIFY(exists_or_link(src));
        QCOMPARE(testenv::entry_names(_shm->path()), QStringList{});
        // Asks the lower layer directly: fill_from has to refuse such a source by itself and not
        // rely on the copy and move functions to check it first.
        PendingFile alone(d("b.jpg"));
        QVERIFY(!alone.fill_from(src));
        QCOMPARE(alone.error(), "not a regular file: '" + src + "'");
    }

    void flushes_come_before_the_file_is_in_place_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QList<int>>("steps");
        using S = testing::DiskStep;
        const auto list = [](std::initializer_list<S> s) {
            QList<int> out;
            for (const S x : s) out << int(x);
            return out;
        };
        // The order is what keeps files whole after a power cut. Data is flushed before the file
        // gets its name, so the name never leads to unwritten content, and the folder is flushed
        // after that so the name itself lasts.
        QTest::newRow("commit") << "commit" << list({S::Data, S::Place, S::Folder});
        // A move removes the source only after the copy's folder is flushed, and then flushes the
        // source's folder as well; removing it earlier could lose both after a power cut.
        QTest::newRow("copy") << "copy" << list({S::Written, S::Data, S::Place, S::Folder});
        QTest::newRow("move across volumes")
            << "xmove" << list({S::Written, S::Data, S::Place, S::Folder, S::RemoveSource, S::Folder});
        // A group replaces the three Data flushes with one flush of the file system and shares one
        // Folder flush, since all three targets lie in the same folder. No file is placed before
        // that common flush.
        QTest::newRow("group of three copies")
            << "group" << list({S::Written, S::Written, S::Written, S::FileSystem, S::Place, S::Place, S::Place, S::Folder});
    }

    void flushes_come_before_the_file_is_in_place() {
        QFETCH(QString, op);
        QFETCH(QList<int>, steps);
        // Made before recording starts, so that preparing the sources cannot add steps to the
        // list.
        for (int i = 0; i < 3; ++i) put(d(QString("s%1.jpg").arg(i)), content(i));
        testing::record_disk_steps(true);
        if (op == "commit") QVERIFY(commit_file(d("c.json"), "{}", CommitMode::Replace));
        if (op == "copy") QVERIFY(succeeded(copy_file_keep(d("s0.jpg"), _shm->path() + "/s0.jpg", TargetMode::NoReplace)));
        if (op == "xmove") QVERIFY(succeeded(move_file(d("s0.jpg"), _shm->path() + "/s0.jpg", TargetMode::NoReplace)));
        if (op == "group") {
            std::vector<FileTransfer> items;
            for (int i = 0; i < 3; ++i) items.push_back({d(QString("s%1.jpg").arg(i)), _shm->path() + QString("/s%1.jpg").arg(i)});
            for (const TransferOutcome& r : transfer_files(items, false)) QVERIFY2(r && r->ok(), qPrintable(r ? r->text() : QString()));
        }
        // Fetched while recording is still on, before it is switched off for the cases that
        // follow.
        const std::vector<testing::DiskStep> got = testing::recorded_disk_steps();
        testing::record_disk_steps(false);
        QList<int> seen;
        for (const testing::DiskStep s : got) seen << int(s);
        QCOMPARE(seen, steps);
    }

    void a_short_write_is_a_failure_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("commit") << "commit";
        QTest::newRow("commit, named temporary") << "named";
        QTest::newRow("copy") << "copy";
    }

    void a_short_write_is_a_failure() {
        // A small file-size limit cuts the write short, as a full disk would.
        QFETCH(QString, op);
        const QString target = d("out.bin");
        put(target, "old");
        put(d("big.bin"), QByteArray(64 * 1024, 'b'));
        // Done in a child because the limit holds for the whole process, and an ordinary user
        // cannot raise the hard limit again. The child's code tells the outcomes apart: 0 for the
        // expected error, 1 for a write that passed, 2 for another error, 3 when the limit could
        // not be set.
        const int code = in_child([&] {
            // Going over the limit sends SIGXFSZ, which by default ends the process. Ignored, it
            // lets the write fail with "File too large" instead, after at most 16 of the 64 KiB.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16 * 1024, 16 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
            testing::force_named_temporaries(op == "named");
            QString err;
            const bool ok = op == "copy" ? succeeded(copy_file_keep(d("big.bin"), target, TargetMode::Overwrite), &err)
                                         : testenv::succeeded(commit_file(target, QByteArray(64 * 1024, 'n'), CommitMode::Replace), &err);
            if (ok) return 1;
            return err.contains("File too large") ? 0 : 2;
        });
        QCOMPARE(code, 0);
        // The child wrote to a temporary and not to the target, so the parent still finds the old
        // content and no leftover file.
        QCOMPARE(testenv::read_file(target), QByteArray("old"));
        QCOMPARE(testenv::entry_names(_dir.path()), (QStringList{"big.bin", "out.bin"}));
    }

    void a_failed_flush_fails_every_item_data() {
        QTest::addColumn<bool>("moving");
        QTest::addColumn<int>("files");
        QTest::newRow("move of two files") << true << 2;
        QTest::newRow("copy of two files") << false << 2;
        QTest::newRow("move of one file") << true << 1;
    }

    // The flush of the copies fails (a failing disk): no item counts as done,
    // a move keeps every source, and no copy is left at its target.
    void a_failed_flush_fails_every_item() {
        QFETCH(bool, moving);
        QFETCH(int, files);
        const QString target = _shm->path() + "/into";
        QVERIFY(QDir().mkpath(target));
        std::vector<FileTransfer> items;
        for (int i = 0; i < files; ++i) {
            put(d(QString("f%1.jpg").arg(i)), content(i));
            items.push_back({d(QString("f%1.jpg").arg(i)), target + QString("/f%1.jpg").arg(i)});
        }
        testing::fail_flushes(EIO);
        const std::vector<TransferOutcome> out = transfer_files(items, moving);
        // Reset before the first check, as a check that fails would return with flushes still
        // failing.
        testing::fail_flushes(0);
        QCOMPARE(out.size(), size_t(files));
        for (int i = 0; i < files; ++i) {
            // An outcome without a value means the item was not started. Here each one was started
            // and failed, so each must carry an error naming its own source.
            QVERIFY(out[size_t(i)].has_value());
            QVERIFY2(!out[size_t(i)]->ok(), qPrintable(items[size_t(i)].from));
            QCOMPARE(out[size_t(i)]->error().text(), items[size_t(i)].from + ": IOError(5, 'Input/output error')");
            QCOMPARE(testenv::read_file(items[size_t(i)].from), content(i));
        }
        // An empty folder proves both that no copy was placed and that the temporaries were
        // cleared away.
        QCOMPARE(testenv::entry_names(target), QStringList{});
    }

    void a_killed_run_leaves_every_file_whole_data() {
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("named");
        QTest::addColumn<int>("step");  // the kill comes at this step of the run
        for (const bool moving : {false, true}) {
            for (const bool named : {false, true}) {
                // Copy: 5 written (1-5), the flush (6), 5 placed (7-11), the
                // folder (12); a move then removes 5 sources (13-17), their folder (18).
                const QList<int> steps = moving ? QList<int>{1, 6, 9, 12, 13, 15, 18} : QList<int>{1, 3, 6, 7, 9, 12};
                for (const int step : steps) {
                    QTest::addRow("%s, %s temporaries, killed at step %d", moving ? "move" : "copy",
                                  named ? "named" : "unnamed", step)
                        << moving << named << step;
                }
            }
        }
    }

    void a_killed_run_leaves_every_file_whole() {
        // Five files across volumes, killed at one step of the run.
        QFETCH(bool, moving);
        QFETCH(bool, named);
        QFETCH(int, step);
        const int n = 5;
        const QString target = _shm->path() + "/into";
        QVERIFY(QDir().mkpath(target));
        std::vector<FileTransfer> items;
        for (int i = 0; i < n; ++i) {
            put(d(QString("f%1.jpg").arg(i)), content(i));
            items.push_back({d(QString("f%1.jpg").arg(i)), target + QString("/f%1.jpg").arg(i)});
        }
        const int code = in_child([&] {
            testing::force_named_temporaries(named);
            int seen = 0;
            testing::set_disk_step_hook([&](testing::DiskStep) {
                // SIGKILL cannot be caught, so no destructor or clean-up code runs in the child,
                // much as in a crash. The counter covers the steps of all five files together.
                if (++seen == step) ::raise(SIGKILL);
            });
            transfer_files(items, moving);
            return 0;
        });
        // A result of 0 would mean that the run ended before reaching the chosen step, so the row
        // would have tested nothing.
        QCOMPARE(code, -SIGKILL);
        for (int i = 0; i < n; ++i) {
            const FileTransfer& item = items[size_t(i)];
            const bool at_source = QFileInfo::exists(item.from) && testenv::read_file(item.from) == content(i);
            const bool at_target = QFileInfo::exists(item.to) && testenv::read_file(item.to) == content(i);
            // At each moment one whole copy must exist: before its source is removed a file may be
            // at both places, but never at neither. Where the target's name exists, it has to lead
            // to the full content.
            QVERIFY2(at_source || at_target, qPrintable(item.from));
            if (QFileInfo::exists(item.to)) QVERIFY2(at_target, qPrintable(item.to));
        }
        // The next write in that folder takes the dead run's temporaries away
        // once nothing touched them for a minute.
        for (const QString& e : testenv::entry_names(target)) {
            // Only temporaries are dated back; placed files keep their times. Two minutes is past
            // the one-minute limit, so the test does not have to wait.
            if (!is_pending_temporary_name(e)) continue;
            QFile left(target + "/" + e);
            QVERIFY(left.open(QIODevice::ReadWrite));
            QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
        }
        QVERIFY(commit_file(target + "/next.json", "{}", CommitMode::Replace));
        for (const QString& e : testenv::entry_names(target)) QVERIFY2(!is_pending_temporary_name(e), qPrintable(e));
        // Which targets exist depends on the step of the kill, so the list is built from what is
        // there. The point is that nothing else, such as a leftover temporary, is in the folder.
        QStringList expected{"next.json"};
        for (int i = 0; i < n; ++i)
            if (QFileInfo::exists(items[size_t(i)].to)) expected << QString("f%1.jpg").arg(i);
        expected.sort();
        QCOMPARE(testenv::entry_names(target), expected);
    }

    void a_live_temporary_of_another_process_is_kept() {
        const QString folder = _shm->path() + "/shared";
        QVERIFY(QDir().mkpath(folder));
        // The first pipe tells the parent that the child's temporary is written, the second tells
        // the child to go on. Each side closes the ends it does not use: a write end still open in
        // the child itself would keep its read from ever seeing the end when the parent gives up.
        int ready[2], go[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(go) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // A temporary without a name would not appear in the folder, and the sweep would have
            // nothing to find.
            testing::force_named_temporaries(true);
            PendingFile file(folder + "/" + QString(240, 'c') + ".jpg");
            const bool written = file.is_open() && file.write("copy in progress");
            char byte = written ? 1 : 0;
            (void)!::write(ready[1], &byte, 1);
            // Blocks while the temporary is open, so the parent's sweep meets it in use. One byte
            // lets the child commit; end of input makes it leave with 2.
            if (::read(go[0], &byte, 1) != 1) ::_exit(2);  // the test gave up
            ::_exit(written && file.commit(CommitMode::NoReplace) ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        // However this test ends, the child wakes (its read sees the end) and is reaped.
        const auto reap = qScopeGuard([&] {
            ::close(go[1]);
            ::close(ready[0]);
            ::waitpid(child, nullptr, 0);
        });
        char byte = 0;
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        QCOMPARE(byte, char(1));
        // This process's first write there sweeps the folder: the live one stays.
        QVERIFY(commit_file(folder + "/other.json", "{}", CommitMode::Replace));
        // The commit above may already have swept the folder, so the sweep is also called
        // directly; it must report nothing removed.
        QCOMPARE(remove_stale_temporaries(folder), 0);
        QVERIFY(::write(go[1], &byte, 1) == 1);
        int status = 0;
        // Once the child is reaped here, the waitpid in the guard finds no such child and returns
        // with an error, which does no harm.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The commit could only place this content if the temporary survived both sweeps.
        QCOMPARE(testenv::read_file(folder + "/" + QString(240, 'c') + ".jpg"), QByteArray("copy in progress"));
    }

    void long_names_are_written_in_place_and_into_folders_data() {
        QTest::addColumn<int>("bytes");
        QTest::newRow("230 bytes") << 230;
        QTest::newRow("255 bytes") << 255;
    }

    void long_names_are_written_in_place_and_into_folders() {
        QFETCH(int, bytes);
        // The extension takes four bytes: 251 letters and ".jpg" make 255, the most common file
        // systems allow. A temporary named by adding something to such a name could not be
        // created.
        const QString name = QString(bytes - 4, QChar(u'n')) + ".jpg";
        for (const bool named : {false, true}) {
            testing::force_named_temporaries(named);
            const QString sub = _dir.path() + (named ? "/named" : "/unnamed");
            QVERIFY(QDir().mkpath(sub + "/copies"));
            QString err;
            QVERIFY2(testenv::succeeded(commit_file(sub + "/" + name, "first", CommitMode::NoReplace), &err), qPrintable(err));
            QVERIFY2(testenv::succeeded(commit_file(sub + "/" + name, "second", CommitMode::Replace), &err), qPrintable(err));
            QVERIFY2(succeeded(copy_file_keep(sub + "/" + name, sub + "/copies/" + name, TargetMode::NoReplace), &err), qPrintable(err));
            // Overwrite is needed because the second pass of the loop finds the file the first
            // pass moved to the same place.
            QVERIFY2(succeeded(move_file(sub + "/copies/" + name, _shm->path() + "/" + name, TargetMode::Overwrite), &err),
                     qPrintable(err));
            testing::force_named_temporaries(false);
            QCOMPARE(testenv::read_file(_shm->path() + "/" + name), QByteArray("second"));
            // The file and the copies folder are all that may remain, so no temporary was left by
            // the two commits.
            QCOMPARE(testenv::entry_names(sub), (QStringList{"copies", name}));
        }
    }

    void many_files_move_on_a_few_threads() {
        const int n = 3000;
        QVERIFY(QDir().mkpath(d("many")));
        std::vector<FileTransfer> items;
        for (int i = 0; i < n; ++i) {
            put(d("many/" + QString::number(i)), QByteArray::number(i));
            items.push_back({d("many/" + QString::number(i)), _shm->path() + "/" + QString::number(i)});
        }
        const int before = thread_count();
        int most = before, last_done = 0, calls = 0;
        TransferControl control;
        control.progress = [&](int done, int total) {
            QCOMPARE(total, n);
            // The count has to grow with each call. A failed check here leaves only the callback,
            // but the test is still marked as failed.
            QVERIFY(done > last_done);
            last_done = done;
            ++calls;
        };
        // Counted while the copies are being written.
        testing::set_disk_step_hook([&](testing::DiskStep step) {
            // Sampled at each written copy, since worker threads may be gone again by the time
            // transfer_files returns.
            if (step == testing::DiskStep::Written) most = std::max(most, thread_count());
        });
        int failed = 0;
        // Counts an item that was never started as well as one that ended in an error.
        for (const TransferOutcome& r : transfer_files(items, true, control)) failed += !(r && r->ok());
        testing::set_disk_step_hook({});
        QCOMPARE(failed, 0);
        QCOMPARE(last_done, n);
        // More than one call shows that progress is reported during the run and not just once at
        // the end.
        QVERIFY(calls > 1);
        QVERIFY(testenv::entry_names(d("many")).isEmpty());
        QCOMPARE(testenv::entry_names(_shm->path()).size(), n);
        // The first check shows that the work is shared among threads at all, the second that
        // their number is bounded: 3000 files may add at most 8, not one each.
        QVERIFY(most > before);
        QVERIFY2(most <= before + 8, qPrintable(QString("%1 -> %2").arg(before).arg(most)));
    }

    void cancel_starts_no_further_file() {
        QVERIFY(QDir().mkpath(d("many")));
        std::vector<FileTransfer> items;
        for (int i = 0; i < 600; ++i) {
            put(d("many/" + QString::number(i)), "x");
            items.push_back({d("many/" + QString::number(i)), _shm->path() + "/" + QString::number(i)});
        }
        // The control holds just a pointer to this flag, so it has to live until transfer_files
        // returns.
        std::atomic<bool> cancel{false};
        TransferControl control;
        control.cancel = &cancel;
        // The first report of progress already cancels, in the middle of the run, so some items
        // have been started and others not.
        control.progress = [&](int, int) { cancel = true; };
        const std::vector<TransferOutcome> out = transfer_files(items, false, control);
        int started = 0;
        for (const TransferOutcome& r : out) {
            // An item without an outcome was not started. The ones that were must have finished
            // well, and the number of files at the target equals theirs, so cancelling leaves no
            // half-done copy.
            started += r.has_value();
            if (r) QVERIFY(r->ok());
        }
        QVERIFY(started > 0 && started < 600);
        QCOMPARE(int(testenv::entry_names(_shm->path()).size()), started);
    }

    void same_file_by_identity() {
        put(d("a.jpg"), "x");
        QVERIFY(QFile::link(d("a.jpg"), d("link.jpg")));
        QVERIFY(::link(QFile::encodeName(d("a.jpg")).constData(), QFile::encodeName(d("hard.jpg")).constData()) == 0);
        // Holds the same byte as a.jpg, so a comparison by content would wrongly call them the
        // same file.
        put(d("other.jpg"), "x");
        QVERIFY(same_file(d("a.jpg"), d("link.jpg")));
        QVERIFY(same_file(d("a.jpg"), d("hard.jpg")));
        QVERIFY(same_file(d("a.jpg"), d("./a.jpg")));
        QVERIFY(!same_file(d("a.jpg"), d("other.jpg")));
        QVERIFY(!same_file(d("a.jpg"), d("gone.jpg")));
        QVERIFY(same_volume(d("a.jpg"), _dir.path()));
        // The cross-volume cases above rest on this: if both folders were on one file system, they
        // would not exercise the copying path.
        QVERIFY(!same_volume(d("a.jpg"), _shm->path()));
        // A missing file is on no volume, even if its folder is; the answer is false and not an
        // error.
        QVERIFY(!same_volume(d("gone.jpg"), _dir.path()));
    }
};

MOREL_TEST_MAIN(TestFileMoves)
#include "test_file_moves.moc"
