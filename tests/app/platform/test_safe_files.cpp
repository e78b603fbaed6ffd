#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>

class TestSafeFiles : public QObject {
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    void init() {
        dir = testenv::sandbox_root() + "/files";
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }

    void atomic_write_replaces_whole_file() {
        const QString target = dir + "/a.json";
        testenv::write_file(target, "old content that is longer");
        QVERIFY(platform::write_file_atomic(target, "new"));
        QCOMPARE(testenv::read_file(target), QByteArray("new"));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"a.json"});
    }

    void failed_write_leaves_target_and_names_the_file() {
        // A folder standing where the temporary file must go.
        const QString target = dir + "/settings.json";
        testenv::write_file(target, "good");
        QDir().mkpath(dir + "/settings.tmp");
        QString error;
        QVERIFY(!platform::write_file_via_temp(target, dir + "/settings.tmp", "bad", &error));
        QVERIFY2(error.contains("settings.tmp"), qPrintable(error));
        QCOMPARE(testenv::read_file(target), QByteArray("good"));

        QVERIFY(!platform::write_file_atomic(dir + "/no_such_folder/x.json", "x", &error));
        QVERIFY(error.contains("x.json"));
    }

    void write_via_temp_does_not_write_through_a_link() {
        const QString victim = dir + "/victim.txt";
        testenv::write_file(victim, "keep");
        QVERIFY(QFile::link(victim, dir + "/out.tmp"));
        QVERIFY(!platform::write_file_via_temp(dir + "/out.json", dir + "/out.tmp", "data"));
        QCOMPARE(testenv::read_file(victim), QByteArray("keep"));
    }

    void rename_no_replace_never_overwrites() {
        testenv::write_file(dir + "/a", "A");
        testenv::write_file(dir + "/b", "B");
        QString error;
        QVERIFY(!platform::rename_no_replace(dir + "/a", dir + "/b", &error));
        QVERIFY(!error.isEmpty());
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
        QVERIFY(!platform::make_dirs(dir + "/blocker/child", &error));
        QVERIFY(error.contains("blocker"));
        QVERIFY(platform::make_dirs(dir + "/x/y/z"));
        QVERIFY(platform::make_dirs(dir + "/x/y/z"));
    }

    void path_identity_is_exact_on_linux() {
        QVERIFY(!platform::file_names_fold_case());
        QVERIFY(!platform::same_path(dir + "/X.jpg", dir + "/x.jpg"));
        QVERIFY(platform::same_path(dir + "/./sub/../x.jpg", dir + "/x.jpg"));
    }
};

MOREL_TEST_MAIN(TestSafeFiles)
#include "test_safe_files.moc"
