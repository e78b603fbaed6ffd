// The launcher's script worker (against small /bin/sh children), its line
// splitting and output-line reading, and the drop list.
#include "app/ui_main_workers.h"
#include "support/test_env.h"

#include <QMimeData>
#include <QTemporaryDir>

#include <climits>

using ui_main_workers::LineSplitter;
using ui_main_workers::ScriptLineParser;

namespace {

// What one worker run sent, in order of arrival. The slots connected in the tests fill it, so it
// has to outlive the worker.
struct Reports {
    QStringList statuses;
    // Each entry is done, total and name; an entry made by a total line has an empty name.
    QList<std::tuple<int, int, QString>> progress;
    // Unset until the finished signal arrives, so a run that never ended compares equal to neither
    // success nor failure.
    std::optional<bool> finished;
};

// Runs `script` through /bin/sh in `cwd`, collecting the reports on this thread.
Reports run_sh(const QString& script, const QString& cwd, const std::function<void(ScriptWorker&, Reports&)>& during = {}) {
    // Declared before the worker, so it is destroyed after it and the lambdas below never hold a
    // dangling reference. The receiver is the context object that ties those lambdas to this
    // thread.
    Reports r;
    QObject receiver;
    ScriptWorker worker({QStringLiteral("/bin/sh"), QStringLiteral("-c"), script}, cwd);
    QObject::connect(&worker, &ScriptWorker::status, &receiver, [&](const QString& s) { r.statuses << s; });
    QObject::connect(&worker, &ScriptWorker::progress, &receiver,
                     [&](int d, int t, const QString& n) { r.progress.append({d, t, n}); });
    QObject::connect(&worker, &ScriptWorker::finished, &receiver, [&](bool ok) { r.finished = ok; });
    worker.start();
    // Runs while the child may still be working. A callback that wants to see reports must let
    // this thread process events itself, as the stop test does with qWaitFor.
    if (during) during(worker, r);
    // Waiting here processes events, which is what lets reports from another thread reach the
    // lambdas; a plain wait() would block their delivery.
    const bool ended = QTest::qWaitFor([&] { return r.finished.has_value(); }, 20000);
    worker.wait();
    // Only a warning, because the caller's comparison of the unset finished value then fails the
    // test.
    if (!ended) qWarning("script worker did not finish");
    return r;
}

}  // namespace

