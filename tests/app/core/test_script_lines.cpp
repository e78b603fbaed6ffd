// Cutting a script's output into lines and reading each line.
#include "app/core/script_lines.h"
#include "support/test_env.h"

#include <climits>

using script_lines::LineSplitter;
using script_lines::ScriptLineParser;

// Checks three layers with tables: LineSplitter turns byte chunks into lines, ScriptLineParser
// turns one line into a status text and progress, and count_items does the counting for a whole
// output text. In the tables, columns behind a false flag are only fillers, because the tests
// return before they compare them.
class TestScriptLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void line_splitting_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("three line ends") << L{"a\nb\r\nc\rd"} << L{"a", "b", "c", "d"};
        // The line is ended by the cr, and the lf opening the next chunk belongs to the same line
        // end. A splitter that forgot the cr between calls would give an extra empty line here.
        QTest::newRow("cr lf split across chunks") << L{"a\r", "\nb"} << L{"a", "b"};
        QTest::newRow("lone cr at chunk end then text") << L{"a\r", "b\n"} << L{"a", "b"};
        // Only cr followed by lf is one line end. Two cr are two, with an empty line between them.
        QTest::newRow("two cr make an empty line") << L{"a\r\rb"} << L{"a", "", "b"};
        QTest::newRow("no final line end") << L{"x", "y"} << L{"xy"};
        QTest::newRow("empty stream") << L{} << L{};
    }
    void line_splitting() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        LineSplitter splitter;
        QList<QByteArray> got;
        // One splitter takes all the chunks in order, because an unfinished line or a cr at the
        // end of a chunk has to carry over to the next call.
        for (const QByteArray& chunk : chunks) got += splitter.feed(chunk);
        // finish hands out text that had no line end, such as "xy" from the chunks "x" and "y". It
        // gives nothing when no text is left, so "b\n" does not end in an extra empty line.
        if (const auto last = splitter.finish()) got.append(*last);
        QCOMPARE(got, lines);
    }

    void output_lines_data() {
        QTest::addColumn<QStringList>("lines");  // the last one is checked
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("has_progress");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("name");
        QTest::newRow("FILES total") << QStringList{"FILES:   12"} << false << "FILES:   12" << true << 0 << 12 << "";
        QTest::newRow("slate header total")
            << QStringList{"Mode=rename_resize | Found 12 file(s) in /p/input"} << false
            << "Mode=rename_resize | Found 12 file(s) in /p/input" << true << 0 << 12 << "";
        QTest::newRow("lower-case total") << QStringList{"found 3 files"} << false << "found 3 files" << true << 0 << 3
                                          << "";
        QTest::newRow("OK item") << QStringList{"FILES: 5", "OK   a.png"} << false << "OK   a.png" << true << 1 << 5
                                 << "a.png";
        QTest::newRow("ok lower, one blank") << QStringList{"FILES: 5", "ok b.png"} << false << "ok b.png" << true << 1
                                             << 5 << "b.png";
        // Three blanks and one blank after OK count as an item in the rows above, six do not. The
        // status text is still passed on unchanged.
        QTest::newRow("six blanks count nothing") << QStringList{"FILES: 5", "OK      c.png"} << false
                                                  << "OK      c.png" << false << 0 << 0 << "";
        QTest::newRow("OK colon counts nothing") << QStringList{"OK: c.png"} << false << "OK: c.png" << false << 0 << 0
                                                 << "";
        QTest::newRow("word starting OK counts nothing")
            << QStringList{"OKAY c.png"} << false << "OKAY c.png" << false << 0 << 0 << "";
        QTest::newRow("blank before OK counts nothing")
            << QStringList{"  OK c.png"} << false << "  OK c.png" << false << 0 << 0 << "";
        // For OK and FAIL lines without a BG prefix the name here is the word after the blanks,
        // taken as it stands, so the colon stays part of it.
        QTest::newRow("FAIL keeps the colon") << QStringList{"FILES: 2", "FAIL x.png: broken"} << false
                                              << "FAIL x.png: broken" << true << 1 << 2 << "x.png:";
        // BG lines allow blanks in the name, which ends at the arrow if there is one, or else at
        // the end of the line.
        QTest::newRow("BG line with arrow") << QStringList{"FILES: 2", "BG OK: my file.png -> out/my file.png"} << false
                                            << "BG OK: my file.png -> out/my file.png" << true << 1 << 2
                                            << "my file.png";
        QTest::newRow("BG line without arrow") << QStringList{"FILES: 2", "bg fail:  two words"} << false
                                               << "bg fail:  two words" << true << 1 << 2 << "two words";
        QTest::newRow("SKIP line counts nothing")
            << QStringList{"FILES: 2", "SKIP a.png \u2014 no alpha content found"} << false
            << "SKIP a.png \u2014 no alpha content found" << false << 0 << 0 << "";
        QTest::newRow("blank line sends nothing") << QStringList{" \t "} << true << "" << false << 0 << 0 << "";
        QTest::newRow("Outputs gets the loading note")
            << QStringList{"Outputs: /x  "} << false << "Outputs: /x  ...Loading model, please wait..." << false << 0
            << 0 << "";
        QTest::newRow("OUTPUT line unchanged") << QStringList{"OUTPUT:  /x"} << false << "OUTPUT:  /x" << false << 0 << 0
                                               << "";
        QTest::newRow("total of 0") << QStringList{"FILES: 0"} << false << "FILES: 0" << true << 0 << 0 << "";
        // Without an announced total, the total rises with the items: 1 of 1 after "OK a", then 2
        // of 2 after "OK b".
        QTest::newRow("items without total count up")
            << QStringList{"OK a", "OK b"} << false << "OK b" << true << 2 << 2 << "b";
        // A total of 0 is treated like no total at all, so the first item gives 1 of 1 and not 1
        // of 0.
        QTest::newRow("first item without total") << QStringList{"FILES: 0", "OK a"} << false << "OK a" << true << 1
                                                  << 1 << "a";
        // An announced total is not raised by further items, so done can pass it, here 2 of 1.
        // Code that shows the progress has to cope with that.
        QTest::newRow("announced total is kept")
            << QStringList{"FILES: 1", "OK a", "OK b"} << false << "OK b" << true << 2 << 1 << "b";
        // A new total sets done back to 0, so the item counted before it is dropped: 1 of 3
        // becomes 0 of 4.
        QTest::newRow("second total restarts")
            << QStringList{"FILES: 3", "OK a", "Found 4 files"} << false << "Found 4 files" << true << 0 << 4 << "";
        // The total wins over the item when a line matches both. Counting it as an item would give
        // 2 of 3 instead of 0 of 7.
        QTest::newRow("item line holding a total is a total")
            << QStringList{"FILES: 3", "OK a", "FAIL b: FILES: 7"} << false << "FAIL b: FILES: 7" << true << 0 << 7
            << "";
        // The number does not fit in an int, so the total stops at INT_MAX instead of wrapping or
        // being lost.
        QTest::newRow("huge total saturates")
            << QStringList{"FILES: 99999999999999999999"} << false << "FILES: 99999999999999999999" << true << 0
            << INT_MAX << "";
    }
    void output_lines() {
        QFETCH(QStringList, lines);
        QFETCH(bool, skip);
        QFETCH(QString, status);
        QFETCH(bool, has_progress);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, name);
        ScriptLineParser parser;
        ScriptLineParser::Result r;
        // The same parser handles every line because the counts live in it. Only the last result
        // is kept, so the earlier lines just set up the state.
        for (const QString& line : lines) r = parser.handle(line);
        QCOMPARE(r.skip, skip);
        if (skip) return;
        QCOMPARE(r.status, status);
        QCOMPARE(r.has_progress, has_progress);
        if (!has_progress) return;
        QCOMPARE(r.done, done);
        QCOMPARE(r.total, total);
        QCOMPARE(r.name, name);
    }


    // A finished script's output, counted whole: what a failed step got
    // through before it stopped.
    void count_items_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("done");  // -1: nothing counted
        QTest::addColumn<int>("total");
        // The line ends are mixed on purpose, and the last line names e.jpg without an OK or FAIL
        // in front, so it is not counted: 4 of 5.
        QTest::newRow("stopped after four of five")
            << "Mode=resize_only | Found 5 file(s) in /p/input\nOK   a.jpg -> a.jpg\r\nOK   b.jpg -> b.jpg\n"
               "OK   c.jpg -> c.jpg\nOK   d.jpg -> d.jpg\n\n/p/input/e.jpg: VipsJpeg: Premature end of input file"
            << 4 << 5;
        QTest::newRow("total only") << "FILES: 3\nERROR: disk full" << 0 << 3;
        // A lone cr separates the two lines here. The failed item counts as done as well, and with
        // no total announced the result is 2 of 2.
        QTest::newRow("items without a total") << "OK   a.png\rFAIL b.png: broken" << 2 << 2;
        QTest::newRow("no counts") << "broken" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }
    void count_items() {
        QFETCH(QString, output);
        QFETCH(int, done);
        QFETCH(int, total);
        const auto count = script_lines::count_items(output);
        // A done of -1 in the table stands for an empty result, which differs from a count of 0:
        // "FILES: 3" alone gives 0 of 3, while "broken" gives nothing.
        QCOMPARE(count.has_value(), done >= 0);
        if (!count) return;
        QCOMPARE(count->done, done);
        QCOMPARE(count->total, total);
    }
};

MOREL_TEST_MAIN(TestScriptLines)
#include "test_script_lines.moc"
