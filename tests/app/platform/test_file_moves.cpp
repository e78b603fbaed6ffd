#include "app/platform/file_moves.h"
#include "app/platform/safe_files.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

using namespace platform;

namespace {

void put(const QString& path, const QByteArray& bytes) { testenv::write_file(path, bytes); }

void set_old_time_and_mode(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000), QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
}

// Nothing but the named entries (no temporaries) in `folder`.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

class TestFileMoves : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    std::unique_ptr<QTemporaryDir> _shm;

    QString d(const QString& rel) { return _dir.filePath(rel); }

private Q_SLOTS:
    void init() {
        for (const QString& e : entries(_dir.path())) {
            QFileInfo(d(e)).isDir() ? (void)QDir(d(e)).removeRecursively() : (void)QFile::remove(d(e));
        }
        _shm = std::make_unique<QTemporaryDir>("/dev/shm/morel_moves-XXXXXX");
        QVERIFY(_shm->isValid());
    }

    void error_text() {
        QCOMPARE(os_error_text(21), QString("IsADirectory(21, 'Is a directory')"));
        QCOMPARE(os_error_text(17), QString("FileExists(17, 'File exists')"));
        QCOMPARE(os_error_text(2), QString("FileNotFound(2, 'No such file or directory')"));
    }

    void remove_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("file") << "file" << "";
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
        QCOMPARE(remove_file(p, &got), error.isEmpty());
        QCOMPARE(got, error);
        if (kind == "folder") QVERIFY(QFileInfo(p).isDir());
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
        const QString dst = (op.startsWith('x') ? _shm->path() : _dir.path()) + "/b.jpg";
        put(dst, "old");
        QString err;
        bool ok = false;
        if (op == "rename") ok = rename_file_no_replace(src, dst, &err);
        else if (op.endsWith("move")) ok = move_file(src, dst, TargetMode::NoReplace, &err);
        else ok = copy_file_keep(src, dst, TargetMode::NoReplace, &err);
        QVERIFY(!ok);
        QCOMPARE(err, QString("FileExists(17, 'File exists')"));
        QCOMPARE(testenv::read_file(dst), QByteArray("old"));
        QCOMPARE(testenv::read_file(src), QByteArray("new"));
        const QStringList expected = op.startsWith('x') ? QStringList{"b.jpg"} : QStringList{"a.jpg", "b.jpg"};
        QCOMPARE(entries(QFileInfo(dst).path()), expected);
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
        if (case_name == "long") dst = _shm->path() + "/" + QString(300, 'n') + ".jpg";
        if (case_name == "file_parent") {
            put(_shm->path() + "/plain", "x");
            dst = _shm->path() + "/plain/a.jpg";
        }
        if (case_name == "dir_target") {
            QVERIFY(QDir().mkdir(dst));
            mode = TargetMode::Overwrite;
        }
        for (const bool moving : {false, true}) {
            QString err;
            const bool ok = moving ? move_file(src, dst, mode, &err) : copy_file_keep(src, dst, mode, &err);
            QVERIFY(!ok);
            QCOMPARE(err, error);
        }
        if (QFileInfo(src).isFile()) QCOMPARE(testenv::read_file(src), QByteArray("data"));
        if (case_name == "dir_target") QCOMPARE(entries(dst), QStringList{});
        QCOMPARE(entries(_shm->path()).filter(".morel.tmp"), QStringList{});
    }

    void cross_volume_move_keeps_times_and_mode() {
        const QString src = d("a.jpg");
        put(src, QByteArray(300000, 'x'));
        set_old_time_and_mode(src);
        const QFileDevice::Permissions mode = QFileInfo(src).permissions();
        const QString dst = _shm->path() + "/a.jpg";
        QString err;
        QVERIFY2(move_file(src, dst, TargetMode::NoReplace, &err), qPrintable(err));
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(testenv::read_file(dst), QByteArray(300000, 'x'));
        QCOMPARE(QFileInfo(dst).lastModified().toSecsSinceEpoch(), 1'000'000'000);
        QCOMPARE(QFileInfo(dst).permissions(), mode);
        QCOMPARE(entries(_shm->path()), QStringList{"a.jpg"});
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
        const bool ok = moving ? move_file(src, dst, mode, &err) : copy_file_keep(src, dst, mode, &err);
        testing::fail_copies(false);
        QVERIFY(!ok);
        QCOMPARE(err, QString("IOError(5, 'Input/output error')"));
        QCOMPARE(testenv::read_file(src), QByteArray("new"));
        QCOMPARE(entries(_shm->path()), overwrite ? QStringList{"a.jpg"} : QStringList{});
        if (overwrite) QCOMPARE(testenv::read_file(dst), QByteArray("old"));
    }

    void overwrite_replaces_in_one_step_data() { no_replace_never_replaces_data(); }

    void overwrite_replaces_in_one_step() {
        QFETCH(QString, op);
        if (op == "rename") QSKIP("no overwrite form");
        const QString src = d("a.jpg");
        put(src, "new");
        const QString dst = (op.startsWith('x') ? _shm->path() : _dir.path()) + "/b.jpg";
        put(dst, "old");
        QString err;
        const bool ok = op.endsWith("move") ? move_file(src, dst, TargetMode::Overwrite, &err)
                                            : copy_file_keep(src, dst, TargetMode::Overwrite, &err);
        QVERIFY2(ok, qPrintable(err));
        QCOMPARE(testenv::read_file(dst), QByteArray("new"));
        QCOMPARE(QFileInfo::exists(src), op.endsWith("copy"));
    }

    void same_file_by_identity() {
        put(d("a.jpg"), "x");
        QVERIFY(QFile::link(d("a.jpg"), d("link.jpg")));
        QVERIFY(::link(QFile::encodeName(d("a.jpg")).constData(), QFile::encodeName(d("hard.jpg")).constData()) == 0);
        put(d("other.jpg"), "x");
        QVERIFY(same_file(d("a.jpg"), d("link.jpg")));
        QVERIFY(same_file(d("a.jpg"), d("hard.jpg")));
        QVERIFY(same_file(d("a.jpg"), d("./a.jpg")));
        QVERIFY(!same_file(d("a.jpg"), d("other.jpg")));
        QVERIFY(!same_file(d("a.jpg"), d("gone.jpg")));
        QVERIFY(same_volume(d("a.jpg"), _dir.path()));
        QVERIFY(!same_volume(d("a.jpg"), _shm->path()));
        QVERIFY(!same_volume(d("gone.jpg"), _dir.path()));
    }
};

MOREL_TEST_MAIN(TestFileMoves)
#include "test_file_moves.moc"
