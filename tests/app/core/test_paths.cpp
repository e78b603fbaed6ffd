#include "app/core/paths.h"
#include "app/platform/user_dirs.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/time.h>

namespace {

void set_age_days(const QString& path, int days) {
    const qint64 secs = QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400;
    struct timeval times[2] = {{static_cast<time_t>(secs), 0}, {static_cast<time_t>(secs), 0}};
    QVERIFY(::lutimes(QFile::encodeName(path).constData(), times) == 0);
}

}  // namespace

class TestPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout_is_built_from_the_base_folders() {
        const QString roaming = qEnvironmentVariable("APPDATA");
        const QString local = qEnvironmentVariable("LOCALAPPDATA");
        QCOMPARE(paths::APP_FOLDER(), roaming + "/MorelImageTool");
        QCOMPARE(paths::APP_LOCAL_FOLDER(), local + "/MorelImageTool");
        QCOMPARE(paths::PREFS_FILE(), roaming + "/MorelImageTool/prefs/settings.json");
        QCOMPARE(paths::HISTORY_FILE(), roaming + "/MorelImageTool/history/recent.json");
        QCOMPARE(paths::THUMB_DIR(), roaming + "/MorelImageTool/cache/thumbnails");
        QCOMPARE(paths::MODEL_DIR(), local + "/MorelImageTool/models");
        // Computing the paths creates nothing.
        QVERIFY(!QFileInfo::exists(paths::APP_FOLDER()));
    }

    void base_folders_fall_back_to_xdg_data() {
        QFETCH(QByteArray, var);
        QFETCH(QByteArray, xdg_var);
        QFETCH(QString, home_sub);
        const QByteArray saved = qgetenv(var), saved_xdg = qgetenv(xdg_var);
        const bool roaming = var == "APPDATA";
        auto base = [&] { return roaming ? platform::roaming_base_dir() : platform::local_base_dir(); };

        qputenv(var, "/tmp/explicit");
        QCOMPARE(base(), QStringLiteral("/tmp/explicit"));
        qunsetenv(var);
        qputenv(xdg_var, "/tmp/xdg");
        QCOMPARE(base(), QStringLiteral("/tmp/xdg"));
        qunsetenv(xdg_var);
        QCOMPARE(base(), QDir::homePath() + home_sub);

        qputenv(var, saved);
        qputenv(xdg_var, saved_xdg);
    }
    void base_folders_fall_back_to_xdg_data_data() {
        QTest::addColumn<QByteArray>("var");
        QTest::addColumn<QByteArray>("xdg_var");
        QTest::addColumn<QString>("home_sub");
        QTest::newRow("roaming") << QByteArray("APPDATA") << QByteArray("XDG_CONFIG_HOME") << "/.config";
        QTest::newRow("local") << QByteArray("LOCALAPPDATA") << QByteArray("XDG_DATA_HOME") << "/.local/share";
    }

    void ensure_dirs_makes_the_layout_and_warns_per_refused_folder() {
        QDir(paths::APP_FOLDER()).removeRecursively();
        QDir().mkpath(paths::APP_FOLDER());
        testenv::write_file(paths::PREFS_DIR(), "a plain file where the folder belongs");
        testenv::StderrCapture err;
        paths::ensure_dirs();
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith("[paths] WARNING: could not create " + paths::PREFS_DIR() + ": "));
        for (const QString& dir : {paths::LOG_DIR(), paths::TEMP_DIR(), paths::THUMB_DIR(), paths::HISTORY_DIR(),
                                   paths::MODEL_DIR()})
            QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));

        QFile::remove(paths::PREFS_DIR());
        testenv::StderrCapture again;
        paths::ensure_dirs();
        paths::ensure_dirs();
        QCOMPARE(again.text(), QString());
        QVERIFY(QFileInfo(paths::PREFS_DIR()).isDir());
    }

    void clear_temp_removes_only_old_entries_without_following_links() {
        paths::ensure_dirs();
        const QString temp = paths::TEMP_DIR();
        const QString outside = testenv::sandbox_root() + "/outside";
        testenv::write_file(outside + "/keep.txt", "keep");
        testenv::write_file(temp + "/a.txt", "a");
        testenv::write_file(temp + "/.hidden", "h");
        testenv::write_file(temp + "/tree/deep/b.txt", "b");
        testenv::write_file(temp + "/fresh.txt", "f");
        testenv::write_file(temp + "/in_use/old.txt", "o");
        testenv::write_file(temp + "/in_use/now.txt", "n");
        QVERIFY(QFile::link(outside, temp + "/link_to_folder"));
        QVERIFY(QFile::link(outside, temp + "/tree/inner_link"));
        QVERIFY(QFile::link(temp + "/missing", temp + "/broken_link"));
        for (const QString& old : {"a.txt", ".hidden", "tree/deep/b.txt", "tree/deep", "tree/inner_link", "tree",
                                   "link_to_folder", "broken_link", "in_use/old.txt", "in_use"})
            set_age_days(temp + "/" + old, 2);
        set_age_days(outside, 0);  // a link goes by its own age, not its target's

        paths::clear_temp();

        QVERIFY(QFileInfo(temp).isDir());
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"fresh.txt", "in_use"}));
        QCOMPARE(QDir(temp + "/in_use").entryList(QDir::Files), QStringList({"now.txt", "old.txt"}));
        QCOMPARE(testenv::read_file(outside + "/keep.txt"), QByteArray("keep"));
    }

    void purge_old_logs_deletes_only_old_top_level_logs() {
        paths::ensure_dirs();
        const QString logs = paths::LOG_DIR();
        struct Entry { QString name; int age_days; bool survives; };
        const QList<Entry> entries = {
            {"morel_2026-01-01.log", 40, false},
            {"morel_recent.log", 29, true},
            {"notes.txt", 40, true},
            {"UPPER.LOG", 40, true},  // letter case matters on Linux
        };
        for (const Entry& e : entries) {
            testenv::write_file(logs + "/" + e.name, "x");
            set_age_days(logs + "/" + e.name, e.age_days);
        }
        testenv::write_file(logs + "/sub/old.log", "x");
        set_age_days(logs + "/sub/old.log", 40);
        QDir().mkpath(logs + "/folder.log");
        set_age_days(logs + "/folder.log", 40);

        paths::purge_old_logs();

        for (const Entry& e : entries) QCOMPARE(QFileInfo::exists(logs + "/" + e.name), e.survives);
        QVERIFY(QFileInfo::exists(logs + "/sub/old.log"));
        QVERIFY(QFileInfo(logs + "/folder.log").isDir());
    }
};

MOREL_TEST_MAIN(TestPaths)
#include "test_paths.moc"
