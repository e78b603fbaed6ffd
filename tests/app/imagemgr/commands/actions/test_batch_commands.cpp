/*
 * Runs the image batch commands on small real files in a temporary folder, with FakeHost standing
 * in for the window, and checks status texts, boxes, refreshes and the files themselves. A command
 * asks its options through the exec_dialog hook and hands its work to the run_batch hook. The work
 * returns a landing closure that reports to the window. With the inline runner both have finished
 * when the command returns; with the background runner a test must wait with the QTRY macros. The
 * last tests cover the edit list, the rename prompt and the paste action.
 */
#include "app/ui/dialog_bulk_rename.h"
#include "app/imagemgr/commands/actions/batch_commands.h"
#include "app/imagemgr/commands/actions/command_host.h"
#include "app/imagemgr/commands/actions/edit_commands.h"
#include "app/imagemgr/commands/actions/selection_commands.h"
#include "app/imagemgr/commands/actions/viewer_access.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/commands/ops/ops_resize.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/platform/safe_files.h"
#include "app/ui/modals.h"
#include "app/ui/ui_seam.h"
#include "../../fixtures.h"
#include "fake_host.h"
#include "support/test_env.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QImageReader>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <stdexcept>
#include <thread>

using imagemgr::actions::BatchJob;
using imagemgr::actions::BatchLanding;
namespace actions = imagemgr::actions;
namespace ops = imagemgr::ops;
using test_host::FakeHost;

namespace {

// OK on whichever option dialog the command opens.
int accept_dialog(QDialog& d) {
    // The dialog is not executed here: the click drives its OK handling directly, and result()
    // stands in for what exec() would have returned. Options keep the values the dialog opened
    // with, so expected sizes and folders rest on its defaults.
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return d.result();
}

// Runs the batch here, at once; with `cancelled` the cancel is raised first.
imagemgr::actions::BatchRunner inline_runner(bool cancelled, int* runs) {
    // The job has two stages: job(control) does the work and returns the landing, and the second
    // pair of parentheses runs that landing. The control holds a pointer to the local flag, which
    // is sound because both stages end before this lambda returns. The run counter goes up even
    // for a cancelled batch.
    return [cancelled, runs](QWidget*, const QString&, const BatchJob& job) {
        std::atomic<bool> flag{cancelled};
        ops::BatchControl control;
        control.cancel = &flag;
        ++*runs;
        job(control)();
    };
}

// A failed QVERIFY returns from this helper only; the test is marked failed but its next lines
// still run. The 40 by 30 size is what the later size checks start from.
void write_image(const QString& path) { QVERIFY(imgfix::write_split(path, 40, 30)); }

QSize size_of(const QString& path) { return QImageReader(path).size(); }

// The four commands by their rows' names.
void run_command(actions::BatchCommands& commands, const QString& name) {
    if (name == "resize") commands.resize_selected();
    else if (name == "compress") commands.compress_selected();
    else if (name == "resize_compress") commands.resize_compress_selected();
    else if (name == "convert") commands.convert_selected();
    else QFAIL(qPrintable("no command " + name));
}

}  // namespace

// One object serves the whole run, so state carries over from test to test unless init() or
// cleanup() resets it. Members are destroyed in reverse order of declaration: the commands go
// before the host they were built on, and the scoped seam before the recorder it points to.
class TestBatchCommands : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;
    std::unique_ptr<QTemporaryDir> _lib;
    std::unique_ptr<FakeHost> _host;
    std::unique_ptr<actions::BatchCommands> _batch;
    // Both counters are raised through the hooks and add up over several host_on() calls within a
    // test; only init() sets them back to zero.
    int _dialogs = 0;
    int _runs = 0;

    QString lib(const QString& rel = {}) { return rel.isEmpty() ? _lib->path() : _lib->filePath(rel); }

    // The host on the folder view of `folder`, with `selected` (names in it) selected.
    FakeHost& host_on(const QString& folder, const QStringList& selected, bool cancel = false) {
        // The commands were built on the old host, so they are dropped before it is replaced. A
        // second call in the same test therefore ends the life of the host returned by the first,
        // and references to it must not be used again.
        _batch.reset();
        _host = std::make_unique<FakeHost>();
        _host->folder = folder;
        _host->root = lib();
        // QDir::filePath returns an absolute path unchanged, so tests may pass either plain names
        // or full paths from lib().
        for (const QString& name : selected) _host->selection << QDir(folder).filePath(name);
        _host->command_hooks.exec_dialog = [this](QDialog& d) {
            ++_dialogs;
            return accept_dialog(d);
        };
        _host->command_hooks.run_batch = inline_runner(cancel, &_runs);
        _batch = std::make_unique<actions::BatchCommands>(*_host);
        return *_host;
    }

