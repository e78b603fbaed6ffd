/*
 * Tests RecentHistory, a list of project folders kept in a JSON file, newest first, against a real
 * file in the sandbox. A test that needs old contents writes the file first and then makes a
 * RecentHistory, which reads it. Listed folders have to exist or they are dropped, which is why
 * the tests create them through folder(). Several tests compare the file byte for byte, so its
 * layout is part of what they hold fixed.
 */
#include "app/core/history.h"
#include "app/core/paths.h"
#include "support/test_env.h"
#include "app/platform/safe_files.h"

#include <QThread>

#include <QDir>
#include <QFileInfo>

class TestHistory : public QObject {
    Q_OBJECT

    QString root;
    QString file() const { return paths::HISTORY_FILE(); }
    // Creates the folder and returns its path. Asking for the same name again does no harm, as
    // mkpath succeeds on a folder that exists.
    QString folder(const QString& name) {
        const QString path = root + "/" + name;
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    // Runs before each test, so neither a stored list nor a project folder carries over from the
    // one before.
    void init() {
        QDir(paths::HISTORY_DIR()).removeRecursively();
        root = testenv::sandbox_root() + "/projects";
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }

    void add_puts_newest_first_and_writes_the_layout() {
        RecentHistory h;
        const QString a = folder("A"), b = folder("B \"q\"");
        h.add(a);
        h.add(b);
        // A second add moves the folder to the front and does not list it twice: A, B, A gives A,
        // B.
        h.add(a);
        QCOMPARE(h.get(), QStringList({a, b}));
        QCOMPARE(testenv::read_file(file()),
                 ("[\n  \"" + a + "\",\n  \"" + root + "/B \\\"q\\\"\"\n]").toUtf8());
    }

    void add_makes_paths_absolute_and_canonical() {
        RecentHistory h;
        const QString a = folder("real");
        QVERIFY(QFile::link(a, root + "/alias"));
        // The path has a dot component, a symbolic link and a trailing slash; all three have to
        // go, leaving the link's target.
        h.add(root + "/./alias/");
        QCOMPARE(h.get(), QStringList({a}));
    }

    void letter_case_makes_two_projects_on_linux() {
        RecentHistory h;
        // Needs a file system that tells upper from lower case; elsewhere both names would be one
        // folder.
        const QString upper = folder("Job"), lower = folder("job");
        h.add(upper);
        h.add(lower);
        QCOMPARE(h.get(), QStringList({lower, upper}));
    }

    void add_caps_at_twenty_but_load_keeps_a_longer_file() {
        QStringList many;
        for (int i = 0; i < 25; ++i) many << folder(QString("p%1").arg(i));
        {
            RecentHistory h;
            for (const QString& p : many) h.add(p);
            QCOMPARE(h.size(), 20);
            QCOMPARE(h.get().first(), many.last());
            // Of p0 to p24 the twenty newest are p5 to p24, so p5 is the oldest one left.
            QCOMPARE(h.get().last(), many[5]);
        }
        // Written by hand, since add() cannot build up a list of 25.
        QByteArray text = "[";
        for (int i = 0; i < 25; ++i) text += (i ? ",\"" : "\"") + many[i].toUtf8() + "\"";
        testenv::write_file(file(), text + "]");
        RecentHistory h;
        QCOMPARE(h.size(), 25);
        // The cut takes off the whole excess, not one entry: 25 and the new one come down to 20.
        h.add(folder("new"));
        QCOMPARE(h.size(), 20);
    }

    void load_drops_non_strings_and_missing_paths_without_writing() {
        const QString a = folder("A");
        const QByteArray text = "[1, null, {}, \"" + a.toUtf8() + "\", \"" + root.toUtf8() + "/gone\", [\"x\"]]";
        testenv::write_file(file(), text);
        RecentHistory h;
        QCOMPARE(h.size(), 1);
        QCOMPARE(testenv::read_file(file()), text);
        // Nothing in memory changes, but the save it brings about is what clears the dropped
        // entries out of the file.
        h.remove(root + "/not-listed");  // still writes
        QCOMPARE(testenv::read_file(file()), ("[\n  \"" + a + "\"\n]").toUtf8());
    }

    void malformed_files_load_empty() {
        QFETCH(QByteArray, content);
        testenv::write_file(file(), content);
        RecentHistory h;
        QCOMPARE(h.size(), 0);
        // A file that cannot be used does not block the list: the next add starts from an empty
        // one.
        h.add(folder("A"));
        QCOMPARE(h.size(), 1);
    }
    void malformed_files_load_empty_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("object") << QByteArray("{\"a\": 1}");
        QTest::newRow("number") << QByteArray("3");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
        // The byte 0xFF cannot occur in UTF-8; the brackets and quotes around it are sound JSON.
        QTest::newRow("invalid utf-8") << QByteArray("[\"\xff\"]");
    }

