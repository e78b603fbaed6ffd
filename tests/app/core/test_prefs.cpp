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

namespace {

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

}  // namespace

class TestPrefs : public QObject {
    Q_OBJECT

    QString file() const { return paths::PREFS_FILE(); }

private Q_SLOTS:
    void init() { QDir(paths::PREFS_DIR()).removeRecursively(); }

    void first_start_writes_the_defaults_byte_exact() {
        testenv::StderrCapture err;
        Prefs p;
        QCOMPARE(err.text(), QString());
        QCOMPARE(testenv::read_file(file()), kDefaultsText);
        QCOMPARE(p.get("theme"), Json("dark"));
        QCOMPARE(p.get("window_maximized"), Json(false));
        QCOMPARE(p.description(), "<Prefs file=" + file() + " keys=19>");
        QVERIFY(!QFileInfo::exists(paths::PREFS_DIR() + "/settings.tmp"));
    }

    void unreadable_file_warns_once_and_resets() {
        QFETCH(QByteArray, content);
        testenv::write_file(file(), content);
        testenv::StderrCapture err;
        Prefs p;
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("[prefs] WARNING: could not load settings ("), qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith("); resetting to defaults."));
        QCOMPARE(testenv::read_file(file()), kDefaultsText);
    }
    void unreadable_file_warns_once_and_resets_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("invalid json") << QByteArray("{not json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("text") << QByteArray("\"x\"");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("invalid utf-8") << QByteArray("{\"theme\": \"\xff\xfe\"}");
    }

    void load_merges_file_over_defaults_in_order() {
        testenv::write_file(file(), "{\"custom\": [1, {}], \"theme\": \"light\", \"last_project_dir\": \"\"}");
        Prefs p;
        // Loading rewrites nothing.
        QCOMPARE(testenv::read_file(file()), QByteArray("{\"custom\": [1, {}], \"theme\": \"light\", \"last_project_dir\": \"\"}"));
        QCOMPARE(p.get("theme"), Json("light"));
        QCOMPARE(p.get("last_project_dir", "fallback"), Json(""));
        QCOMPARE(p.get("unknown", 7), Json(7));
        QVERIFY(p.get("unknown").is_null());

        p.set("window_x", 5);
        p.set("zeta", "ü\\\"");
        QByteArray expected = kDefaultsText;
        expected.replace("\"window_x\": 100", "\"window_x\": 5");
        expected.replace("\"theme\": \"dark\"", "\"theme\": \"light\"");
        expected.chop(2);  // "\n}"
        expected += ",\n  \"custom\": [\n    1,\n    {}\n  ],\n  \"zeta\": \"\xC3\xBC\\\\\\\"\"\n}";
        QCOMPARE(testenv::read_file(file()), expected);

        p.reset_to_defaults();
        QCOMPARE(testenv::read_file(file()), kDefaultsText);
    }

    void set_many_writes_once_in_order_and_keeps_places() {
        Prefs p;
        p.set_many({{"window_maximized", true}, {"extra", 1}, {"window_x", 3}});
        const Json saved = Json::parse(testenv::read_file(file()).toStdString());
        QCOMPARE(saved.size(), size_t(20));
        QCOMPARE(saved["window_x"], Json(3));
        QCOMPARE(saved.begin().key(), std::string("window_x"));
        QCOMPARE((--saved.end()).key(), std::string("extra"));

        const QByteArray before = testenv::read_file(file());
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
        testenv::write_file(testenv::sandbox_root() + "/a_file.txt", "x");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("missing") << testenv::sandbox_root() + "/nope" << false;
        QTest::newRow("folder") << testenv::sandbox_root() << true;
        QTest::newRow("file") << testenv::sandbox_root() + "/a_file.txt" << true;
    }

    void write_failure_warns_keeps_memory_and_old_file() {
        Prefs p;
        const QByteArray before = testenv::read_file(file());
        // A crash between writing and renaming, twice.
        platform::testing::fail_before_rename(true);
        testenv::StderrCapture err;
        p.set("theme", "light");
        p.set("theme", "blue");
        platform::testing::fail_before_rename(false);
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("[prefs] WARNING: could not save settings: "));
        QCOMPARE(p.get("theme"), Json("blue"));
        QCOMPARE(testenv::read_file(file()), before);
    }

    void missing_folder_is_created_at_write() {
        Prefs p;
        QDir(paths::PREFS_DIR()).removeRecursively();
        p.set("theme", "x");
        QVERIFY(QFileInfo::exists(file()));
    }

    void two_writers_at_once_lose_neither_change() {
        // Two instances stand for the launcher and the image manager, each
        // writing its own keys many times while the other does too.
        Prefs().save();
        const int rounds = 40;
        auto writer = [](const QString& prefix) {
            Prefs p;
            for (int i = 0; i < rounds; ++i) p.set(prefix + QString::number(i), i);
        };
        QThread* other = QThread::create(writer, QString("viewer_"));
        other->start();
        writer("launcher_");
        other->wait();
        delete other;
        Prefs after;
        for (int i = 0; i < rounds; ++i) {
            QCOMPARE(after.get("launcher_" + QString::number(i)), Json(i));
            QCOMPARE(after.get("viewer_" + QString::number(i)), Json(i));
        }
        QCOMPARE(QDir(paths::PREFS_DIR()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    }

    void processes_starting_from_no_file_keep_every_key() {
        // Four processes start together with no settings file, each setting
        // its own key; every key is there afterwards, run after run.
        for (int round = 0; round < 16; ++round) {
            QDir(paths::PREFS_DIR()).removeRecursively();
            int go[2];
            QVERIFY(::pipe(go) == 0);
            QList<pid_t> children;
            for (int k = 0; k < 4; ++k) {
                const pid_t child = ::fork();
                if (child == 0) {
                    ::close(go[1]);
                    char byte = 0;
                    (void)!::read(go[0], &byte, 1);  // all start at once
                    Prefs p;
                    p.set("writer_" + QString::number(k), k);
                    ::_exit(0);
                }
                children << child;
            }
            ::close(go[0]);
            ::close(go[1]);  // the readers wake together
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
        Prefs mine;
        Prefs theirs;
        theirs.set("theme", "light");
        mine.set("thumb_size", 200);
        Prefs after;
        QCOMPARE(after.get("theme"), Json("light"));
        QCOMPARE(after.get("thumb_size"), Json(200));
        QCOMPARE(mine.get("theme"), Json("light"));
    }

    void singleton_is_one_instance() {
        QCOMPARE(&prefs(), &prefs());
    }
};

MOREL_TEST_MAIN(TestPrefs)
#include "test_prefs.moc"
