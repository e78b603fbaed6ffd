/*
 * Checks where the program keeps its files and what it does to them at a start: computing the
 * paths, creating the folders, moving files from earlier places, and clearing old temp entries and
 * logs. The tests work on real folders named by environment variables and share them, so a test
 * that needs a clean start first deletes the three program folders. Ages are faked by backdating
 * entries, and warnings are read from captured standard error. Qt Test runs the slots in the order
 * they are declared, which the first test relies on.
 */
#include "app/core/paths.h"
#include "app/platform/user_dirs.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/time.h>

namespace {

// Sets both access and modification time to now minus the given days, so 2 days means 172,800
// seconds back. Call it after the last write to the entry, since writing refreshes the time again.
// A failing QVERIFY leaves only this helper; the calling test is marked failed but goes on.
void set_age_days(const QString& path, int days) {
    const qint64 secs = QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400;
    struct timeval times[2] = {{static_cast<time_t>(secs), 0}, {static_cast<time_t>(secs), 0}};
    // lutimes changes a symbolic link itself, where utimes would change its target. The clear_temp
    // test needs links that are older than what they point to.
    QVERIFY(::lutimes(QFile::encodeName(path).constData(), times) == 0);
}

}  // namespace

class TestPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected paths are built from the same variables the code reads, so those must hold
    // absolute folders without a closing slash; anything else is replaced or trimmed, as the next
    // test shows.
    void layout_follows_the_freedesktop_folders() {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString state = qEnvironmentVariable("XDG_STATE_HOME");
        const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        QCOMPARE(paths::PREFS_FILE(), config + "/morelimagetool/settings.json");
        QCOMPARE(paths::EARLIER_VISUAL_EDITOR_SETTINGS_FILE(), config + "/morelimagetool/visual_editor.ini");
        QCOMPARE(paths::LOG_DIR(), state + "/morelimagetool/logs");
        QCOMPARE(paths::HISTORY_FILE(), state + "/morelimagetool/recent.json");
        QCOMPARE(paths::IMAGE_MANAGER_STATE_FILE(), state + "/morelimagetool/image_manager_state.json");
        QCOMPARE(paths::TEMP_DIR(), cache + "/morelimagetool/temp");
        // Computing the paths creates nothing.
        QVERIFY(!QFileInfo::exists(paths::APP_FOLDER()));
        // This holds only while nothing has created the folders yet: ensure_dirs is first called
        // by a later slot.
        QVERIFY(!QFileInfo::exists(paths::STATE_FOLDER()));
    }

    // One variable per row is tried with three values: an absolute path loses its closing slash, a
    // relative path is ignored, and an unset variable gives the same home subfolder as a relative
    // one.
    void base_folders_fall_back_to_the_home_folder() {
        QFETCH(QByteArray, var);
        QFETCH(QString, home_sub);
        const QByteArray saved = qgetenv(var);
        auto base = [&] {
            if (var == "XDG_CONFIG_HOME") return platform::config_home();
            if (var == "XDG_STATE_HOME") return platform::state_home();
            if (var == "XDG_CACHE_HOME") return platform::cache_home();
            return platform::data_home();
        };
        qputenv(var, "/tmp/xdg/");
        QCOMPARE(base(), QStringLiteral("/tmp/xdg"));
        qputenv(var, "relative/is/ignored");
        QCOMPARE(base(), QDir::homePath() + home_sub);
        qunsetenv(var);
        QCOMPARE(base(), QDir::homePath() + home_sub);
        // Later tests build their paths from these variables, so the saved value has to go back.
        qputenv(var, saved);
    }
    void base_folders_fall_back_to_the_home_folder_data() {
        QTest::addColumn<QByteArray>("var");
        QTest::addColumn<QString>("home_sub");
        QTest::newRow("config") << QByteArray("XDG_CONFIG_HOME") << "/.config";
        QTest::newRow("state") << QByteArray("XDG_STATE_HOME") << "/.local/state";
        QTest::newRow("cache") << QByteArray("XDG_CACHE_HOME") << "/.cache";
        QTest::newRow("data") << QByteArray("XDG_DATA_HOME") << "/.local/share";
    }

    void ensure_dirs_makes_the_layout_and_warns_per_refused_folder() {
        for (const QString& dir : {paths::APP_FOLDER(), paths::STATE_FOLDER(), paths::CACHE_FOLDER()})
            QDir(dir).removeRecursively();
        // A folder cannot be created where a plain file has the same name, which gives exactly one
        // refused folder.
        testenv::write_file(paths::PREFS_DIR(), "a plain file where the folder belongs");
        testenv::StderrCapture err;
        paths::ensure_dirs();
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith("[paths] WARNING: could not create " + paths::PREFS_DIR() + ": "));
        // One refused folder must not keep the others from being made.
        for (const QString& dir : {paths::LOG_DIR(), paths::TEMP_DIR(), paths::HISTORY_DIR()})
            QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));

        // With the obstacle gone the missing folder is made. The second call finds everything
        // present and must stay as silent as the first.
        QFile::remove(paths::PREFS_DIR());
        testenv::StderrCapture again;
        paths::ensure_dirs();
        paths::ensure_dirs();
        QCOMPARE(again.text(), QString());
        QVERIFY(QFileInfo(paths::PREFS_DIR()).isDir());
        // Nothing but the program's own folders under the base folders.
        QCOMPARE(QDir(qEnvironmentVariable("XDG_CACHE_HOME") + "/morelimagetool").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"temp"});
    }

    // Earlier versions kept everything under APPDATA (else the config home):
    // one start moves each file to its present place and leaves no empty
    // folder behind; a file already at its new place is never replaced.
    void earlier_files_are_moved_once() {
        for (const QString& dir : {paths::APP_FOLDER(), paths::STATE_FOLDER(), paths::CACHE_FOLDER()})
            QDir(dir).removeRecursively();
        const QString roaming = qEnvironmentVariable("APPDATA");
        const QString local = qEnvironmentVariable("LOCALAPPDATA");
        // The earlier files lie under three differently spelled folders in APPDATA:
        // MorelImageTool, Morel-Image-Tool and Morel. LOCALAPPDATA holds one more MorelImageTool.
        const QString old_app = roaming + "/MorelImageTool";
        testenv::write_file(old_app + "/prefs/settings.json", "{\"prefs\": 1}");
        testenv::write_file(old_app + "/history/recent.json", "[\"/p\"]");
        testenv::write_file(old_app + "/logs/morel_2026-01-01.log", "old log");
        testenv::write_file(old_app + "/logs/morel_2026-01-02.log", "older copy");
        testenv::write_file(old_app + "/temp/scratch.tmp", "s");
        // Two days is an age that clear_temp also treats as old in the test further down. After
        // the start the earlier temp folder must be gone.
        set_age_days(old_app + "/temp/scratch.tmp", 2);
        // Folders that hold no files are made too, because the start has to remove these as well
        // as the ones it empties.
        QVERIFY(QDir().mkpath(old_app + "/cache/thumbnails"));
        QVERIFY(QDir().mkpath(local + "/MorelImageTool/models"));
        testenv::write_file(roaming + "/Morel-Image-Tool/image_manager_state.json", "{\"library_root\": \"/l\"}");
        testenv::write_file(roaming + "/Morel/VisualEditor.ini", "[General]\n");
        // Already at its new place from a later start: it stays as it is.
        testenv::write_file(paths::LOG_DIR() + "/morel_2026-01-02.log", "present");

        testenv::StderrCapture err;
        paths::ensure_dirs();
        // A file left behind because its new place is taken gives no warning, unlike a move that
        // fails.
        QCOMPARE(err.text(), QString());

        QCOMPARE(testenv::read_file(paths::PREFS_FILE()), QByteArray("{\"prefs\": 1}"));
        QCOMPARE(testenv::read_file(paths::HISTORY_FILE()), QByteArray("[\"/p\"]"));
        QCOMPARE(testenv::read_file(paths::LOG_DIR() + "/morel_2026-01-01.log"), QByteArray("old log"));
        QCOMPARE(testenv::read_file(paths::LOG_DIR() + "/morel_2026-01-02.log"), QByteArray("present"));
        QCOMPARE(testenv::read_file(paths::IMAGE_MANAGER_STATE_FILE()), QByteArray("{\"library_root\": \"/l\"}"));
        QCOMPARE(testenv::read_file(paths::EARLIER_VISUAL_EDITOR_SETTINGS_FILE()), QByteArray("[General]\n"));
        // The one file that could not go stays, with the folders that hold it.
        QCOMPARE(testenv::read_file(old_app + "/logs/morel_2026-01-02.log"), QByteArray("older copy"));
        // Hidden entries are listed as well, so a leftover the program did not clean up would show
        // here.
        QCOMPARE(QDir(old_app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"logs"});
        // The other two spellings are gone, since their only file has moved. MorelImageTool stays
        // because its logs folder still holds a file.
        QCOMPARE(QDir(roaming).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"MorelImageTool"});
        QVERIFY(!QFileInfo::exists(local + "/MorelImageTool"));

        // A second start finds nothing more to do.
        testenv::StderrCapture again;
        paths::ensure_dirs();
        QCOMPARE(again.text(), QString());
        QCOMPARE(testenv::read_file(paths::LOG_DIR() + "/morel_2026-01-02.log"), QByteArray("present"));
        // The next test uses the same earlier folder and must not find this log in it.
        QDir(old_app).removeRecursively();
    }

    // A file that cannot be moved stays where it is and is named.
    void earlier_file_that_cannot_move_stays() {
        for (const QString& dir : {paths::APP_FOLDER(), paths::STATE_FOLDER(), paths::CACHE_FOLDER()})
            QDir(dir).removeRecursively();
        const QString old_file = qEnvironmentVariable("APPDATA") + "/MorelImageTool/prefs/settings.json";
        testenv::write_file(old_file, "keep me");
        // A plain file where the new folder belongs.
        testenv::write_file(paths::APP_FOLDER(), "in the way");
        testenv::StderrCapture err;
        // Called directly and not through ensure_dirs, which would add its own warnings about the
        // folders it cannot create.
        paths::move_earlier_files();
        const QString text = err.text();
        // Only the start is compared, as the reason after the colon is left open.
        QVERIFY2(text.startsWith("[paths] WARNING: could not move " + old_file + " to " + paths::PREFS_FILE() + ": "),
                 qPrintable(text));
        QCOMPARE(testenv::read_file(old_file), QByteArray("keep me"));
        // Later tests call ensure_dirs, which needs this name free for a folder.
        QFile::remove(paths::APP_FOLDER());
        QDir(qEnvironmentVariable("APPDATA") + "/MorelImageTool").removeRecursively();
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
        // The links cover a folder target at the top level, the same target inside a tree that is
        // to be deleted, and a target that does not exist. Following either of the first two would
        // delete keep.txt.
        QVERIFY(QFile::link(outside, temp + "/link_to_folder"));
        QVERIFY(QFile::link(outside, temp + "/tree/inner_link"));
        QVERIFY(QFile::link(temp + "/missing", temp + "/broken_link"));
        // Backdating comes after everything is created, since adding an entry to a folder
        // refreshes that folder's time. Changing the times of a child does not touch its parent.
        // Left fresh are fresh.txt and in_use/now.txt.
        for (const QString old : {"a.txt", ".hidden", "tree/deep/b.txt", "tree/deep", "tree/inner_link", "tree",
                                 "link_to_folder", "broken_link", "in_use/old.txt", "in_use"})
            set_age_days(temp + "/" + old, 2);
        set_age_days(outside, 0);  // a link goes by its own age, not its target's

        paths::clear_temp();

        QVERIFY(QFileInfo(temp).isDir());
        // QDir lists broken links only with the System filter; without it a leftover broken_link
        // would go unnoticed.
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"fresh.txt", "in_use"}));
        // The folder and old.txt are both two days old, yet one fresh file inside keeps the whole
        // folder, old file included.
        QCOMPARE(QDir(temp + "/in_use").entryList(QDir::Files), QStringList({"now.txt", "old.txt"}));
        QCOMPARE(testenv::read_file(outside + "/keep.txt"), QByteArray("keep"));
    }

    void purge_old_logs_deletes_only_old_top_level_logs() {
        paths::ensure_dirs();
        const QString logs = paths::LOG_DIR();
        // The ages 29 and 40 lie on either side of the limit, so a log of 29 days stays and one of
        // 40 days goes.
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
        // Old enough and rightly named, but in a subfolder, which the purge must not enter.
        testenv::write_file(logs + "/sub/old.log", "x");
        set_age_days(logs + "/sub/old.log", 40);
        // A folder whose name ends in .log must not be taken for a log file.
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
