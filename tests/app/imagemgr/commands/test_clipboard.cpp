/*
 * Checks ImageClipboard, which keeps a mode word and a list of paths, against real files that
 * initTestCase creates once. Each test makes its own clipboard, so the files are the only shared
 * state, and no test changes them.
 */
#include "app/imagemgr/commands/clipboard.h"
#include "support/test_env.h"

#include <QDir>

class TestClipboard : public QObject {
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    void initTestCase() {
        dir = testenv::sandbox_root() + "/clip";
        testenv::write_file(dir + "/a.jpg", "a");
        testenv::write_file(dir + "/b.jpg", "b");
        QVERIFY(QDir().mkpath(dir + "/folder"));
    }

    void empty_state() {
        // A clipboard that was cleared has to look like a new one: no paths, and a mode without a
        // value.
        ImageClipboard c;
        QVERIFY(!c.has_items());
        QVERIFY(!c.mode().has_value());
        QVERIFY(c.paths().isEmpty());
        QCOMPARE(c.count(), 0);
        c.set("copy", {dir + "/a.jpg"});
        c.clear();
        QVERIFY(!c.has_items());
        QVERIFY(!c.mode().has_value());
        QCOMPARE(c.count(), 0);
    }

    void set_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("kept");
        const QString a = dir + "/a.jpg", b = dir + "/b.jpg", f = dir + "/folder", gone = dir + "/gone.jpg";
        QTest::newRow("missing one dropped, order kept") << QStringList{b, gone, a} << QStringList{b, a};
        QTest::newRow("duplicates kept") << QStringList{a, a} << QStringList{a, a};
        QTest::newRow("folder passes") << QStringList{f} << QStringList{f};
        QTest::newRow("nothing exists") << QStringList{gone, ""} << QStringList{};
        QTest::newRow("no paths") << QStringList{} << QStringList{};
    }

    void set() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, kept);
        ImageClipboard c;
        // Filled first so that the checks show the second set() replacing both mode and paths, not
        // adding to them.
        c.set("copy", {dir + "/a.jpg"});
        c.set("cut", given);
        QCOMPARE(c.paths(), kept);
        QCOMPARE(c.count(), kept.size());
        QCOMPARE(c.has_items(), !kept.isEmpty());
        // The mode is "cut" even in rows where no path was kept, so mode() can have a value while
        // has_items() is false.
        QCOMPARE(c.mode().value_or("none"), QString("cut"));
    }

    void paths_is_a_copy() {
        ImageClipboard c;
        c.set("copy", {dir + "/a.jpg"});
        QStringList p = c.paths();
        p << dir + "/b.jpg";
        QCOMPARE(c.count(), 1);
    }
};

MOREL_TEST_MAIN(TestClipboard)
#include "test_clipboard.moc"