    void get_drops_deleted_folders_and_saves_only_then() {
        RecentHistory h;
        const QString a = folder("A"), b = folder("B");
        h.add(a);
        h.add(b);
        const QByteArray before = testenv::read_file(file());
        QCOMPARE(h.get().size(), 2);
        QCOMPARE(testenv::read_file(file()), before);
        QDir(b).removeRecursively();
        QCOMPARE(h.size(), 2);  // the length does not test existence
        // get() is the call that looks at the disk: it drops B from the list and, having dropped
        // something, saves.
        QCOMPARE(h.get(), QStringList({a}));
        QCOMPARE(testenv::read_file(file()), ("[\n  \"" + a + "\"\n]").toUtf8());
    }

    void clear_writes_empty_list_and_never_reloads() {
        testenv::write_file(file(), ("[\"" + folder("old") + "\"]").toUtf8());
        RecentHistory h;
        h.clear();
        QCOMPARE(testenv::read_file(file()), QByteArray("[]"));
        // The old folder still exists, so it is the clearing that keeps it out, not the test for
        // missing folders.
        h.add(folder("new"));
        QCOMPARE(h.get(), QStringList({root + "/new"}));
    }

    void save_failure_warns_and_keeps_the_list() {
        RecentHistory h;
        h.add(folder("A"));
        platform::testing::fail_before_rename(true);
        testenv::StderrCapture err;
        h.add(folder("B"));
        // Switched off before the checks, because a failing check returns early and would leave
        // saving broken for later tests.
        platform::testing::fail_before_rename(false);
        QVERIFY(err.text().startsWith("[history] WARNING: could not save history: "));
        // B stays in the list in memory although it could not be saved.
        QCOMPARE(h.size(), 2);
    }

    void two_processes_adding_at_once_keep_both() {
        // Two instances stand for the launcher and the image manager.
        const int rounds = 10;
        // Ten rounds on each side make 20 entries, exactly the cap; one more would push an entry
        // out and fail the count below.
        QStringList mine, theirs;
        for (int i = 0; i < rounds; ++i) {
            mine << folder(QString("mine%1").arg(i));
            theirs << folder(QString("theirs%1").arg(i));
        }
        // Each caller gets a RecentHistory of its own, so the two lists meet only in the file, as
        // they would between processes. An add that wrote back just its own list would lose the
        // other side's entries.
        auto add_all = [&](const QStringList& list) {
            RecentHistory h;
            for (const QString& p : list) h.add(p);
        };
        QThread* other = QThread::create(add_all, theirs);
        other->start();
        add_all(mine);
        // The thread has to be finished before it is deleted and before the file is read for the
        // last time.
        other->wait();
        delete other;
        const QStringList got = RecentHistory().get();
        QCOMPARE(got.size(), 2 * rounds);
        for (const QString& p : mine + theirs) QVERIFY2(got.contains(p), qPrintable(p));
    }
};

MOREL_TEST_MAIN(TestHistory)
#include "test_history.moc"
