// The rename preview's rows, ticks and the listing reused between keystrokes.
#include "support/test_env.h"
#include "tools/rename_preview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/time.h>

using bulk_rename::RenamePair;
using rename_preview::PreviewModel;

namespace {

QList<RenamePair> pairs_of(const QStringList& olds, const QStringList& news) {
    QList<RenamePair> out;
    for (qsizetype i = 0; i < olds.size(); ++i) out.append({"/f/" + olds[i], "/f/" + news[i]});
    return out;
}

// Sets the folder's time to a fixed moment long ago.
void age_folder(const QString& path) {
    const qint64 t = 1600000000;
    struct timeval times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    QVERIFY(::utimes(QFile::encodeName(path).constData(), times) == 0);
}

}  // namespace

class TestRenamePreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rows_and_counts() {
        PreviewModel m;
        m.set_rows(pairs_of({"a.jpg", "b.jpg", "c.jpg"}, {"x_a.jpg", "b.jpg", "x_c.jpg"}), false);
        QCOMPARE(m.size(), 3);
        QCOMPARE(m.row(0).old_name(), QString("a.jpg"));
        QCOMPARE(m.row(0).new_name(), QString("x_a.jpg"));
        QVERIFY(!m.row(1).will_change());
        QCOMPARE(m.count_text(false), QString("3 files  \u2022  2 will change"));
        m.set_ticked(0, false);
        QCOMPARE(m.count_text(true), QString("3 files  \u2022  2 checked  \u2022  1 will change"));
        QCOMPARE(m.count_text(false), QString("3 files  \u2022  2 will change"));
        QCOMPARE(m.ticked_files(), QStringList({"/f/b.jpg", "/f/c.jpg"}));
    }

    void tick_commands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<bool>>("after");
        // Before each command: rows a (changes, ticked), b (same, unticked), c (changes, unticked).
        QTest::newRow("all") << "all" << QList<bool>{true, true, true};
        QTest::newRow("none") << "none" << QList<bool>{false, false, false};
        QTest::newRow("invert") << "invert" << QList<bool>{false, true, true};
        QTest::newRow("changed only") << "changed" << QList<bool>{true, false, true};
        QTest::newRow("toggle row 1") << "toggle" << QList<bool>{true, true, false};
    }
    void tick_commands() {
        QFETCH(QString, command);
        QFETCH(QList<bool>, after);
        PreviewModel m;
        m.set_rows(pairs_of({"a.jpg", "b.jpg", "c.jpg"}, {"x_a.jpg", "b.jpg", "x_c.jpg"}), false);
        m.set_ticked(1, false);
        m.set_ticked(2, false);
        if (command == "all") m.tick_all();
        if (command == "none") m.tick_none();
        if (command == "invert") m.invert();
        if (command == "changed") m.tick_changed_only();
        if (command == "toggle") m.toggle(1);
        QList<bool> got;
        for (int r = 0; r < m.size(); ++r) got << m.is_ticked(r);
        QCOMPARE(got, after);
        QVERIFY(!m.is_ticked(-1) && !m.is_ticked(3));
    }

    void ticks_follow_the_files_across_a_refresh() {
        PreviewModel m;
        m.set_rows(pairs_of({"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}), false);
        m.set_ticked(1, false);
        // A new file sorts first and shifts the rows: ticks stay with the files.
        m.set_rows(pairs_of({"0.jpg", "a.jpg", "b.jpg", "c.jpg"}, {"0.jpg", "a.jpg", "b.jpg", "c.jpg"}), true);
        QCOMPARE(m.ticked_files(), QStringList({"/f/a.jpg", "/f/c.jpg"}));
        // Without keeping, or with nothing ticked before, every row starts ticked.
        m.set_rows(pairs_of({"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}), false);
        QCOMPARE(m.ticked_count(), 2);
        m.tick_none();
        m.set_rows(pairs_of({"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}), true);
        QCOMPARE(m.ticked_count(), 2);
    }

    void listing_is_reused_only_while_the_folder_is_unchanged() {
        QTemporaryDir tmp;
        const QString dir = tmp.path();
        testenv::write_file(dir + "/a.jpg", "x");
        age_folder(dir);
        rename_preview::ListingCache cache;
        QCOMPARE(cache.list(dir, "*", false, true).value().size(), 1);
        // A file written behind the folder's back while its time stays put is
        // not seen by a reused listing; a refresh the user asked for sees it.
        testenv::write_file(dir + "/b.jpg", "x");
        age_folder(dir);
        QCOMPARE(cache.list(dir, "*", false, true).value().size(), 1);
        QCOMPARE(cache.list(dir, "*", false, false).value().size(), 2);
        // Another filter lists anew; a changed folder lists anew.
        QCOMPARE(cache.list(dir, "a*", false, true).value().size(), 1);
        testenv::write_file(dir + "/c.jpg", "x");
        QCOMPARE(cache.list(dir, "*", false, true).value().size(), 3);
        // A folder changed just now is never cached.
        testenv::write_file(dir + "/d.jpg", "x");
        QCOMPARE(cache.list(dir, "*", false, true).value().size(), 4);
        QFile::remove(dir + "/d.jpg");
        QCOMPARE(cache.list(dir, "*", false, true).value().size(), 3);
    }
};

MOREL_TEST_MAIN(TestRenamePreview)
#include "test_rename_preview.moc"
