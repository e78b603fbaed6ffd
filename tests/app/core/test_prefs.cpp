/*
 * Drives the preference store against real files and checks what ends up on disk, in memory and in
 * the warnings on stderr. A typical test puts a settings file in place or leaves it out,
 * constructs a Prefs, which loads or creates the file, changes values, and then compares the raw
 * bytes or a freshly constructed store. The files are the state shared between stores, threads and
 * processes, so the preference folder is removed before each test. Later groups cover values of
 * the wrong type, the move of an earlier editor's list into the settings, and several stores that
 * write over each other.
 */
#include "app/core/paths.h"
#include "app/core/prefs.h"
#include "support/test_env.h"
#include "app/platform/safe_files.h"

#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace {

// The comparisons are byte for byte, so key order, the two-space indent and the lack of a final
// newline all matter. The 19 keys do not include show_welcome or visual_editor_recent_files; those
// reach the file only once something sets them.
const QByteArray kDefaultsText =
    "{\n"
    "  \"window_x\": 100,\n"
    "  \"window_y\": 100,\n"
    "  \"window_width\": 1100,\n"
    "  \"window_height\": 750,\n"
    "  \"window_maximized\": false,\n"
    "  \"last_project_dir\": \"\",\n"
    "  \"last_crop2_input_dir\": \"\",\n"
    "  \"last_export_dir\": \"\",\n"
    "  \"pipeline_rename\": true,\n"
    "  \"pipeline_resize\": true,\n"
    "  \"pipeline_crop\": true,\n"
    "  \"pipeline_long_edge\": 1600,\n"
    "  \"pipeline_crop_padding\": 10,\n"
    "  \"thumb_size\": 160,\n"
    "  \"imgmgr_sort\": \"name\",\n"
    "  \"theme\": \"dark\",\n"
    "  \"show_tooltips\": true,\n"
    "  \"confirm_on_overwrite\": true,\n"
    "  \"log_level\": \"INFO\"\n"
    "}";

using Json = Prefs::Json;

// What the typed accessors read, in one line.
QString typed_view(const Prefs& p) {
    // The flags are printed as 0 or 1 and the recent files are joined with '|', so one string
    // comparison covers all the accessors and shows the whole state when it fails.
    const QRect g = p.window_geometry();
    return QString("geometry=%1,%2,%3,%4 maximized=%5 project=%6 welcome=%7 recent=%8")
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .arg(int(p.window_maximized()))
        .arg(p.last_project_dir())
        .arg(int(p.show_welcome()))
        .arg(p.visual_editor_recent_files().join('|'));
}

// welcome=1 has no key behind it in the default text: the accessor itself supplies true when the
// key is absent.
const QString kDefaultView = "geometry=100,100,1100,750 maximized=0 project= welcome=1 recent=";

QString earlier_editor_file() {
    return paths::PREFS_DIR() + "/visual_editor.ini";
}

// The earlier visual editor's own file as it wrote it: the recent files
// under "recentFiles" (none: the key absent, another one there).
void write_earlier_editor_file(const QString& path, const std::optional<QStringList>& recent) {
    // The folder may not exist, since init() removes it and the oldest location is never created
    // elsewhere in these tests.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    if (recent) {
        // An empty list still writes the key, which is a different case from nullopt, where the
        // key is absent.
        ini.setValue("recentFiles", *recent);
    } else {
        ini.setValue("windowState", 3);
    }
    // Forces the write now, so that the status below covers it and the file is complete before a
    // Prefs looks for it.
    ini.sync();
    QCOMPARE(ini.status(), QSettings::NoError);
}

// Reads the file without going through Prefs, so checks see the stored key and JSON type and not a
// value that an accessor has already replaced with a default.
Json saved_json() {
    return Json::parse(testenv::read_file(paths::PREFS_FILE()).toStdString());
}

}  // namespace

class TestPrefs : public QObject {
    Q_OBJECT

