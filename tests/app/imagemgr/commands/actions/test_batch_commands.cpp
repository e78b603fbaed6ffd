#include "app/ui/dialog_bulk_rename.h"
#include "app/imagemgr/commands/actions/batch_commands.h"
#include "app/imagemgr/commands/actions/edit_commands.h"
#include "app/imagemgr/commands/actions/selection_commands.h"
#include "app/imagemgr/commands/dialogs/dialog_compress.h"
#include "app/imagemgr/commands/dialogs/dialog_convert.h"
#include "app/imagemgr/commands/dialogs/dialog_resize.h"
#include "app/imagemgr/commands/dialogs/dialog_resize_compress.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/commands/ops/ops_resize.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/window.h"
#include "app/platform/safe_files.h"
#include "app/ui/modals.h"
#include "app/ui/ui_seam.h"
#include "../../fixtures.h"
#include "support/test_env.h"

#include <QEventLoop>
#include <QTimer>
#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QDialogButtonBox>
#include <QThread>
#include <QTimer>

#include <stdexcept>
#include <thread>

using imagemgr::actions::BatchJob;
using imagemgr::actions::BatchLanding;
namespace ops = imagemgr::ops;

namespace {

// OK on whichever option dialog the command opens.
int accept_dialog(QDialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return d.result();
}

// Runs the batch here, at once; with `cancelled` the cancel is raised first.
imagemgr::actions::BatchRunner inline_runner(bool cancelled, int* runs) {
    return [cancelled, runs](QWidget*, const QString&, const BatchJob& job) {
        std::atomic<bool> flag{cancelled};
        ops::BatchControl control;
        control.cancel = &flag;
        ++*runs;
        job(control)();
    };
}

void write_image(const QString& path) { QVERIFY(imgfix::write_split(path, 40, 30)); }

QSize size_of(const QString& path) { return QImageReader(path).size(); }

}  // namespace

class TestBatchCommands : public QObject {
    Q_OBJECT
    platform::RecordingUiSeam _seam;
    std::unique_ptr<platform::ScopedUiSeam> _scoped;
    std::unique_ptr<QTemporaryDir> _lib;
    std::unique_ptr<ImageManagerWindow> _w;
    int _dialogs = 0;
    int _runs = 0;

    QString lib(const QString& rel = {}) { return rel.isEmpty() ? _lib->path() : _lib->filePath(rel); }

    // The window on the folder view of `folder`, with the first `n` tiles selected.
    ImageManagerWindow& window_on(const QString& folder, int n, bool cancel = false) {
        _w = std::make_unique<ImageManagerWindow>();
        QCoreApplication::processEvents();
        _w->open_folder_in_ui(folder);
        for (int i = 0; i < n; ++i) _w->right_panel->folder_view->list->item(i)->setSelected(true);
        _w->command_hooks.exec_dialog = [this](QDialog& d) {
            ++_dialogs;
            return accept_dialog(d);
        };
        _w->command_hooks.run_batch = inline_runner(cancel, &_runs);
        return *_w;
    }

private Q_SLOTS:
    void initTestCase() { _scoped = std::make_unique<platform::ScopedUiSeam>(&_seam); }

    void init() {
        _seam.reset();
        _dialogs = 0;
        _runs = 0;
        _lib = std::make_unique<QTemporaryDir>();
        imagemgr::ImageManagerState{_lib->path(), {}}.save();
    }

    void cleanup() { _w.reset(); }