// Splitter and parser are tested as plain objects with data rows, the worker with real child
// processes, and the drop list with events sent to it directly.
class TestUiMainWorkers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void line_splitting_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("three line ends") << L{"a\nb\r\nc\rd"} << L{"a", "b", "c", "d"};
        // The line feed opening the second chunk belongs to the carriage return that ended the
        // first, so the splitter must remember that across calls; otherwise an empty line would
        // appear between a and b.
        QTest::newRow("cr lf split across chunks") << L{"a\r", "\nb"} << L{"a", "b"};
        QTest::newRow("lone cr at chunk end then text") << L{"a\r", "b\n"} << L{"a", "b"};
        // Only a carriage return followed by a line feed counts as one end. Two carriage returns
        // are two ends, with an empty line between them.
        QTest::newRow("two cr make an empty line") << L{"a\r\rb"} << L{"a", "", "b"};
        // A chunk border is no line end: x is held back, joined with y, and handed out by
        // finish().
        QTest::newRow("no final line end") << L{"x", "y"} << L{"xy"};
        // With nothing fed, finish() must return no value rather than an empty line.
        QTest::newRow("empty stream") << L{} << L{};
    }
    void line_splitting() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        LineSplitter splitter;
        QList<QByteArray> got;
        for (const QByteArray& chunk : chunks) got += splitter.feed(chunk);
        // Must follow the last feed, since it hands out the text still waiting for a line end.
        if (const auto last = splitter.finish()) got.append(*last);
        QCOMPARE(got, lines);
    }

    // Earlier lines in a row only set up the parser's counts. With skip true the later columns are
    // not compared, and with has_progress false the done, total and name values are mere fillers.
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
        // The first line sets 0 of 5, and the item then moves it to 1 of 5. Three blanks after OK
        // still make an item, unlike the six in a row further down.
        QTest::newRow("OK item") << QStringList{"FILES: 5", "OK   a.png"} << false << "OK   a.png" << true << 1 << 5
                                 << "a.png";
        QTest::newRow("ok lower, one blank") << QStringList{"FILES: 5", "ok b.png"} << false << "ok b.png" << true << 1
                                             << 5 << "b.png";
        QTest::newRow("six blanks count nothing") << QStringList{"FILES: 5", "OK      c.png"} << false
                                                  << "OK      c.png" << false << 0 << 0 << "";
        QTest::newRow("OK colon counts nothing") << QStringList{"OK: c.png"} << false << "OK: c.png" << false << 0 << 0
                                                 << "";
        QTest::newRow("word starting OK counts nothing")
            << QStringList{"OKAY c.png"} << false << "OKAY c.png" << false << 0 << 0 << "";
        QTest::newRow("blank before OK counts nothing")
            << QStringList{"  OK c.png"} << false << "  OK c.png" << false << 0 << 0 << "";
        // The name of a FAIL item ends at the first blank, so the colon stays on it and "broken"
        // is dropped.
        QTest::newRow("FAIL keeps the colon") << QStringList{"FILES: 2", "FAIL x.png: broken"} << false
                                              << "FAIL x.png: broken" << true << 1 << 2 << "x.png:";
        // Here the name runs from the colon to the arrow, so it may hold blanks. Without an arrow,
        // as in the next row, it runs to the end of the line with the leading blanks removed.
        QTest::newRow("BG line with arrow") << QStringList{"FILES: 2", "BG OK: my file.png -> out/my file.png"} << false
                                            << "BG OK: my file.png -> out/my file.png" << true << 1 << 2
                                            << "my file.png";
        QTest::newRow("BG line without arrow") << QStringList{"FILES: 2", "bg fail:  two words"} << false
                                               << "bg fail:  two words" << true << 1 << 2 << "two words";
        QTest::newRow("SKIP line counts nothing")
            << QStringList{"FILES: 2", "SKIP a.png \u2014 no alpha content found"} << false
            << "SKIP a.png \u2014 no alpha content found" << false << 0 << 0 << "";
        QTest::newRow("blank line sends nothing") << QStringList{" \t "} << true << "" << false << 0 << 0 << "";
        // The note is appended straight after the line, whose two trailing blanks are kept.
        QTest::newRow("Outputs gets the loading note")
            << QStringList{"Outputs: /x  "} << false << "Outputs: /x  ...Loading model, please wait..." << false << 0
            << 0 << "";
        QTest::newRow("OUTPUT line unchanged") << QStringList{"OUTPUT:  /x"} << false << "OUTPUT:  /x" << false << 0 << 0
                                               << "";
        QTest::newRow("total of 0") << QStringList{"FILES: 0"} << false << "FILES: 0" << true << 0 << 0 << "";
        // With no total announced, the total follows the count: 1 of 1, then 2 of 2.
        QTest::newRow("items without total count up")
            << QStringList{"OK a", "OK b"} << false << "OK b" << true << 2 << 2 << "b";
        // An announced 0 acts like no total, so the item reports 1 of 1 and not 1 of 0.
        QTest::newRow("first item without total") << QStringList{"FILES: 0", "OK a"} << false << "OK a" << true << 1
                                                  << 1 << "a";
        // Done may exceed total: the second item gives 2 of 1, so whoever uses these numbers can't
        // rely on done <= total.
        QTest::newRow("announced total is kept")
            << QStringList{"FILES: 1", "OK a", "OK b"} << false << "OK b" << true << 2 << 1 << "b";
        // A new total also resets the count, from 1 of 3 to 0 of 4.
        QTest::newRow("second total restarts")
            << QStringList{"FILES: 3", "OK a", "Found 4 files"} << false << "Found 4 files" << true << 0 << 4 << "";
        // The total is looked for before the item, so this line gives 0 of 7 with no name instead
        // of 2 of 3 with "b:".
        QTest::newRow("item line holding a total is a total")
            << QStringList{"FILES: 3", "OK a", "FAIL b: FILES: 7"} << false << "FAIL b: FILES: 7" << true << 0 << 7
            << "";
        // Twenty nines do not fit an int, and the total must stop at INT_MAX instead of wrapping
        // or being ignored.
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
        // One parser takes all lines of a row, because its counts carry over from line to line; r
        // keeps just the last result.
        ScriptLineParser parser;
        ScriptLineParser::Result r;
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

    // The child's output mixes all three line ends, and its empty line must leave no status. The
    // pwd line shows that the child ran in the given directory; canonicalPath() resolves symbolic
    // links in the temporary path so that both sides match.
    void child_lines_become_reports() {
        QTemporaryDir tmp;
        const Reports r = run_sh(QStringLiteral("printf 'FILES: 2\\nOK a.png\\rFAIL b.png: bad\\r\\n\\n'; pwd"), tmp.path());
        QCOMPARE(r.finished, std::optional<bool>(true));
        QCOMPARE(r.statuses, (QStringList{"FILES: 2", "OK a.png", "FAIL b.png: bad", QDir(tmp.path()).canonicalPath()}));
        QCOMPARE(r.progress.size(), 3);
        QCOMPARE(r.progress[0], std::make_tuple(0, 2, QString()));
        QCOMPARE(r.progress[1], std::make_tuple(1, 2, QString("a.png")));
        QCOMPARE(r.progress[2], std::make_tuple(2, 2, QString("b.png:")));
    }

    // Text from standard error must arrive as a status too, after the earlier standard output
    // line, and exit code 3 must turn into finished(false).
    void failing_child_reports_failure() {
        QTemporaryDir tmp;
        const Reports r = run_sh(QStringLiteral("echo 'Found 1 file'; echo oops >&2; exit 3"), tmp.path());
        QCOMPARE(r.finished, std::optional<bool>(false));
        QCOMPARE(r.statuses, (QStringList{"Found 1 file", "oops"}));
    }

    void stop_kills_the_child() {
        QTemporaryDir tmp;
        const Reports r = run_sh(QStringLiteral("echo started; sleep 30; echo never"), tmp.path(),
                                 [](ScriptWorker& worker, Reports& reports) {
                                     // Stop only once the child has proved it is running;
                                     // otherwise this would test a stop before the start. A failed
                                     // QVERIFY leaves just this lambda, and run_sh goes on
                                     // waiting.
                                     QVERIFY(QTest::qWaitFor([&] { return !reports.statuses.isEmpty(); }, 10000));
                                     worker.stop();
                                 });
        // The sleep of 30 seconds outlasts the 20 second wait in run_sh, so finished is set in
        // time only if stop() really ends the run.
        QCOMPARE(r.finished, std::optional<bool>(false));
        QCOMPARE(r.statuses, QStringList{"started"});
    }

    // A stop requested early must survive start(): the run still ends with finished(false), and
    // the missing marker file shows that the shell command never ran.
    void stop_before_start_runs_nothing() {
        QTemporaryDir tmp;
        const QString marker = tmp.filePath("ran");
        Reports r;
        QObject receiver;
        ScriptWorker worker({"/bin/sh", "-c", "touch '" + marker + "'"}, tmp.path());
        QObject::connect(&worker, &ScriptWorker::finished, &receiver, [&](bool ok) { r.finished = ok; });
        worker.stop();
        worker.start();
        QVERIFY(worker.wait(10000));
        // wait() handles no events, so a finished signal queued for this thread is delivered only
        // while this line polls.
        QTRY_VERIFY(r.finished.has_value());
        QCOMPARE(*r.finished, false);
        QVERIFY(!QFileInfo::exists(marker));
        worker.stop();  // after the end: nothing happens
    }

    // The path lies in a fresh, empty directory, so the program can't exist. The error must be the
    // only status; just its prefix is compared, leaving the rest of the message open.
    void unstartable_program_reports_script_error() {
        QTemporaryDir tmp;
        Reports r;
        QObject receiver;
        ScriptWorker worker({tmp.filePath("no-such-program")}, tmp.path());
        QObject::connect(&worker, &ScriptWorker::status, &receiver, [&](const QString& s) { r.statuses << s; });
        QObject::connect(&worker, &ScriptWorker::finished, &receiver, [&](bool ok) { r.finished = ok; });
        worker.start();
        QVERIFY(worker.wait(10000));
        QTRY_VERIFY(r.finished.has_value());
        QCOMPARE(*r.finished, false);
        QCOMPARE(r.statuses.size(), 1);
        QVERIFY2(r.statuses[0].startsWith("Script error: "), qPrintable(r.statuses[0]));
    }

    // Acceptance depends on the data having urls, while the signal depends on local files among
    // them. A drop of web links alone is therefore accepted yet sends nothing.
    void drop_list_rules_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("text_only");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("dropped");  // empty: no signal
        QTest::newRow("local files") << QList<QUrl>{QUrl::fromLocalFile("/a/b.png"), QUrl::fromLocalFile("/c")}
                                     << false << true << QStringList{"/a/b.png", "/c"};
        QTest::newRow("web links are left out")
            << QList<QUrl>{QUrl("https://example.com/x.png"), QUrl::fromLocalFile("/d.jpg")} << false << true
            << QStringList{"/d.jpg"};
        QTest::newRow("only web links: accepted, nothing sent")
            << QList<QUrl>{QUrl("https://example.com/x.png")} << false << true << QStringList{};
        QTest::newRow("text without urls is refused") << QList<QUrl>{} << true << false << QStringList{};
    }
    void drop_list_rules() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, text_only);
        QFETCH(bool, accepted);
        QFETCH(QStringList, dropped);
        DropList list;
        QCOMPARE(list.height(), 45);
        QCOMPARE(list.dragDropMode(), QAbstractItemView::DropOnly);
        QCOMPARE(list.defaultDropAction(), Qt::CopyAction);
        // The same rules serve another widget that installs the list as its filter.
        QWidget frame;
        // Qt offers a drag enter only to widgets that accept drops, so without this the filter
        // would not see the event.
        frame.setAcceptDrops(true);
        frame.installEventFilter(&list);
        QSignalSpy spy(&list, &DropList::files_dropped);
        // The viewport stands for the list itself, since Qt delivers drops over an item view
        // there. Both targets share one spy, which is why it is cleared each round.
        for (QWidget* target : {list.viewport(), &frame}) {
            spy.clear();
            QMimeData mime;
            if (text_only) mime.setText("plain text");
            else mime.setUrls(urls);
            QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            // Start as refused, so that an accepted result can only come from the handler.
            enter.setAccepted(false);
            QCoreApplication::sendEvent(target, &enter);
            QCOMPARE(enter.isAccepted(), accepted);
            QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            drop.setAccepted(false);
            // Sent even when the enter was refused, so the drop handler has to apply the rule on
            // its own.
            QCoreApplication::sendEvent(target, &drop);
            QCOMPARE(drop.isAccepted(), accepted);
            // One drop sends one signal with all its local paths in a single list, not one signal
            // per file.
            QCOMPARE(spy.size(), dropped.isEmpty() ? 0 : 1);
            if (!dropped.isEmpty()) QCOMPARE(spy.at(0).at(0).toStringList(), dropped);
        }
    }
};

MOREL_TEST_MAIN(TestUiMainWorkers)
#include "test_ui_main_workers.moc"