    QString file() const { return paths::PREFS_FILE(); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a Prefs
    // built without further setup meets a first start.
    void init() { QDir(paths::PREFS_DIR()).removeRecursively(); }

    void first_start_writes_the_defaults_byte_exact() {
        // The capture has to exist before the store, because loading and its warnings happen in
        // the constructor.
        testenv::StderrCapture err;
        Prefs p;
        QCOMPARE(err.text(), QString());
        // Construction alone has written the file; no set() or save() was needed.
        QCOMPARE(testenv::read_file(file()), kDefaultsText);
        QCOMPARE(p.get("theme"), Json("dark"));
        QCOMPARE(p.get("window_maximized"), Json(false));
        QCOMPARE(p.description(), "<Prefs file=" + file() + " keys=19>");
        // The temporary file must not outlive a successful write.
        QVERIFY(!QFileInfo::exists(paths::PREFS_DIR() + "/settings.tmp"));
    }

    void unreadable_file_warns_once_and_resets() {
        QFETCH(QByteArray, content);
        testenv::write_file(file(), content);
        testenv::StderrCapture err;
        Prefs p;
        // Skipping empty parts drops the piece after the final newline, so the count is the number
        // of warnings.
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("[prefs] WARNING: could not load settings ("), qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith("); resetting to defaults."));
        // The bad content is replaced on disk at once, so the next start would find a valid file.
        QCOMPARE(testenv::read_file(file()), kDefaultsText);
    }
    void unreadable_file_warns_once_and_resets_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("invalid json") << QByteArray("{not json");
        QTest::newRow("empty") << QByteArray();
        // What follows the mark is a valid empty object, so this row shows that the mark by itself
        // makes the file unreadable.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
        // This row and the next three are valid JSON, but the top level is not an object, and that
        // counts as unreadable too.
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("text") << QByteArray("\"x\"");
        QTest::newRow("null") << QByteArray("null");
        // The bytes FF and FE cannot occur in UTF-8, so the file is refused although its JSON
        // structure is complete.
        QTest::newRow("invalid utf-8") << QByteArray("{\"theme\": \"\xff\xfe\"}");
    }

    void load_merges_file_over_defaults_in_order() {
        testenv::write_file(file(), "{\"custom\": [1, {}], \"theme\": \"light\", \"last_project_dir\": \"\"}");
        Prefs p;
        // Loading rewrites nothing.
        QCOMPARE(testenv::read_file(file()), QByteArray("{\"custom\": [1, {}], \"theme\": \"light\", \"last_project_dir\": \"\"}"));
        QCOMPARE(p.get("theme"), Json("light"));
        // A key that is present wins over the fallback even when its value is an empty string; the
        // fallback serves absent keys only.
        QCOMPARE(p.get("last_project_dir", "fallback"), Json(""));
        QCOMPARE(p.get("unknown", 7), Json(7));
        QVERIFY(p.get("unknown").is_null());

        p.set("window_x", 5);
        p.set("zeta", "ü\\\"");
        // The expected text is built from the defaults because known keys keep their default
        // places whatever their order in the file. Here "custom" came first in the file, yet it is
        // written after the 19 known keys, followed by the newly set "zeta".
        QByteArray expected = kDefaultsText;
        expected.replace("\"window_x\": 100", "\"window_x\": 5");
        expected.replace("\"theme\": \"dark\"", "\"theme\": \"light\"");
        expected.chop(2);  // "\n}"
        expected += ",\n  \"custom\": [\n    1,\n    {}\n  ],\n  \"zeta\": \"\xC3\xBC\\\\\\\"\"\n}";
        QCOMPARE(testenv::read_file(file()), expected);

        // A reset also drops the unknown keys "custom" and "zeta", not just changed values.
        p.reset_to_defaults();
        QCOMPARE(testenv::read_file(file()), kDefaultsText);
    }

    void set_many_writes_once_in_order_and_keeps_places() {
        Prefs p;
        p.set_many({{"window_maximized", true}, {"extra", 1}, {"window_x", 3}});
        const Json saved = Json::parse(testenv::read_file(file()).toStdString());
        // Two of the three keys already exist among the 19 defaults, so just "extra" adds to the
        // count.
        QCOMPARE(saved.size(), size_t(20));
        QCOMPARE(saved["window_x"], Json(3));
        // window_x was given last but stays first in the file, because changing a known key does
        // not move it; the new key goes to the end.
        QCOMPARE(saved.begin().key(), std::string("window_x"));
        QCOMPARE((--saved.end()).key(), std::string("extra"));

        const QByteArray before = testenv::read_file(file());
        // An empty change set and a save without changes must leave the bytes as they are.
        p.set_many({});
        p.save();
        QCOMPARE(testenv::read_file(file()), before);
    }

    void get_path_only_for_existing_paths() {
        QFETCH(QString, value);
        QFETCH(bool, found);
        Prefs p;
        p.set("last_project_dir", value.toStdString());
        QCOMPARE(p.get_path("last_project_dir").isEmpty(), !found);
    }
    void get_path_only_for_existing_paths_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");
        // Data functions run before init(), so this file has to lie outside the preference folder
        // to be there when the rows run.
        testenv::write_file(testenv::sandbox_root() + "/a_file.txt", "x");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("missing") << testenv::sandbox_root() + "/nope" << false;
        // Folders and files both count as existing; the path need not be a directory.
        QTest::newRow("folder") << testenv::sandbox_root() << true;
        QTest::newRow("file") << testenv::sandbox_root() + "/a_file.txt" << true;
    }

    void write_failure_warns_keeps_memory_and_old_file() {
        Prefs p;
        const QByteArray before = testenv::read_file(file());
        // A crash between writing and renaming, twice.
        platform::testing::fail_before_rename(true);
        testenv::StderrCapture err;
        // Each failed write gives its own warning, hence two lines, and the value in memory moves
        // on: "light", then "blue". The file keeps its old bytes because the new content never
        // replaces it.
        p.set("theme", "light");
        p.set("theme", "blue");
        // Switched off before the checks, since a failing check returns from the test at once and
        // would leave the failure on for the tests that follow.
        platform::testing::fail_before_rename(false);
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("[prefs] WARNING: could not save settings: "));
        QCOMPARE(p.get("theme"), Json("blue"));
        QCOMPARE(testenv::read_file(file()), before);
    }

    void missing_folder_is_created_at_write() {
        Prefs p;
        // The folder vanishes under a store that is already loaded, so the write itself has to
        // create it again.
        QDir(paths::PREFS_DIR()).removeRecursively();
        p.set("theme", "x");
        QVERIFY(QFileInfo::exists(file()));
    }

    void two_writers_at_once_lose_neither_change() {
        // Two instances stand for the launcher and the image manager, each
        // writing its own keys many times while the other does too.
        Prefs().save();
        // Must stay a constant with a constant initializer: the lambda below reads it without
        // capturing it.
        const int rounds = 40;
        // Each call builds its own Prefs, so the two threads share the file but no object. A store
        // that wrote back just its own loaded state would erase the other's keys.
        auto writer = [](const QString& prefix) {
            Prefs p;
            for (int i = 0; i < rounds; ++i) p.set(prefix + QString::number(i), i);
        };
        QThread* other = QThread::create(writer, QString("viewer_"));
        other->start();
        writer("launcher_");
        // The thread has to end before it is deleted, and before the check below reads the file.
        other->wait();
        delete other;
        Prefs after;
        for (int i = 0; i < rounds; ++i) {
            QCOMPARE(after.get("launcher_" + QString::number(i)), Json(i));
            QCOMPARE(after.get("viewer_" + QString::number(i)), Json(i));
        }
        // Without the Hidden filter, leftover temporary or lock files whose names start with a dot
        // would go unnoticed.
        QCOMPARE(QDir(paths::PREFS_DIR()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    }

    void processes_starting_from_no_file_keep_every_key() {
        // Four processes start together with no settings file, each setting
        // its own key; every key is there afterwards, run after run.
        for (int round = 0; round < 16; ++round) {
            // init() runs once for the whole test, so each round has to clear the folder itself to
            // get the race for the first file again.
            QDir(paths::PREFS_DIR()).removeRecursively();
            // The pipe is a starting gate. Each child blocks reading it until no write end is open
            // in any process, so the parent's close releases all four together. A child therefore
            // has to close its inherited copy of the write end first, or its read would never
            // return.
            int go[2];
            QVERIFY(::pipe(go) == 0);
            QList<pid_t> children;
            for (int k = 0; k < 4; ++k) {
                const pid_t child = ::fork();
                if (child == 0) {
                    ::close(go[1]);
                    // No byte is ever sent: the read returns 0 at end of file, and the variable
                    // just gives it a place to write.
                    char byte = 0;
                    (void)!::read(go[0], &byte, 1);  // all start at once
                    // The child does its work in its own store and then leaves through _exit, so
                    // it neither returns into the test loop nor runs the exit handlers inherited
                    // from the parent.
                    Prefs p;
                    p.set("writer_" + QString::number(k), k);
                    ::_exit(0);
                }
                children << child;
            }
            ::close(go[0]);
            ::close(go[1]);  // the readers wake together
            // All children are collected before the file is read, so the check sees the final
            // state and a crashed child fails the test here.
            for (const pid_t child : children) {
                int status = 0;
                QCOMPARE(::waitpid(child, &status, 0), child);
                QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            Prefs after;
            for (int k = 0; k < 4; ++k)
                QVERIFY2(after.get("writer_" + QString::number(k)) == Json(k),
                         qPrintable(QString("round %1, writer %2").arg(round).arg(k)));
        }
    }

    void a_write_keeps_what_another_process_changed() {
        // Both stores load before either writes, so "mine" still holds the dark theme when
        // "theirs" stores light.
        Prefs mine;
        Prefs theirs;
        theirs.set("theme", "light");
        mine.set("thumb_size", 200);
        Prefs after;
        QCOMPARE(after.get("theme"), Json("light"));
        QCOMPARE(after.get("thumb_size"), Json(200));
        // The write of thumb_size took in the theme from the file instead of putting back the
        // stale one, and the store's memory now shows it too.
        QCOMPARE(mine.get("theme"), Json("light"));
    }

    // ---- typed accessors ----

    void typed_accessors_read_their_defaults_and_write_nothing() {
        // Reading show_welcome and the recent files, which have no key in the file, must not add
        // one.
        Prefs p;
        QCOMPARE(typed_view(p), kDefaultView);
        QCOMPARE(testenv::read_file(file()), kDefaultsText);
    }

    // Each accessor's value reaches the file under the key and with the JSON
    // type that users' files hold, and a new store reads it back.
    void typed_accessors_round_trip_through_the_file() {
        // The folder has to exist, because last_project_dir() reads as empty for a path that is
        // gone.
        const QString root = testenv::sandbox_root() + "/projects";
        QVERIFY(QDir().mkpath(root));
        {
            Prefs p;
            // The negative x is deliberate input: a window may lie left of the main screen, and
            // the value must survive unclamped.
            p.set_window_geometry(QRect(-20, 30, 640, 480));
            p.set_last_project_dir(root);
            p.set_show_welcome(false);
            p.set_visual_editor_recent_files({"/a/one.png", "/b/zw\u00f6lf.jpg"});
        }
        Json saved = saved_json();
        QCOMPARE(saved["window_x"], Json(-20));
        QCOMPARE(saved["window_y"], Json(30));
        QCOMPARE(saved["window_width"], Json(640));
        QCOMPARE(saved["window_height"], Json(480));
        QCOMPARE(saved["window_maximized"], Json(false));
        QCOMPARE(saved["last_project_dir"], Json(root.toStdString()));
        QCOMPARE(saved["show_welcome"], Json(false));
        QCOMPARE(saved["visual_editor_recent_files"], Json::parse("[\"/a/one.png\", \"/b/zw\u00f6lf.jpg\"]"));
        // The 19 defaults plus show_welcome and visual_editor_recent_files; the other values went
        // into existing keys.
        QCOMPARE(saved.size(), size_t(21));
        QCOMPARE(typed_view(Prefs()),
                 "geometry=-20,30,640,480 maximized=0 project=" + root + " welcome=0 recent=/a/one.png|/b/zw\u00f6lf.jpg");

        // Maximized: only the flag changes; the place stays.
        Prefs().set_window_maximized(true);
        QCOMPARE(typed_view(Prefs()),
                 "geometry=-20,30,640,480 maximized=1 project=" + root + " welcome=0 recent=/a/one.png|/b/zw\u00f6lf.jpg");
        // A project root that is gone reads as none; the empty list as none.
        QVERIFY(QDir(root).removeRecursively());
        Prefs().set_visual_editor_recent_files({});
        // Clearing stores an empty array and keeps the key. The move of the earlier editor's file
        // relies on that difference between cleared and never set.
        QCOMPARE(saved_json()["visual_editor_recent_files"], Json::array());
        QCOMPARE(typed_view(Prefs()), QString("geometry=-20,30,640,480 maximized=1 project= welcome=0 recent="));
    }

    // A hand-edited value of another type reads as the default (or, in a
    // list, loses only its odd entries) and is kept in the file as it is.
    void typed_accessors_take_odd_values_as_defaults() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, view);
        // The value is spliced in as raw JSON, so a row can hold any type, including ones the
        // setters would not write.
        testenv::write_file(file(), "{\"" + key.toUtf8() + "\": " + value + "}");
        Prefs p;
        QCOMPARE(typed_view(p), view);
        p.save();
        // The accessor's default must not leak into the file: the odd value is still there, with
        // its own type, after a save.
        QCOMPARE(saved_json()[key.toStdString()], Json::parse(value.toStdString()));
    }
    void typed_accessors_take_odd_values_as_defaults_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("view");
        QTest::newRow("place as text") << "window_x" << QByteArray("\"5\"") << kDefaultView;
        // A fraction is refused as a whole; 1.5 does not become 1.
        QTest::newRow("size as fraction") << "window_width" << QByteArray("1.5") << kDefaultView;
        // 99999999999 is above the largest 32-bit int, 2147483647. It gives the default 750, not a
        // clamped or wrapped number.
        QTest::newRow("size past int") << "window_height" << QByteArray("99999999999") << kDefaultView;
        QTest::newRow("size below int") << "window_height" << QByteArray("-99999999999") << kDefaultView;
        QTest::newRow("maximized as text") << "window_maximized" << QByteArray("\"yes\"") << kDefaultView;
        QTest::newRow("project as number") << "last_project_dir" << QByteArray("7") << kDefaultView;
        QTest::newRow("welcome as text") << "show_welcome" << QByteArray("\"no\"") << kDefaultView;
        // A key holding null is treated like one of the wrong type, so welcome stays 1.
        QTest::newRow("welcome as null") << "show_welcome" << QByteArray("null") << kDefaultView;
        // A single text is not taken as a list with one entry.
        QTest::newRow("recent as text") << "visual_editor_recent_files" << QByteArray("\"/a.png\"") << kDefaultView;
        // The 3 is skipped and both texts keep their order, so one bad entry does not cost the
        // user the whole list.
        QTest::newRow("recent with a number")
            << "visual_editor_recent_files" << QByteArray("[\"/a.png\", 3, \"/b.png\"]")
            << QString("geometry=100,100,1100,750 maximized=0 project= welcome=1 recent=/a.png|/b.png");
    }

    // ---- the earlier visual editor file ----

    // An earlier visual_editor.ini beside the file: its recent files move in
    // once, never over what settings.json already holds, and the file goes
    // once settings.json holds them.
    void earlier_editor_file_moves_in_once() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, ini_has_recent);
        QFETCH(QString, recent);
        QFETCH(QString, theme);
        // Null and empty differ here: a null array means that no file is written, while an empty
        // one would create an unreadable file.
        if (!settings.isNull()) testenv::write_file(file(), settings);
        write_earlier_editor_file(earlier_editor_file(),
                                  ini_has_recent ? std::optional<QStringList>({"/x/new.png", "/y/old.tif"})
                                                 : std::nullopt);
        testenv::StderrCapture err;
        Prefs p;
        QCOMPARE(p.visual_editor_recent_files().join('|'), recent);
        QCOMPARE(json_text::to_qstring(p.get("theme")), theme);
        // The earlier file goes in all rows, also when its list was not used or it had none;
        // otherwise it would be looked at again on each start.
        QVERIFY(!QFileInfo::exists(earlier_editor_file()));
        // On disk as well, and a second start finds nothing more to do.
        const QByteArray after = testenv::read_file(file());
        QCOMPARE(Prefs().visual_editor_recent_files().join('|'), recent);
        QCOMPARE(testenv::read_file(file()), after);
        QCOMPARE(QDir(paths::PREFS_DIR()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
        // The row with broken settings brings the load warning, so stderr may hold that text;
        // output that starts any other way fails.
        if (!err.text().isEmpty()) QVERIFY2(err.text().startsWith("[prefs] WARNING: could not load"), qPrintable(err.text()));
    }
    void earlier_editor_file_moves_in_once_data() {
        QTest::addColumn<QByteArray>("settings");  // null: no settings.json
        QTest::addColumn<bool>("ini_has_recent");
        QTest::addColumn<QString>("recent");
        QTest::addColumn<QString>("theme");
        QTest::newRow("first start") << QByteArray() << true << "/x/new.png|/y/old.tif" << "dark";
        QTest::newRow("settings without the list")
            << QByteArray("{\"theme\": \"light\"}") << true << "/x/new.png|/y/old.tif" << "light";
        // A list already in the settings wins outright; the two lists are not merged.
        QTest::newRow("settings already newer")
            << QByteArray("{\"theme\": \"light\", \"visual_editor_recent_files\": [\"/z/later.png\"]}") << true
            << "/z/later.png" << "light";
        // An empty list counts as a value already held, so files the user cleared do not come
        // back.
        QTest::newRow("cleared later")
            << QByteArray("{\"visual_editor_recent_files\": []}") << true << "" << "dark";
        // The settings are first reset to the defaults, which gives the dark theme, and the list
        // then moves into them.
        QTest::newRow("broken settings") << QByteArray("{not json") << true << "/x/new.png|/y/old.tif" << "dark";
        QTest::newRow("no list in the earlier file")
            << QByteArray("{\"theme\": \"light\"}") << false << "" << "light";
    }

    void earlier_editor_cleared_list_stays_cleared() {
        // The key is present but its list is empty, so the cleared state itself is what has to
        // move, as an empty array.
        write_earlier_editor_file(earlier_editor_file(), QStringList());
        Prefs p;
        QCOMPARE(saved_json()["visual_editor_recent_files"], Json::array());
        QVERIFY(!QFileInfo::exists(earlier_editor_file()));
        // A reset drops the key; the list does not come back from anywhere.
        p.reset_to_defaults();
        // With the earlier file gone, nothing is left to refill the list after the reset.
        QCOMPARE(Prefs().visual_editor_recent_files(), QStringList());
    }

    void earlier_editor_file_stays_until_the_move_is_written() {
        // A complete settings file exists beforehand, so the sole write this start needs is the
        // one for the move, and that is the one made to fail.
        Prefs().save();
        write_earlier_editor_file(earlier_editor_file(), QStringList{"/kept.png"});
        const QByteArray before = testenv::read_file(file());
        platform::testing::fail_before_rename(true);
        {
            testenv::StderrCapture err;
            Prefs p;
            QVERIFY(err.text().startsWith("[prefs] WARNING: could not save settings: "));
        }
        platform::testing::fail_before_rename(false);
        QCOMPARE(testenv::read_file(file()), before);
        QVERIFY(QFileInfo::exists(earlier_editor_file()));
        // The next start finds the earlier file still in place and completes the move. Deleting it
        // before the settings were written would have lost the list.
        QCOMPARE(Prefs().visual_editor_recent_files(), QStringList{"/kept.png"});
        QVERIFY(!QFileInfo::exists(earlier_editor_file()));
    }

    // An earlier file the settings reader cannot take is left as it is.
    void unreadable_earlier_editor_file_stays() {
        Prefs().save();
        // The section header lacks its closing bracket. The line below it looks usable, but
        // nothing is taken from a file with a format error, so the list stays empty.
        const QByteArray broken = "[General\nrecentFiles=/a.png\n";
        testenv::write_file(earlier_editor_file(), broken);
        const QByteArray before = testenv::read_file(file());
        testenv::StderrCapture err;
        Prefs p;
        QCOMPARE(err.text().trimmed(), "[prefs] WARNING: could not read " + earlier_editor_file() + ": not a settings file");
        QCOMPARE(testenv::read_file(earlier_editor_file()), broken);
        QCOMPARE(testenv::read_file(file()), before);
        QCOMPARE(p.visual_editor_recent_files(), QStringList());
    }

    // What the oldest versions kept under Morel/ reaches the store too.
    void oldest_editor_file_reaches_the_store() {
        const QString oldest = qEnvironmentVariable("APPDATA") + "/Morel/VisualEditor.ini";
        write_earlier_editor_file(oldest, QStringList{"/very/old.png"});
        // Has to run before a Prefs is built: it deals with the oldest location, and the store
        // then takes the list in when it loads.
        paths::move_earlier_files();
        QCOMPARE(Prefs().visual_editor_recent_files(), QStringList{"/very/old.png"});
        QVERIFY(!QFileInfo::exists(oldest));
        QVERIFY(!QFileInfo::exists(paths::EARLIER_VISUAL_EDITOR_SETTINGS_FILE()));
    }

    // ---- two windows writing ----

    // The launcher's store, loaded at its start, writes after the visual
    // editor's writer stored its list, and the other way round: neither
    // loses the other's value.
    void launcher_and_editor_keep_each_others_values() {
        // Loaded before the list is stored, so this store's memory has no recent files when it
        // writes the geometry.
        Prefs launcher;
        Prefs(file()).set_visual_editor_recent_files({"/e/one.png"});
        launcher.set_window_geometry(QRect(1, 2, 300, 400));
        Prefs editor;
        // Written after "editor" loaded, so the editor's copy of show_welcome is stale when it
        // stores its list on the next line.
        launcher.set_show_welcome(false);
        editor.set_visual_editor_recent_files({"/e/two.png", "/e/one.png"});
        QCOMPARE(typed_view(Prefs()), QString("geometry=1,2,300,400 maximized=0 project= welcome=0 "
                                              "recent=/e/two.png|/e/one.png"));
        // Each store learns the other's values at its own write.
        QCOMPARE(launcher.visual_editor_recent_files(), QStringList{"/e/one.png"});
        QCOMPARE(editor.show_welcome(), false);
    }

    void launcher_and_editor_writing_at_once_keep_both() {
        // The file exists before the race, which leaves the first creation out of this test.
        Prefs().save();
        const int rounds = 30;
        // The editor's writer thread: a store of its own for every write.
        QThread* editor = QThread::create([&] {
            for (int i = 0; i < rounds; ++i)
                Prefs(paths::PREFS_FILE()).set_visual_editor_recent_files({QString("/e/%1.png").arg(i)});
        });
        editor->start();
        Prefs launcher;
        // Position and size change together in each round, so a mix of two rounds would show in
        // the final geometry.
        for (int i = 0; i < rounds; ++i) launcher.set_window_geometry(QRect(i, i, 500 + i, 400 + i));
        editor->wait();
        delete editor;
        // The launcher's store, loaded before the editor's writes ended, writes once more.
        launcher.set_show_welcome(false);
        // With 30 rounds the last index is 29, giving geometry=29,29,529,429 and /e/29.png. The
        // first arg() fills every %1, the one in the file name included.
        QCOMPARE(typed_view(Prefs()), QString("geometry=%1,%1,%2,%3 maximized=0 project= welcome=0 recent=/e/%1.png")
                                          .arg(rounds - 1)
                                          .arg(500 + rounds - 1)
                                          .arg(400 + rounds - 1));
    }

    void singleton_is_one_instance() {
        // Compares addresses, not contents: two equal but separate stores would fail.
        QCOMPARE(&prefs(), &prefs());
    }
};

MOREL_TEST_MAIN(TestPrefs)
#include "test_prefs.moc"