    void no_selection_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("resize") << "action_resize_selected" << "No images selected to resize.";
        QTest::newRow("compress") << "action_compress_selected" << "No images selected to compress.";
        QTest::newRow("resize_compress") << "action_resize_compress_selected" << "No images selected.";
        QTest::newRow("convert") << "action_convert_selected" << "No images selected to convert.";
        QTest::newRow("edit") << "action_edit_selected" << "No image selected to edit.";
    }

    void no_selection() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        write_image(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 0);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(w.lbl_status->text(), text);
        QCOMPARE(_dialogs, 0);
    }

    void cancelled_dialog_touches_nothing_data() { no_selection_data(); }

    void cancelled_dialog_touches_nothing() {
        QFETCH(QString, command);
        if (command == "action_edit_selected") QSKIP("no dialog");
        write_image(lib("a.jpg"));
        const QByteArray before = testenv::read_file(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 1);
        w.command_hooks.exec_dialog = [this](QDialog&) {
            ++_dialogs;
            return int(QDialog::Rejected);
        };
        static_cast<imagemgr::actions::CommandHost&>(w)._set_status_text("unchanged");
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(_dialogs, 1);
        QCOMPARE(_runs, 0);
        QCOMPARE(w.lbl_status->text(), QString("unchanged"));
        QCOMPARE(testenv::read_file(lib("a.jpg")), before);
        QCOMPARE(QDir(lib()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"a.jpg"});
    }

    void completion_texts_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("expected");  // {dir} stands for the folder
        QTest::newRow("resize") << "action_resize_selected" << false << false
                                << "Resize complete. OK: 3 | Output: in-place (backup: .morel_originals/)";
        QTest::newRow("resize one failed") << "action_resize_selected" << true << false
                                           << "Resize complete. OK: 2 | Failed: 1 | Output: in-place (backup: "
                                              ".morel_originals/)";
        QTest::newRow("resize cancelled") << "action_resize_selected" << false << true
                                          << "Resize complete. OK: 0 | Cancelled: 3 | Output: in-place (backup: "
                                             ".morel_originals/)";
        QTest::newRow("compress") << "action_compress_selected" << false << false
                                  << "Compress complete. OK: 3 | Output: {dir}/compressed";
        QTest::newRow("resize and compress")
            << "action_resize_compress_selected" << false << false
            << "Resize & Compress complete. OK: 3 | Originals backed up to .morel_orig_compress/";
        QTest::newRow("resize and compress cancelled")
            << "action_resize_compress_selected" << false << true
            << "Resize & Compress complete. OK: 0 | Cancelled: 3 | Originals backed up to .morel_orig_compress/";
        QTest::newRow("convert") << "action_convert_selected" << false << false
                                 << "Convert to WebP complete. OK: 3 | Output: {dir}/converted_webp";
        QTest::newRow("convert cancelled") << "action_convert_selected" << false << true
                                           << "Convert to WebP complete. OK: 0 | Cancelled: 3";
    }

    void completion_texts() {
        QFETCH(QString, command);
        QFETCH(bool, damaged);
        QFETCH(bool, cancel);
        QFETCH(QString, expected);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        if (damaged) testenv::write_file(lib("b.jpg"), testenv::read_file(lib("b.jpg")).left(200));
        const QByteArray a_before = testenv::read_file(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 3, cancel);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(_dialogs, 1);
        QCOMPARE(_runs, 1);
        // The final text stands after the folder refresh.
        QCOMPARE(w.lbl_status->text(), QString(expected).replace("{dir}", lib()));
        if (cancel) QCOMPARE(testenv::read_file(lib("a.jpg")), a_before);
    }

    void first_error_and_no_output() {
        for (const char* n : {"a.jpg", "b.jpg"}) testenv::write_file(lib(n), "not an image");
        ImageManagerWindow& w = window_on(lib(), 2);
        w.action_convert_selected();
        const QString text = w.lbl_status->text();
        QVERIFY2(text.startsWith("Convert to WebP complete. OK: 0 | Failed: 2 | Error: " + lib("a.jpg")),
                 qPrintable(text));
        QVERIFY(!text.contains(" | Output: "));
    }

    // At 1366 x 768 the status line is narrower than a convert's report: the
    // counts stay readable, the error and the output folder give way, and the
    // whole report is the tooltip.
    void counts_stay_readable_on_a_narrow_status_line() {
        const QString name = QString(80, 'n') + ".jpg";
        for (const QString& n : {"a" + name, "b" + name}) testenv::write_file(lib(n), "not an image");
        ImageManagerWindow& w = window_on(lib(), 2);
        w.resize(1366, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.action_convert_selected();
        QCoreApplication::processEvents();
        const QString text = w.lbl_status->text();
        const QString shown = w.lbl_status->shown_text();
        QVERIFY2(shown != text && shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.startsWith("Convert to WebP complete. OK: 0 | Failed: 2 | "), qPrintable(shown));
        QCOMPARE(w.lbl_status->toolTip(), text);
    }

    // Every batch command names its failures in a box: the status line keeps
    // its words (compress and convert with the first error, cut short on a
    // narrow window), the box the file and the cause.
    void failures_shown_in_a_box_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("error_in_status");
        QTest::newRow("resize") << "action_resize_selected" << "Some images could not be resized" << false;
        QTest::newRow("resize and compress")
            << "action_resize_compress_selected" << "Some images could not be resized and compressed" << false;
        QTest::newRow("compress") << "action_compress_selected" << "Some images could not be compressed" << true;
        QTest::newRow("convert") << "action_convert_selected" << "Some images could not be converted" << true;
    }

    void failures_shown_in_a_box() {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(bool, error_in_status);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 3);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(_seam.count("custom_box"), 0);  // nothing failed: no box

        testenv::write_file(lib("b.jpg"), testenv::read_file(lib("b.jpg")).left(200));
        ImageManagerWindow& again = window_on(lib(), 3);  // a refresh drops the selection
        QVERIFY(QMetaObject::invokeMethod(&again, command.toUtf8().constData()));
        QVERIFY2(again.lbl_status->text().contains(" | Failed: 1 | "), qPrintable(again.lbl_status->text()));
        if (error_in_status)
            QVERIFY(again.lbl_status->text().contains(" | Error: " + lib("b.jpg") + ": "));
        else
            QVERIFY(!again.lbl_status->text().contains("Error"));
        QCOMPARE(_seam.count("custom_box"), 1);
        const auto* call = _seam.last("custom_box");
        QVERIFY(call);
        QCOMPARE(call->box.title, title);
        QCOMPARE(call->box.icon, QMessageBox::Warning);
        QCOMPARE(call->box.text, QString("Failed: 1"));
        QVERIFY2(call->box.informative.startsWith(lib("b.jpg") + ": "), qPrintable(call->box.informative));
        QCOMPARE(call->box.details, call->box.informative);
    }

    // Two sources of one name: the result says which became "(2)", beside
    // its source, on the status line's count and in a box.
    void convert_lists_each_renamed_output() {
        for (const char* n : {"IMG_0002.jpg", "IMG_0002.png", "IMG_0003.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 3);
        w.action_convert_selected();
        QCOMPARE(w.lbl_status->text(),
                 QString("Convert to WebP complete. OK: 3 | Output: %1/converted_webp | Renamed: 1").arg(lib()));
        QVERIFY(QFileInfo::exists(lib("converted_webp/IMG_0002 (2).webp")));
        QCOMPARE(_seam.count("custom_box"), 1);
        const auto* call = _seam.last("custom_box");
        QCOMPARE(call->box.title, QString("Some outputs were given new names"));
        QCOMPARE(call->box.icon, QMessageBox::Information);
        const QStringList lines = call->box.text.split('\n');
        QVERIFY2(lines.first().startsWith("1 output(s) got a numbered name"), qPrintable(call->box.text));
        QCOMPARE(lines.last(), QDir::toNativeSeparators(lib("IMG_0002.png")) + QString::fromUtf8("  \u2192  IMG_0002 (2).webp"));
    }

    void failure_box_lists_the_first_fifty() {
        QList<platform::Error> errors;
        for (int i = 0; i < 60; ++i) errors.append({QString("/x/%1.jpg").arg(i), "Read-only file system"});
        const platform::CustomBox box = imagemgr::actions::failure_box("Some images could not be resized", 60, errors);
        QCOMPARE(box.text, QString("Failed: 60"));
        QCOMPARE(box.informative, errors[0].text());
        const QStringList lines = box.details.split('\n');
        QCOMPARE(lines.size(), 51);
        QCOMPARE(lines[49], QString("/x/49.jpg: Read-only file system"));
        QCOMPARE(lines[50], QString("… and 10 more"));
        QCOMPARE(box.buttons.size(), 1);
    }

    void compress_of_a_gif_alone_still_says_so_in_a_box() {
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(lib("anim.gif"), "PNG"));
        ImageManagerWindow& w = window_on(lib(), 1);
        w.action_compress_selected();
        QCOMPARE(w.lbl_status->text(), QString("Compress complete. OK: 0 | Failed: 1"));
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
        QTest::newRow("one unnamed") << 3 << 2 << "Failed: 3" << "/x/0.jpg: bad" << 3;
        QTest::newRow("none named") << 1 << 0 << "Failed: 1" << QString("1" + left) << 1;
    }
    void failure_box_counts_unnamed_failures() {
        QFETCH(int, failed);
        QFETCH(int, named);
        QList<platform::Error> errors;
        for (int i = 0; i < named; ++i) errors.append({QString("/x/%1.jpg").arg(i), "bad"});
        const platform::CustomBox box = imagemgr::actions::failure_box("Some images could not be compressed", failed, errors);
        QTEST(box.text, "text");
        QTEST(box.informative, "informative");
        const QStringList lines = box.details.split('\n');
        QTEST(int(lines.size()), "detail_lines");
        if (failed > named)
            QCOMPARE(lines.last(), QString::number(failed - named) +
                                       " file(s) left alone: missing, or of a type this command does not handle");
    }

    void completion_text_pieces() {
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
        ImageManagerWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool reported = false;
        bool dialog_seen = false;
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
        QTRY_VERIFY(reported);
        QVERIFY(!dialog_seen);
    }

    void background_runner_resizes() {
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 4);
        w.command_hooks.run_batch = imagemgr::actions::run_batch_in_background;
        w.action_resize_selected();
        QTRY_COMPARE(w.lbl_status->text(),
                     QString("Resize complete. OK: 4 | Output: in-place (backup: .morel_originals/)"));
        QCOMPARE(size_of(lib("d.jpg")), QSize(1600, 1200));
        QTRY_VERIFY(w.findChildren<imagemgr::actions::BackgroundBatch*>().isEmpty());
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
        ImageManagerWindow& w = window_on(lib(), 0);
        QSemaphore release;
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
                return platform::Status(fails ? platform::Error({}, "disk gone") : platform::Status());
            },
            [&](const platform::Status& made) {
                landed = true;
                landed_here = QThread::currentThread() == qApp->thread();
                failure = made.text();
            });
        QVERIFY(!landed);
        release.release();
        QTRY_VERIFY(landed);
        QVERIFY(landed_here);
        QVERIFY(!worked_here);
        QCOMPARE(failure, fails ? QString("disk gone") : QString());
        QTRY_VERIFY(w.findChildren<imagemgr::actions::BackgroundBatch*>().isEmpty());
    }

    // A batch that runs on shows the dialog with its progress; Cancel there
    // reaches the work, and the end still lands.
    void the_dialog_shows_progress_and_cancels() {
        ImageManagerWindow& w = window_on(lib(), 0);
        w.show();
        std::atomic<bool> saw_cancel{false};
        bool landed = false;
        imagemgr::actions::run_batch_in_background(&w, "Working", [&](const ops::BatchControl& c) -> BatchLanding {
            c.progress(1, 4);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!c.cancelled() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            saw_cancel = c.cancelled();
            return [&] { landed = true; };
        });
        modals::ProgressDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = w.findChild<modals::ProgressDialog*>()) && dialog->isVisible());
        QTRY_COMPARE(dialog->lbl->text(), QString("Working\n1 of 4 files done"));
        dialog->btn_cancel->click();
        QTRY_VERIFY(landed);
        QVERIFY(saw_cancel);
        QTRY_VERIFY(!w.findChild<modals::ProgressDialog*>());
    }

    void closing_the_window_cancels_and_waits() {
        ImageManagerWindow& w = window_on(lib(), 0);
        w.show();
        std::atomic<bool> saw_cancel{false};
        std::atomic<bool> finished{false};
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        imagemgr::actions::run_batch_in_background(&w, "Working", [&](const ops::BatchControl& c) -> BatchLanding {
            // Bounded, so that a close that forgets the batch fails instead of hanging.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!c.cancelled() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            saw_cancel = c.cancelled();
            finished = true;
            return {};
        });
        // The close waits for the batch: once the window is shut, the work has ended.
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(saw_cancel);
        QVERIFY(finished);
        QVERIFY(!w.isVisible());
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
        control.progress = [&](int, int) {
            ++calls;
            cancel = true;
        };
        ops::ResizeSettings s;
        s.mode = ops::ResizeMode::PERCENT;
        s.percent = 50;
        const QString a = lib("a.jpg");
        const ops::BatchOutcome r = ops::resize_images_to_subfolder({a, a, a, a, a}, s, &control);
        QCOMPARE(r.counts(), (ops::BatchOutcome::Counts{1, 0, 4}));
        QCOMPARE(calls, 1);
        QCOMPARE(size_of(a), QSize(20, 15));
        QVERIFY(!QImageReader(a).read().isNull());
        for (const QString& name : QDir(lib()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!platform::is_pending_temporary_name(name), qPrintable(name));
    }

    void viewer_page_resize_reloads_the_shown_image() {
        write_image(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 0);
        w.open_viewer(lib("a.jpg"), {lib("a.jpg")}, 0);
        QCOMPARE(w.get_selected_image_paths(), QStringList{lib("a.jpg")});
        w.action_resize_selected();
        QTRY_COMPARE(w.viewer->edit_session.original().size(), QSize(1600, 1200));
    }

    // ---- Edit Selected ----

    void edit_selected_lists_the_folder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("index");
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
        for (const QString& f : files) testenv::write_file(lib(f), "x");
        const auto [got, at] = imagemgr::actions::folder_list_for(lib(selected));
        QStringList names;
        for (const QString& p : got) names << QFileInfo(p).fileName();
        QCOMPARE(names, list);
        QCOMPARE(at, index);
    }

    void edit_selected_missing_folder() {
        const auto [got, at] = imagemgr::actions::folder_list_for(lib("gone/x.jpg"));
        QCOMPARE(got, QStringList{lib("gone/x.jpg")});
        QCOMPARE(at, 0);
    }

    void edit_selected_opens_the_viewer() {
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 0);
        w.right_panel->folder_view->list->item(2)->setSelected(true);
        w.right_panel->folder_view->list->item(1)->setSelected(true);
        w.action_edit_selected();
        QVERIFY(w.viewer_page_shown());
        QCOMPARE(w.viewer->paths(), (QStringList{lib("a.jpg"), lib("b.jpg"), lib("c.jpg")}));
        const int shown = w.viewer->current_index();
        QCOMPARE(w.lbl_status->text(), "Editing: " + QFileInfo(w.viewer->paths()[shown]).fileName());
        QVERIFY(w.menus->viewer_mode());
        QVERIFY(w.menus->selection_actions["edit_resize"]->isEnabled());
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
        ImageManagerWindow& w = window_on(lib(), 0);
        QString job_root = "unset";
        w.command_hooks.exec_dialog = [&](QDialog& d) {
            if (auto* r = qobject_cast<AdvancedRenameDialog*>(&d)) job_root = r->job_root.value_or(QString());
            return int(QDialog::Rejected);
        };
        _seam.box_answers << platform::CustomBoxAnswer{button, false};
        w.action_batch_rename();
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
        imagemgr::actions::update_selection_menus(&menus, [] { return true; });
        QVERIFY(menus.selection_actions["edit_paste"]->isEnabled());
        imagemgr::actions::update_selection_menus(&menus, []() -> bool { throw std::runtime_error("query"); });
        QVERIFY(!menus.selection_actions["edit_paste"]->isEnabled());
        imagemgr::actions::update_selection_menus(nullptr, [] { return true; });
    }

    void selection_commands_and_aliases_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("selected");
        QTest::newRow("select all") << "action_select_all" << 3;
        QTest::newRow("deselect all") << "action_deselect_all" << 0;
        QTest::newRow("select none") << "action_select_none" << 0;
        QTest::newRow("deselect") << "action_deselect" << 0;
        QTest::newRow("invert") << "action_invert_selection" << 2;
        QTest::newRow("invert alias") << "action_invert" << 2;
    }

    void selection_commands_and_aliases() {
        QFETCH(QString, command);
        QFETCH(int, selected);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 1);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(w.get_selected_image_paths().size(), selected);
        QCOMPARE(w.menus->selection_actions["edit_copy"]->isEnabled(), selected > 0);
    }
};

MOREL_TEST_MAIN(TestBatchCommands)
#include "test_batch_commands.moc"