private Q_SLOTS:
    // The seam stays in place for the whole run, so boxes from every test reach the same recorder;
    // init() clears it so that counts start at zero.
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }

    void init() {
        _seam.reset();
        _dialogs = 0;
        _runs = 0;
        _lib = std::make_unique<QTemporaryDir>();
    }

    // Commands first, then the host they refer to. The temporary folder stays until the next
    // init() replaces it, so files outlive the window that used them.
    void cleanup() {
        _batch.reset();
        _host.reset();
    }

    // These rows also feed cancelled_dialog_touches_nothing, which uses only the command column.
    void no_selection_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("resize") << "resize" << "No images selected to resize.";
        QTest::newRow("compress") << "compress" << "No images selected to compress.";
        QTest::newRow("resize_compress") << "resize_compress" << "No images selected.";
        QTest::newRow("convert") << "convert" << "No images selected to convert.";
        QTest::newRow("edit") << "edit" << "No image selected to edit.";
    }

    void no_selection() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        write_image(lib("a.jpg"));
        FakeHost& h = host_on(lib(), {});
        if (command == "edit")
            actions::EditCommands(h).edit_selected();
        else
            run_command(*_batch, command);
        // Comparing the whole list, not just the last text, shows that no working text was put up
        // before the notice. The image written above exists but is not selected, so the folder's
        // contents must not stand in for a selection.
        QCOMPARE(h.statuses, QStringList{text});
        QCOMPARE(_dialogs, 0);
    }

    void cancelled_dialog_touches_nothing_data() { no_selection_data(); }

    void cancelled_dialog_touches_nothing() {
        QFETCH(QString, command);
        if (command == "edit") QSKIP("no dialog");
        write_image(lib("a.jpg"));
        const QByteArray before = testenv::read_file(lib("a.jpg"));
        FakeHost& h = host_on(lib(), {"a.jpg"});
        // Replaces the accepting hook that host_on() installed, and keeps counting, so the test
        // can tell a dialog that was declined from one that never opened.
        h.command_hooks.exec_dialog = [this](QDialog&) {
            ++_dialogs;
            return int(QDialog::Rejected);
        };
        // A known text goes on the line first; if the list still holds just this entry afterwards,
        // the command wrote nothing there.
        h._set_status_text("unchanged");
        run_command(*_batch, command);
        QCOMPARE(_dialogs, 1);
        QCOMPARE(_runs, 0);
        QCOMPARE(h.statuses, QStringList{"unchanged"});
        QCOMPARE(testenv::read_file(lib("a.jpg")), before);
        // QDir::Hidden matters here: the backup folders have names starting with a dot, and one
        // created too early would otherwise go unnoticed.
        QCOMPARE(QDir(lib()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"a.jpg"});
    }

    void completion_texts_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("expected");  // {dir} stands for the folder
        // Three files are selected in every row, so the counts in each text add up to three: 3 OK,
        // or 2 OK with 1 failed, or 3 cancelled.
        QTest::newRow("resize") << "resize" << false << false
                                << "Resize complete. OK: 3 | Output: in-place (backup: .morel_originals/)";
        QTest::newRow("resize one failed") << "resize" << true << false
                                           << "Resize complete. OK: 2 | Failed: 1 | Output: in-place (backup: "
                                              ".morel_originals/)";
        QTest::newRow("resize cancelled") << "resize" << false << true
                                          << "Resize complete. OK: 0 | Cancelled: 3 | Output: in-place (backup: "
                                             ".morel_originals/)";
        QTest::newRow("compress") << "compress" << false << false
                                  << "Compress complete. OK: 3 | Output: {dir}/compressed";
        QTest::newRow("resize and compress")
            << "resize_compress" << false << false
            << "Resize & Compress complete. OK: 3 | Originals backed up to .morel_orig_compress/";
        QTest::newRow("resize and compress cancelled")
            << "resize_compress" << false << true
            << "Resize & Compress complete. OK: 0 | Cancelled: 3 | Originals backed up to .morel_orig_compress/";
        QTest::newRow("convert") << "convert" << false << false
                                 << "Convert to WebP complete. OK: 3 | Output: {dir}/converted_webp";
        // Unlike the finished row above, this text has no Output part: with no file converted
        // there is no output folder to name. The resize rows keep their in-place note even when
        // cancelled.
        QTest::newRow("convert cancelled") << "convert" << false << true
                                           << "Convert to WebP complete. OK: 0 | Cancelled: 3";
    }

    void completion_texts() {
        QFETCH(QString, command);
        QFETCH(bool, damaged);
        QFETCH(bool, cancel);
        QFETCH(QString, expected);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        // The first 200 bytes leave a file that exists and has the right name but can't be
        // decoded, so it fails in the work itself and not for being missing.
        if (damaged) testenv::write_file(lib("b.jpg"), testenv::read_file(lib("b.jpg")).left(200));
        const QByteArray a_before = testenv::read_file(lib("a.jpg"));
        FakeHost& h = host_on(lib(), {"a.jpg", "b.jpg", "c.jpg"}, cancel);
        run_command(*_batch, command);
        QCOMPARE(_dialogs, 1);
        // A cancelled row also counts one run: the cancel is seen by the work inside the runner,
        // not by the command before it.
        QCOMPARE(_runs, 1);
        // The final text stands after the folder refresh.
        QCOMPARE(h.status(), QString(expected).replace("{dir}", lib()));
        if (cancel) QCOMPARE(testenv::read_file(lib("a.jpg")), a_before);
    }

    // Every row of the table, through its public command: the working text
    // with the count, the lead, and the views its row names refreshed in
    // its order, on the folder page and on the feed.
    void the_table_drives_all_four_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folder_page");
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QList<int>>("refreshes");  // folder view, feed, tree
        using K = actions::BatchCommand;
        // Resize names no refresh at all, so the three counters stay at zero. The third number is
        // taken from reroots, not from tree_refreshes.
        QTest::newRow("resize") << "resize" << int(K::Resize) << true << "Resizing 2 image(s)…"
                                << "Resize complete. OK: " << QList<int>{0, 0, 0};
        QTest::newRow("compress") << "compress" << int(K::Compress) << true << "Compressing 2 image(s)…"
                                  << "Compress complete. OK: " << QList<int>{1, 0, 0};
        // The same command as the row above, but with the feed shown: the one refresh moves from
        // the folder view to the feed, {1, 0, 0} becoming {0, 1, 0}.
        QTest::newRow("compress on the feed") << "compress" << int(K::Compress) << false << "Compressing 2 image(s)…"
                                              << "Compress complete. OK: " << QList<int>{0, 1, 0};
        QTest::newRow("resize and compress")
            << "resize_compress" << int(K::ResizeCompress) << true << "Resize & Compress: processing 2 image(s)…"
            << "Resize & Compress complete. OK: " << QList<int>{1, 0, 0};
        QTest::newRow("convert") << "convert" << int(K::Convert) << true << "Converting 2 image(s) to WebP…"
                                 << "Convert to WebP complete. OK: " << QList<int>{1, 0, 1};
        // On the folder page convert also reroots the tree, {1, 0, 1}; on the feed only the feed
        // is rebuilt and the tree is left as it is.
        QTest::newRow("convert on the feed") << "convert" << int(K::Convert) << false
                                             << "Converting 2 image(s) to WebP…" << "Convert to WebP complete. OK: "
                                             << QList<int>{0, 1, 0};
    }
    void the_table_drives_all_four() {
        QFETCH(QString, command);
        QFETCH(int, kind);
        QFETCH(bool, folder_page);
        QFETCH(QString, working);
        QFETCH(QString, lead);
        QFETCH(QList<int>, refreshes);
        for (const char* n : {"a.jpg", "b.jpg"}) write_image(lib(n));
        FakeHost& h = host_on(lib(), {"a.jpg", "b.jpg"});
        h.folder_page = folder_page;
        QString seen_working;
        // This runner replaces the inline one to catch the window and the text it is given.
        // QCOMPARE needs a function returning void, and on failure leaves only this lambda, so the
        // job would not run and the run count below would fail too. The default control carries no
        // cancel flag.
        h.command_hooks.run_batch = [&](QWidget* window, const QString& text, const BatchJob& job) {
            QCOMPARE(window, &h.window);
            seen_working = text;
            ++_runs;
            job(ops::BatchControl{})();
        };
        run_command(*_batch, command);
        const actions::BatchCommandKind& row = actions::batch_command_kind(actions::BatchCommand(kind));
        QCOMPARE(_runs, 1);
        QCOMPARE(seen_working, working);
        // The working text must come first and the result last; on the folder page the fake
        // refresh puts a text of its own between them, so the two ends of the list are checked
        // separately.
        QCOMPARE(h.statuses.first(), working);
        // The lead ends in "OK: ", so appending "2" checks that both files succeeded while leaving
        // the rest of the text to other tests.
        QVERIFY2(h.status().startsWith(lead + "2"), qPrintable(h.status()));
        QVERIFY(h.status().endsWith(row.backup_note));
        QCOMPARE((QList<int>{h.folder_refreshes, h.feed_rebuilds, h.reroots}), refreshes);
        // The same row run through the one flow says the same.
        FakeHost& again = host_on(lib(), {"a.jpg", "b.jpg"});
        // host_on() has replaced the host, so h is gone and the refresh counters start again from
        // zero. This run uses the plain inline runner and works in the folder the first run has
        // already changed, and must still report 2 OK.
        again.folder_page = folder_page;
        actions::run_batch_command(again, row);
        QVERIFY2(again.status().startsWith(lead + "2"), qPrintable(again.status()));
        QCOMPARE((QList<int>{again.folder_refreshes, again.feed_rebuilds, again.reroots}), refreshes);
    }

    // A row of the table's own making: its operation's outcome becomes the
    // completion text, the refreshes the row names and the box of failures.
    void a_row_of_its_own() {
        // Neither file exists, which is fine: the row's work makes up its outcome and opens
        // nothing.
        FakeHost& h = host_on(lib(), {lib("x.jpg"), lib("y.jpg")});
        actions::BatchCommandKind row;
        row.command = "Test Batch";
        row.no_selection = "Nothing.";
        row.names_errors_and_folders = true;
        row.backup_note = " | kept";
        row.refresh.folder_or_feed = true;
        row.failure_title = "Some images could not be tested";
        // ask() turns the selection into a plan of three parts: the working text, the lead of the
        // completion text and the work. The work runs after ask() has returned, so it takes its
        // own copy of the selection.
        row.ask = [](actions::CommandHost&, const QStringList& selection) {
            return actions::BatchPlan{"Testing " + QString::number(selection.size()), "Test complete. OK: ",
                                      [selection](const ops::BatchControl&) {
                                          ops::BatchOutcome out;
                                          out.ok = 1;
                                          out.fail = 1;
                                          out.errors = {platform::Error(selection.last(), "unreadable")};
                                          out.output_folders = {"/out"};
                                          return out;
                                      }};
        };
        actions::run_batch_command(h, row);
        // The outcome read piece by piece: ok 1 and fail 1 give the counts, the error gives path
        // and cause, the single folder is named in full, and the backup note closes the line.
        // "Listing…" in the middle shows that the refresh comes before the final text, which would
        // otherwise be overwritten.
        QCOMPARE(h.statuses, (QStringList{"Testing 2", "Listing…",
                                          "Test complete. OK: 1 | Failed: 1 | Error: " + lib("y.jpg") +
                                              ": unreadable | Output: /out | kept"}));
        QCOMPARE(h.folder_refreshes, 1);
        QCOMPARE(_seam.count("custom_box"), 1);
        QCOMPARE(_seam.last("custom_box")->box.title, QString("Some images could not be tested"));
        QCOMPARE(_seam.last("custom_box")->box.informative, lib("y.jpg") + ": unreadable");
    }

    // An operation that fails as a whole (it throws on its worker) comes back
    // as a value: the command's failure box names it, nothing else follows,
    // and nothing crosses the worker or the event loop.
    void a_failing_operation_becomes_the_failure_box_data() {
        QTest::addColumn<bool>("background");
        QTest::newRow("in the background") << true;
        QTest::newRow("run at once") << false;
    }
    void a_failing_operation_becomes_the_failure_box() {
        QFETCH(bool, background);
        FakeHost& h = host_on(lib(), {lib("x.jpg")});
        if (background) h.command_hooks.run_batch = actions::run_batch_in_background;
        // A copy of the real compress row, which refreshes the folder view or the feed when it
        // succeeds. That makes the zero refreshes checked below meaningful: the failure is what
        // held them back.
        actions::BatchCommandKind row = actions::batch_command_kind(actions::BatchCommand::Compress);
        row.command = "Test Batch";
        row.ask = [](actions::CommandHost&, const QStringList&) {
            // The return type is spelled out because the body only throws; without it the lambda
            // would be deduced as returning void and would not fit the plan.
            return actions::BatchPlan{"Testing", "Test complete. OK: ", [](const ops::BatchControl&) -> ops::BatchOutcome {
                                          throw std::runtime_error("disk gone");
                                      }};
        };
        actions::run_batch_command(h, row);
        // The background row needs the event loop to bring the failure back, so the box is waited
        // for; the inline row passes on the first try.
        QTRY_COMPARE(_seam.count("message"), 1);
        const auto* box = _seam.last("message");
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->args.value(0), QString("Test Batch"));
        QCOMPARE(box->args.value(1), QString::fromUtf8("The command \u201cTest Batch\u201d failed:\n\ndisk gone"));
        // The working text stays as the last one: a failed operation puts no completion text on
        // the line.
        QCOMPARE(h.statuses, QStringList{"Testing"});
        QCOMPARE(h.folder_refreshes + h.feed_rebuilds, 0);
        QCOMPARE(_seam.count("custom_box"), 0);
        // The background batch is a child of the window. Waiting until it is gone keeps cleanup()
        // from destroying the host while the batch is still winding down.
        QTRY_VERIFY(h.window.findChildren<actions::BackgroundBatch*>().isEmpty());
    }

    void first_error_and_no_output() {
        for (const char* n : {"a.jpg", "b.jpg"}) testenv::write_file(lib(n), "not an image");
        FakeHost& h = host_on(lib(), {"a.jpg", "b.jpg"});
        _batch->convert_selected();
        const QString text = h.status();
        // Both files fail, but the line names only one error, that of the file selected first.
        QVERIFY2(text.startsWith("Convert to WebP complete. OK: 0 | Failed: 2 | Error: " + lib("a.jpg")),
                 qPrintable(text));
        QVERIFY(!text.contains(" | Output: "));
    }

    // Every batch command names its failures in a box: the status line keeps
    // its words (compress and convert with the first error, cut short on a
    // narrow window), the box the file and the cause.
    void failures_shown_in_a_box_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("error_in_status");
        QTest::newRow("resize") << "resize" << "Some images could not be resized" << false;
        QTest::newRow("resize and compress")
            << "resize_compress" << "Some images could not be resized and compressed" << false;
        QTest::newRow("compress") << "compress" << "Some images could not be compressed" << true;
        QTest::newRow("convert") << "convert" << "Some images could not be converted" << true;
    }

    void failures_shown_in_a_box() {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(bool, error_in_status);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        // A first pass over healthy files shows that the box depends on failures and doesn't come
        // up after each batch. Its host is not needed afterwards, so the result is ignored.
        host_on(lib(), {"a.jpg", "b.jpg", "c.jpg"});
        run_command(*_batch, command);
        QCOMPARE(_seam.count("custom_box"), 0);  // nothing failed: no box

        testenv::write_file(lib("b.jpg"), testenv::read_file(lib("b.jpg")).left(200));
        FakeHost& again = host_on(lib(), {"a.jpg", "b.jpg", "c.jpg"});
        run_command(*_batch, command);
        // The separator after the count matters: it shows that another part, an error or a note,
        // still follows the failures.
        QVERIFY2(again.status().contains(" | Failed: 1 | "), qPrintable(again.status()));
        if (error_in_status)
            QVERIFY(again.status().contains(" | Error: " + lib("b.jpg") + ": "));
        else
            QVERIFY(!again.status().contains("Error"));
        QCOMPARE(_seam.count("custom_box"), 1);
        const auto* call = _seam.last("custom_box");
        QVERIFY(call);
        QCOMPARE(call->box.title, title);
        QCOMPARE(call->box.icon, QMessageBox::Warning);
        QCOMPARE(call->box.text, QString("Failed: 1"));
        QVERIFY2(call->box.informative.startsWith(lib("b.jpg") + ": "), qPrintable(call->box.informative));
        // With one failure the short text and the details are the same single line; they differ
        // only once there is more to list.
        QCOMPARE(call->box.details, call->box.informative);
    }

    // Two sources of one name: the result says which became "(2)", beside
    // its source, on the status line's count and in a box.
    void convert_lists_each_renamed_output() {
        // Two of the three sources would both become IMG_0002.webp. The one selected first keeps
        // the plain name and the PNG gets "(2)", so all three count as OK and one as renamed.
        for (const char* n : {"IMG_0002.jpg", "IMG_0002.png", "IMG_0003.jpg"}) write_image(lib(n));
        FakeHost& h = host_on(lib(), {"IMG_0002.jpg", "IMG_0002.png", "IMG_0003.jpg"});
        _batch->convert_selected();
        QCOMPARE(h.status(),
                 QString("Convert to WebP complete. OK: 3 | Output: %1/converted_webp | Renamed: 1").arg(lib()));
        QVERIFY(QFileInfo::exists(lib("converted_webp/IMG_0002 (2).webp")));
        QCOMPARE(_seam.count("custom_box"), 1);
        const auto* call = _seam.last("custom_box");
        QCOMPARE(call->box.title, QString("Some outputs were given new names"));
        QCOMPARE(call->box.icon, QMessageBox::Information);
        const QStringList lines = call->box.text.split('\n');
        QVERIFY2(lines.first().startsWith("1 output(s) got a numbered name"), qPrintable(call->box.text));
        // The source is shown with its full native path, since the folder tells equal names apart,
        // and the output by its name alone.
        QCOMPARE(lines.last(), QDir::toNativeSeparators(lib("IMG_0002.png")) + QString::fromUtf8("  \u2192  IMG_0002 (2).webp"));
    }

    void failure_box_lists_the_first_fifty() {
        QList<platform::Error> errors;
        for (int i = 0; i < 60; ++i) errors.append({QString("/x/%1.jpg").arg(i), "Read-only file system"});
        const ui_seam::CustomBox box = imagemgr::actions::failure_box("Some images could not be resized", 60, errors);
        QCOMPARE(box.text, QString("Failed: 60"));
        QCOMPARE(box.informative, errors[0].text());
        const QStringList lines = box.details.split('\n');
        // 60 errors give 50 lines of their own, indexes 0 to 49, and one closing line for the
        // remaining 60 - 50 = 10, hence 51.
        QCOMPARE(lines.size(), 51);
        QCOMPARE(lines[49], QString("/x/49.jpg: Read-only file system"));
        QCOMPARE(lines[50], QString("… and 10 more"));
        QCOMPARE(box.buttons.size(), 1);
    }

    void compress_of_a_gif_alone_still_says_so_in_a_box() {
        // PNG data under a .gif name, as Qt reads GIF files but can't write them. The command's
        // refusal therefore has to come from the name, not from the contents.
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(lib("anim.gif"), "PNG"));
        FakeHost& h = host_on(lib(), {"anim.gif"});
        _batch->compress_selected();
        // The exact text matters: compress normally adds the first error, but this file fails
        // without an error entry, so there is neither an Error nor an Output part. The box must
        // come up all the same.
        QCOMPARE(h.status(), QString("Compress complete. OK: 0 | Failed: 1"));
        QCOMPARE(_seam.count("custom_box"), 1);
        QCOMPARE(_seam.last("custom_box")->box.text, QString("Failed: 1"));
    }

    // The box counts what the status line counts: files failed without an
    // entry of their own (a GIF given to compress) show as one summing line.
    void failure_box_counts_unnamed_failures_data() {
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("named");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<int>("detail_lines");
        const QString left = " file(s) left alone: missing, or of a type this command does not handle";
        QTest::newRow("all named") << 2 << 2 << "Failed: 2" << "/x/0.jpg: bad" << 2;
        // 3 failures with 2 errors leave 3 - 2 = 1 file unaccounted for: two named lines and one
        // summing line make three. With none named, as in the next row, the summing line also
        // serves as the short text.
        QTest::newRow("one unnamed") << 3 << 2 << "Failed: 3" << "/x/0.jpg: bad" << 3;
        QTest::newRow("none named") << 1 << 0 << "Failed: 1" << QString("1" + left) << 1;
    }
    void failure_box_counts_unnamed_failures() {
        QFETCH(int, failed);
        QFETCH(int, named);
        QList<platform::Error> errors;
        for (int i = 0; i < named; ++i) errors.append({QString("/x/%1.jpg").arg(i), "bad"});
        const ui_seam::CustomBox box = imagemgr::actions::failure_box("Some images could not be compressed", failed, errors);
        QTEST(box.text, "text");
        QTEST(box.informative, "informative");
        const QStringList lines = box.details.split('\n');
        // QTEST compares with the column's exact type, so the list size is cast to the int the
        // column was declared with.
        QTEST(int(lines.size()), "detail_lines");
        if (failed > named)
            QCOMPARE(lines.last(), QString::number(failed - named) +
                                       " file(s) left alone: missing, or of a type this command does not handle");
    }

    void completion_text_pieces() {
        // The fields are filled by position, so a field added or moved in BatchReport changes the
        // meaning of this list. Of the two errors only the first is quoted, and since both were
        // made with worded() its text shows without the path. Two output folders are given as a
        // count instead of a path.
        imagemgr::actions::BatchReport r{"Compress complete. OK: ",
                                         4,
                                         1,
                                         2,
                                         {platform::Error::worded("bad", "/x/a.jpg"),
                                          platform::Error::worded("worse", "/x/b.jpg")},
                                         {"/x/compressed", "/y/compressed"},
                                         {},
                                         0};
        QCOMPARE(imagemgr::actions::completion_text(r),
                 QString("Compress complete. OK: 4 | Failed: 1 | Cancelled: 2 | Error: bad | Output: 2 subfolder(s)"));
    }

    // A batch that ends before its working dialog would show reports in a
    // box; while that box is open the working dialog never comes up over it.
    void quick_batch_shows_no_working_dialog_over_its_report() {
        QMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool reported = false;
        bool dialog_seen = false;
        // The work does nothing and returns its landing at once, so the batch ends well before the
        // working dialog is due.
        imagemgr::actions::run_batch_in_background(
            &w, QStringLiteral("Working on 1 image(s)…"), [&](const imagemgr::ops::BatchControl&) -> BatchLanding {
                return [&] {
                    reported = true;
                    // As a report box does: an event loop of its own (which
                    // leaves deferred deletions for later), past the dialog's delay.
                    QEventLoop loop;
                    QTimer::singleShot(600, &loop, &QEventLoop::quit);
                    loop.exec();
                    for (auto* d : w.findChildren<modals::ProgressDialog*>()) dialog_seen |= d->isVisible();
                };
            });
        // The landing sets the flag first but then blocks in its own loop inside the event
        // processing of this wait, so the flag is seen only after the landing has returned. By
        // then dialog_seen has its final value.
        QTRY_VERIFY(reported);
        QVERIFY(!dialog_seen);
    }

    void background_runner_resizes() {
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) write_image(lib(n));
        FakeHost& h = host_on(lib(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
        h.command_hooks.run_batch = imagemgr::actions::run_batch_in_background;
        _batch->resize_selected();
        QTRY_COMPARE(h.status(),
                     QString("Resize complete. OK: 4 | Output: in-place (backup: .morel_originals/)"));
        // The dialog's defaults enlarge the 40 by 30 source to 1600 by 1200, which keeps the 4:3
        // shape. Checking the last of the four files shows that the batch got to the end of its
        // list.
        QCOMPARE(size_of(lib("d.jpg")), QSize(1600, 1200));
        QTRY_VERIFY(h.window.findChildren<imagemgr::actions::BackgroundBatch*>().isEmpty());
    }

    // The runner hands the batch to a worker and returns: no event loop of
    // its own; the value the work made lands on the interface thread once the
    // work has ended, a failure among them as a value too.
    void the_runner_returns_and_the_end_lands_later_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("work ends") << false;
        QTest::newRow("work fails") << true;
    }
    void the_runner_returns_and_the_end_lands_later() {
        QFETCH(bool, fails);
        QMainWindow w;
        // Starts with no permits, so the work stays blocked until the test releases it. That makes
        // the check right after the call reliable: the batch can't have finished by then.
        QSemaphore release;
        // Starts as true so that work that never ran fails the test instead of passing it. It is
        // atomic because the worker writes it and the interface thread reads it.
        std::atomic<bool> worked_here{true};
        bool landed = false;
        bool landed_here = false;
        QString failure;
        imagemgr::actions::run_batch(
            imagemgr::actions::run_batch_in_background, &w, "Working",
            [&](const ops::BatchControl&) {
                worked_here = QThread::currentThread() == qApp->thread();
                // Bounded, so that a runner that waits for its work fails instead of hanging.
                release.tryAcquire(1, 20000);
                // A failure is returned here, not thrown: the error converts to a Status and
                // reaches the landing below as an ordinary value.
                return platform::Status(fails ? platform::Error({}, "disk gone") : platform::Status());
            },
            [&](const platform::Status& made) {
                landed = true;
                landed_here = QThread::currentThread() == qApp->thread();
                failure = made.text();
            });
        // Checked before any event is processed, so this fails for a runner that waits for the
        // work or spins a loop of its own.
        QVERIFY(!landed);
        release.release();
        QTRY_VERIFY(landed);
        QVERIFY(landed_here);
        QVERIFY(!worked_here);
        // An error made without a path gives only its cause as text, and a Status without an error
        // gives an empty string.
        QCOMPARE(failure, fails ? QString("disk gone") : QString());
        QTRY_VERIFY(w.findChildren<imagemgr::actions::BackgroundBatch*>().isEmpty());
    }

    // A batch that runs on shows the dialog with its progress; Cancel there
    // reaches the work, and the end still lands.
    void the_dialog_shows_progress_and_cancels() {
        QMainWindow w;
        w.show();
        std::atomic<bool> saw_cancel{false};
        bool landed = false;
        imagemgr::actions::run_batch_in_background(&w, "Working", [&](const ops::BatchControl& c) -> BatchLanding {
            c.progress(1, 4);
            // The worker spins until the cancel arrives, which keeps the batch running long enough
            // for the dialog to appear. The 20 second limit lets a lost cancel show up as a failed
            // check instead of a hang.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!c.cancelled() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            saw_cancel = c.cancelled();
            return [&] { landed = true; };
        });
        modals::ProgressDialog* dialog = nullptr;
        // The assignment is part of the condition, so each retry looks the dialog up again; it
        // doesn't exist yet when the wait begins.
        QTRY_VERIFY((dialog = w.findChild<modals::ProgressDialog*>()) && dialog->isVisible());
        // The count reported by the worker may reach the label after the dialog is shown, so the
        // text is waited for as well.
        QTRY_COMPARE(dialog->lbl->text(), QString("Working\n1 of 4 files done"));
        dialog->btn_cancel->click();
        QTRY_VERIFY(landed);
        // Read only after the landing, which runs once the work has returned, so the worker has
        // already stored its final answer.
        QVERIFY(saw_cancel);
        QTRY_VERIFY(!w.findChild<modals::ProgressDialog*>());
    }

    // A path listed several times is one chain on one worker: a cancel after
    // its first run starts no further one, and the file stays whole.
    void mid_run_cancel_leaves_files_whole() {
        write_image(lib("a.jpg"));
        write_image(lib("b.jpg"));
        std::atomic<bool> cancel{false};
        ops::BatchControl control;
        control.cancel = &cancel;
        int calls = 0;
        // Progress is reported after the first run, and raising the cancel from inside the
        // callback places it exactly between the first run and the second.
        control.progress = [&](int, int) {
            ++calls;
            cancel = true;
        };
        ops::ResizeSettings s;
        s.mode = ops::ResizeMode::PERCENT;
        s.percent = 50;
        const QString a = lib("a.jpg");
        const ops::BatchOutcome r = ops::resize_images_to_subfolder({a, a, a, a, a}, s, &control);
        // One run is OK, none failed and four were cancelled. The skipped runs report no progress,
        // so the callback is called once.
        QCOMPARE(r.counts(), (ops::BatchOutcome::Counts{1, 0, 4}));
        QCOMPARE(calls, 1);
        // Halved once, 40 by 30 gives 20 by 15. A second run on the same file would have halved it
        // again, so the size also proves that only one took place.
        QCOMPARE(size_of(a), QSize(20, 15));
        QVERIFY(!QImageReader(a).read().isNull());
        // Hidden files are listed too, so that a temporary left by an interrupted write is found
        // whatever its name starts with.
        for (const QString& name : QDir(lib()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!platform::is_pending_temporary_name(name), qPrintable(name));
    }

    void viewer_page_resize_reloads_the_shown_image() {
        write_image(lib("a.jpg"));
        FakeHost& h = host_on(lib(), {"a.jpg"});
        PhotoViewer viewer;
        actions::viewer_open_images(viewer, {lib("a.jpg")}, 0);
        h.viewer = &viewer;
        h.viewer_shown = true;
        _batch->resize_selected();
        // The viewer opened the file at 40 by 30, so the new size can only come from reading it
        // again after the resize. The load may end later than the command, hence the wait.
        QTRY_COMPARE(viewer.edit_session.original().size(), QSize(1600, 1200));
    }

    // ---- Edit Selected ----

    void edit_selected_lists_the_folder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("index");
        // The text file is left out and the upper-case extension still counts as an image. The
        // index is the selected file's place in the filtered list, here 1, not its place in the
        // folder.
        QTest::newRow("case-folded order") << QStringList{"b.JPG", "A.png", "notes.txt"} << "b.JPG"
                                           << QStringList{"A.png", "b.JPG"} << 1;
        QTest::newRow("heif put in its place") << QStringList{"a.jpg", "c.heif", "d.png"} << "c.heif"
                                               << QStringList{"a.jpg", "c.heif", "d.png"} << 1;
        QTest::newRow("equal names keep listing order") << QStringList{"x.jpg"} << "x.jpg" << QStringList{"x.jpg"} << 0;
    }

    void edit_selected_lists_the_folder() {
        QFETCH(QStringList, files);
        QFETCH(QString, selected);
        QFETCH(QStringList, list);
        QFETCH(int, index);
        // One byte of content is enough because the list is made from file names; nothing is
        // decoded.
        for (const QString& f : files) testenv::write_file(lib(f), "x");
        const auto [got, at] = imagemgr::actions::folder_list_for(lib(selected));
        QStringList names;
        for (const QString& p : got) names << QFileInfo(p).fileName();
        QCOMPARE(names, list);
        QCOMPARE(at, index);
    }

    void edit_selected_missing_folder() {
        const auto [got, at] = imagemgr::actions::folder_list_for(lib("gone/x.jpg"));
        // With no folder to list, the requested path comes back alone at index 0, so the caller
        // still has a valid list and index.
        QCOMPARE(got, QStringList{lib("gone/x.jpg")});
        QCOMPARE(at, 0);
    }

    // ---- Batch Rename ----

    void batch_rename_flow_data() {
        QTest::addColumn<int>("button");  // -1 closed, 0 Open Renamer, 1 Cancel
        QTest::addColumn<bool>("opened");
        QTest::newRow("open") << 0 << true;
        QTest::newRow("cancel") << 1 << false;
        QTest::newRow("closed") << -1 << false;
    }

    void batch_rename_flow() {
        QFETCH(int, button);
        QFETCH(bool, opened);
        FakeHost& w = host_on(lib(), {});
        // The marker tells a renamer that never opened from one that opened without a root, which
        // would leave an empty string.
        QString job_root = "unset";
        w.command_hooks.exec_dialog = [&](QDialog& d) {
            // The hook records the root and then rejects the dialog, so no file is renamed
            // whichever button the row presses.
            if (auto* r = qobject_cast<AdvancedRenameDialog*>(&d)) job_root = r->job_root.value_or(QString());
            return int(QDialog::Rejected);
        };
        // The answer is queued before the command runs, because the prompt takes it during the
        // call.
        _seam.box_answers << ui_seam::CustomBoxAnswer{button, false};
        actions::EditCommands(w).batch_rename();
        const auto* box = _seam.last("custom_box");
        QVERIFY(box);
        QCOMPARE(box->box.title, QString("Batch Rename"));
        QCOMPARE(box->box.icon, QMessageBox::NoIcon);
        QCOMPARE(box->box.buttons.size(), 2);
        QCOMPARE(box->box.buttons[0].text, QString("Open Renamer"));
        QCOMPARE(box->box.buttons[0].role, QMessageBox::AcceptRole);
        QCOMPARE(box->box.buttons[1].role, QMessageBox::RejectRole);
        QCOMPARE(box->box.default_index, -1);
        QCOMPARE(job_root, opened ? lib() : QString("unset"));
        QCOMPARE(_seam.count("message"), 0);
    }

    // ---- selection state ----

    void selection_menus_with_a_throwing_query() {
        QMainWindow host;
        MenuHandlers h;
        h.update_selection_menus = [] {};
        ImageManagerMenus menus(&host, h);
        menus.build();
        // The action is enabled first, so the next check sees a real change and not a state it had
        // from the start.
        imagemgr::actions::update_selection_menus(&menus, [] { return true; });
        QVERIFY(menus.selection_actions["edit_paste"]->isEnabled());
        // A query that throws counts as nothing to paste: the action is disabled and the exception
        // stays inside the call.
        imagemgr::actions::update_selection_menus(&menus, []() -> bool { throw std::runtime_error("query"); });
        QVERIFY(!menus.selection_actions["edit_paste"]->isEnabled());
        // Without menus the call must simply return; there is no result to check, only that it
        // doesn't crash.
        imagemgr::actions::update_selection_menus(nullptr, [] { return true; });
    }
};

// The class declares Q_OBJECT in this source file, so its generated code has to be included below
// for the slots to be found and the test to link.
MOREL_TEST_MAIN(TestBatchCommands)
#include "test_batch_commands.moc"
