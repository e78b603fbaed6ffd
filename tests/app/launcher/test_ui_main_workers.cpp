// The launcher's script worker (against small /bin/sh children) and the drop
// list. The line reading has its own test (tests/app/core/test_script_lines.cpp).
#include "app/launcher/ui_main_workers.h"
#include "support/test_env.h"

#include <QMimeData>
#include <QTemporaryDir>



namespace {

// Filled only by the queued lambdas. Each progress tuple is done count, total and name. An empty
// `finished` means no end was reported, which differs from an end reported as false.
struct Reports {
    QStringList statuses;
    QList<std::tuple<int, int, QString>> progress;
    std::optional<bool> finished;
};

// Runs `script` through /bin/sh in `cwd`, collecting the reports on this thread.
Reports run_sh(const QString& script, const QString& cwd, const std::function<void(ScriptWorker&, Reports&)>& during = {}) {
    Reports r;
    // Context object living in this thread, so signals emitted from the worker thread are queued
    // and the lambdas run here. That is why `r` needs no lock.
    QObject receiver;
    ScriptWorker worker({QStringLiteral("/bin/sh"), QStringLiteral("-c"), script}, cwd);
    QObject::connect(&worker, &ScriptWorker::status, &receiver, [&](const QString& s) { r.statuses << s; });
    QObject::connect(&worker, &ScriptWorker::progress, &receiver,
                     [&](int d, int t, const QString& n) { r.progress.append({d, t, n}); });
    QObject::connect(&worker, &ScriptWorker::finished, &receiver, [&](bool ok) { r.finished = ok; });
    worker.start();
    if (during) during(worker, r);
    // Spins the event loop, which is what delivers the queued reports; blocking in wait() first
    // would leave them undelivered. Queued calls to one receiver arrive in order, so the statuses
    // sent before `finished` are already in `r` when this returns.
    const bool ended = QTest::qWaitFor([&] { return r.finished.has_value(); }, 20000);
    // The thread must have ended before `worker` is destroyed at the end of this scope.
    worker.wait();
    if (!ended) qWarning("script worker did not finish");
    return r;
}

}  // namespace

class TestUiMainWorkers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void child_lines_become_reports() {
        QTemporaryDir tmp;
        // The shell's printf turns the escapes into real line ends. A lone carriage return ends a
        // line just as a newline does, and the blank lines produce no status. The final pwd shows
        // that the child runs in the given directory.
        const Reports r = run_sh(QStringLiteral("printf 'FILES: 2\\nOK a.png\\rFAIL b.png: bad\\r\\n\\n'; pwd"), tmp.path());
        QCOMPARE(r.finished, std::optional<bool>(true));
        QCOMPARE(r.statuses, (QStringList{"FILES: 2", "OK a.png", "FAIL b.png: bad", QDir(tmp.path()).canonicalPath()}));
        QCOMPARE(r.progress.size(), 3);
        // The "FILES: 2" line sets the total and reports 0 of 2 with no name. OK and FAIL lines
        // both advance the count, and the name is the word after the keyword, so "FAIL b.png: bad"
        // keeps its colon.
        QCOMPARE(r.progress[0], std::make_tuple(0, 2, QString()));
        QCOMPARE(r.progress[1], std::make_tuple(1, 2, QString("a.png")));
        QCOMPARE(r.progress[2], std::make_tuple(2, 2, QString("b.png:")));
    }

    void failing_child_reports_failure() {
        QTemporaryDir tmp;
        // The child's error output joins the same status list, and exit code 3 turns the result to
        // false.
        const Reports r = run_sh(QStringLiteral("echo 'Found 1 file'; echo oops >&2; exit 3"), tmp.path());
        QCOMPARE(r.finished, std::optional<bool>(false));
        QCOMPARE(r.statuses, (QStringList{"Found 1 file", "oops"}));
    }

    void stop_kills_the_child() {
        QTemporaryDir tmp;
        const Reports r = run_sh(QStringLiteral("echo started; sleep 30; echo never"), tmp.path(),
                                 [](ScriptWorker& worker, Reports& reports) {
                                     // Waiting for the first line makes sure the child is really
                                     // running when stop() comes. The wait also delivers that
                                     // status, since it runs the event loop.
                                     QVERIFY(QTest::qWaitFor([&] { return !reports.statuses.isEmpty(); }, 10000));
                                     worker.stop();
                                 });
        QCOMPARE(r.finished, std::optional<bool>(false));
        // If only the sleep had been killed, the shell would have gone on to print "never". The 20
        // second limit in run_sh is shorter than the sleep, so merely waiting for the child would
        // fail as well.
        QCOMPARE(r.statuses, QStringList{"started"});
    }

    void stop_before_start_runs_nothing() {
        QTemporaryDir tmp;
        const QString marker = tmp.filePath("ran");
        Reports r;
        QObject receiver;
        ScriptWorker worker({"/bin/sh", "-c", "touch '" + marker + "'"}, tmp.path());
        QObject::connect(&worker, &ScriptWorker::finished, &receiver, [&](bool ok) { r.finished = ok; });
        // A stop given before start has to be remembered: the thread still runs and reports false,
        // but the child is not launched, as the absent marker shows.
        worker.stop();
        worker.start();
        QVERIFY(worker.wait(10000));
        // wait() blocked this thread, so the `finished` report is still queued; the retry loop
        // runs the events that deliver it.
        QTRY_VERIFY(r.finished.has_value());
        QCOMPARE(*r.finished, false);
        QVERIFY(!QFileInfo::exists(marker));
        worker.stop();  // after the end: nothing happens
    }

    void unstartable_program_reports_script_error() {
        QTemporaryDir tmp;
        Reports r;
        QObject receiver;
        // A name inside a fresh temporary directory cannot match an existing program.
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
        // Acceptance depends on the drag carrying urls at all, while the choice of local files is
        // made afterwards, so a drop can be accepted and still send nothing.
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
        frame.setAcceptDrops(true);
        frame.installEventFilter(&list);
        QSignalSpy spy(&list, &DropList::files_dropped);
        // Drag events for an item view arrive at its viewport; the second target reaches the same
        // code through the event filter. Clearing the spy makes the count below apply to one
        // target.
        for (QWidget* target : {list.viewport(), &frame}) {
            spy.clear();
            QMimeData mime;
            if (text_only) mime.setText("plain text");
            else mime.setUrls(urls);
            QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            // Cleared first, so an accepted state afterwards can only come from the handling under
            // test.
            enter.setAccepted(false);
            QCoreApplication::sendEvent(target, &enter);
            QCOMPARE(enter.isAccepted(), accepted);
            QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            drop.setAccepted(false);
            QCoreApplication::sendEvent(target, &drop);
            QCOMPARE(drop.isAccepted(), accepted);
            // One drop gives one signal carrying the whole list: two local files arrive together,
            // not as two signals.
            QCOMPARE(spy.size(), dropped.isEmpty() ? 0 : 1);
            if (!dropped.isEmpty()) QCOMPARE(spy.at(0).at(0).toStringList(), dropped);
        }
    }
};

MOREL_TEST_MAIN(TestUiMainWorkers)
#include "test_ui_main_workers.moc"
