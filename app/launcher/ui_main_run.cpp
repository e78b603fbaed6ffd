// MainWindow, job runner: the step run on the pipeline worker, the script
// runs and Crop2, the error table and the ZIP export of an output folder.
#include "app/launcher/ui_main.h"

#include "app/core/failure_text.h"
#include "app/core/project_input.h"
#include "app/core/script_lines.h"
#include "app/core/zip_export.h"
#include "app/core/pipeline.h"
#include "app/platform/exception_text.h"
#include "app/platform/safe_files.h"
#include "app/ui/ui_seam.h"
#include "app/core/version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <exception>
#include <stdexcept>

namespace {

// Runs the window's background work and shows how it ends. There are three kinds of worker: the
// pipeline run, a script run in a child process, and a file job such as copying or packing. Each
// is created, registered with _jobs, connected and only then started; its signals feed the status
// line and the bar, and its `ended` signal releases it. _jobs also keeps what the end handlers
// need later, such as the last raw status, the step begun and the output of Crop2. Failures from
// the pipeline and from Crop2 end up in the same error table. The buttons disabled at a start are
// enabled again in the matching end handler.
const QString STATUS_FAILED = QStringLiteral("Failed (see Error Queue).");
}  // namespace

// ---- the step run ----

void MainWindow::run_selected_steps() {
    // The steps are not started directly, because the crop source is settled in ui_crop_tools
    // first.
    ui_crop_tools::run_selected_steps_with_crop_source(*this);
}

int ui_main::detail::parse_max_side(const QString& size_text) {
    // Blanks around the text are dropped first. A text without a usable leading number gives 1600
    // instead of an error, so a run can always be started.
    return ui_main_workers::leading_number(QStringView(size_text).trimmed()).value_or(1600);
}

int MainWindow::_parse_max_side() const {
    return ui_main::detail::parse_max_side(quality->currentText());
}

// The conditions are tested from the most basic one on, and nothing is changed until all hold: a
// project, at least one image in the input folder, at least one step, no file job. A refusal
// therefore leaves the buttons and the error table as they were.
void MainWindow::_run_with_steps(const QStringList& steps) {
    if (!folders) {
        ui_seam::ui().information(this, QStringLiteral("Select Root Folder"),
                                   QStringLiteral("Please select a Project Root folder first."));
        return;
    }
    if (!project_input::has_input_image(folders->input)) {
        status->setText(QStringLiteral("No images in input folder. Add images first."));
        return;
    }
    if (steps.isEmpty()) {
        status->setText(QStringLiteral("No steps selected. Check at least one step to run."));
        return;
    }
    // A run must not start on an input folder still being filled.
    if (_file_job_busy()) return;
    // Opens the run's record before the worker exists, so the stop flag handed to it and the
    // statuses it reports belong to this run.
    _jobs.begin_run();
    btn_stop->setEnabled(true);
    btn_run_selected->setEnabled(false);
    btn_retry_failed->setEnabled(false);
    err->hide();

    // The widgets are read here, once, because a worker must not touch them. Changing the size or
    // the padding during a run takes effect with the next run.
    auto* run = new Worker(*folders, steps, _parse_max_side(), spin_crop_pad->value(), chk_skip_existing->isChecked(),
                           _jobs.stop_flag_func(), _step_scripts_dir());
    _jobs.track_run(run);
    connect(run, &Worker::progress, this, &MainWindow::on_progress);
    // The message is noted as it came, before on_status shortens or rewords it. on_finished
    // compares that raw text to learn how the run ended.
    connect(run, &Worker::status, this, [this](const QString& msg) {
        _jobs.note_status(msg);
        on_status(msg);
    });
    connect(run, &Worker::finished_ok, this, &MainWindow::on_finished);
    // Released only once its thread has ended, never while it runs.
    connect(run, &jobs::Task::ended, run, &QObject::deleteLater);
    // Started last, so that no signal can be sent before its handler is connected.
    run->start();
}

void MainWindow::stop_pipeline() {
    // Only asks for the stop. The step under way goes on, and the buttons change back in
    // on_finished, not here.
    _jobs.request_stop();
    on_status(QStringLiteral("Stopping after current step..."));
}

void MainWindow::run_pipeline() {
    // The boxes are ticked so that the window shows what is running; the steps themselves come
    // from the fixed list below, whatever other boxes are ticked.
    cb_rename_resize->setChecked(true);
    cb_crop->setChecked(true);
    _run_with_steps({QStringLiteral("rename_resize"), QStringLiteral("crop")});
}

void MainWindow::on_progress(int cur, int total, const QString& stage, const QString& filename) {
    // Noted for on_finished, which needs the number of the last step begun to set the bar after a
    // failure.
    _jobs.note_step_started(cur);
    progress->setMaximum(total);
    progress->setValue(cur);
    QString text = stage + QStringLiteral(": ") + QString::number(cur) + QStringLiteral("/") + QString::number(total);
    if (!filename.isEmpty()) text += QStringLiteral(" \u2014 ") + filename;
    status->setText(text);
    // Lets the window handle waiting events at once. Other handlers may run inside this call, so
    // it has to stay the last statement: a text set after it could overwrite a newer one.
    QCoreApplication::processEvents();
}

void MainWindow::on_status(const QString& msg) {
    const QString text = msg.trimmed();
    // Compared in lower case and by content, so the words may stand anywhere in the line. The
    // first match wins; a line such as "Running: ..." becomes "Starting background task...", and a
    // line without a match is shown as it is.
    const QString lower = text.toLower();
    if (lower.contains(QStringLiteral("loading model"))) {
        _set_status_text(QStringLiteral("Loading BG model..."));
    } else if (lower.contains(QStringLiteral("running:"))) {
        _set_status_text(QStringLiteral("Starting background task..."));
    } else if (lower.contains(QStringLiteral("outputs:"))) {
        _set_status_text(QStringLiteral("Preparing BG output folders..."));
    } else {
        _set_status_text(text);
    }
}

void MainWindow::on_finished() {
    btn_stop->setEnabled(false);
    btn_run_selected->setEnabled(true);
    btn_retry_failed->setEnabled(true);
    // The list and the counts are read anew however the run ended, since even a failed run may
    // have written files.
    refresh_list_from_input();
    refresh_counts();
    // A run that did not end well shows what was done: the step it ended in
    // is not. A stop comes between steps, after the last one begun.
    const QString last = _jobs.last_run_status();
    // The last step begun is counted out. If a run of 2 steps fails in the second, 2 steps were
    // begun and the bar goes back to 1. The test for more than 0 keeps a run that failed before
    // its first step from setting the bar to -1.
    if (last != QStringLiteral("Done.") && last != QStringLiteral("Stopped.") && _jobs.run_step_started() > 0)
        progress->setValue(_jobs.run_step_started() - 1);
    // The status line points to the error queue: show it, with the reason.
    if (last == STATUS_FAILED) {
        // Filled before it is shown, since filling also sets the table's height. The bar comes
        // last and replaces the step count set above if the error text holds a count of files.
        refresh_errors();
        _show_errors();
        _show_files_of_failed_step();
    }
    // Comes after everything else, so that what the crop script writes to the status line and the
    // bar is not overwritten by the end of this run.
    if (_jobs.take_crop_after_run()) ui_crop_tools::_run_crop_script(this);
}

void MainWindow::_show_files_of_failed_step() {
    if (!folders) return;
    try {
        // The pipeline object is built only to read the recorded errors; no step is run with it.
        const Pipeline pipeline(*folders, _parse_max_side(), spin_crop_pad->value());
        for (const Pipeline::ErrorEntry& entry : pipeline.get_error_list()) {
            const auto count = script_lines::count_items(entry.error);
            // Entries whose text holds no count, or a total of 0, are passed over; the first
            // usable one decides and the rest are not looked at.
            if (!count || count->total <= 0) continue;
            progress->setRange(0, count->total);
            // Never more than the total, so a text reporting 12 of 10 still shows a full bar of
            // 10.
            progress->setValue(std::min(count->done, count->total));
            return;
        }
    } catch (const std::exception&) {
        // The bar keeps the steps done; the error table already names the cause.
        platform::log_caught(QStringLiteral("Files of the failed step not counted"));
    }
}

void MainWindow::refresh_errors() {
    if (!folders) return;
    QList<Pipeline::ErrorEntry> entries;
    try {
        const Pipeline pipeline(*folders, _parse_max_side(), spin_crop_pad->value());
        entries = pipeline.get_error_list();
    } catch (const std::exception& e) {
        // If the error list cannot be read, that failure becomes the only row, so the user sees a
        // reason instead of an empty table.
        entries.append({QStringLiteral("state.json"), QStringLiteral("read"), QString::fromUtf8(e.what())});
    }
    _fill_errors(entries);
}

void MainWindow::_fill_errors(const QList<Pipeline::ErrorEntry>& entries) {
    // Every filling replaces the whole table. Errors of a pipeline run and those of Crop2 are
    // never mixed in it.
    err->setRowCount(0);
    // Read-only cells; the error cell leads with the line that says why, and
    // the whole text is its tooltip.
    const auto cell = [](const QString& text, const QString& tip) {
        // Created without an owner; setItem below hands it to the table, which deletes it when the
        // row goes.
        auto* item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setToolTip(tip);
        return item;
    };
    for (const Pipeline::ErrorEntry& entry : entries) {
        const int row = err->rowCount();
        err->insertRow(row);
        err->setItem(row, 0, cell(entry.source, entry.source));
        err->setItem(row, 1, cell(entry.stage, entry.stage));
        err->setItem(row, 2, cell(failure_text::cause_line(entry.error), entry.error));
    }
    // Has to follow the last row, since the height depends on how the texts wrap.
    _fit_error_table_height();
}

void MainWindow::_fit_error_table_height() {
    // Source and stage may each take at most a third of the width, which leaves at least a third
    // for the cause: in a view 900 wide, at most 300 each. The lower limit of 1 covers a table
    // that has no width yet.
    const int third = std::max(1, err->viewport()->width() / 3);
    for (const int column : {0, 1}) {
        err->resizeColumnToContents(column);
        err->setColumnWidth(column, std::min(err->columnWidth(column), third));
    }
    // Each row as tall as its wrapped text, never lower than a plain row.
    err->resizeRowsToContents();
    for (int row = 0; row < err->rowCount(); ++row)
        err->setRowHeight(row, std::max(err->rowHeight(row), err->verticalHeader()->defaultSectionSize()));
    // A pipeline run records one failure: the header and its row keep the
    // page within a 900 x 780 window. Crop2 names each file it could not
    // crop: up to five rows show at once, the rest scroll.
    constexpr int kMostRowsShown = 5;
    // An empty table still gets the height of one plain row instead of shrinking to its header.
    int rows_height = err->rowCount() == 0 ? err->verticalHeader()->defaultSectionSize() : 0;
    for (int row = 0; row < std::min(err->rowCount(), kMostRowsShown); ++row) rows_height += err->rowHeight(row);
    // The height is fixed, so further rows scroll inside the table. With a header of 24, seven
    // rows of 30 and a frame of 1 it is 24 + 5 * 30 + 2 + 2 = 178.
    err->setFixedHeight(err->horizontalHeader()->sizeHint().height() + rows_height + 2 * err->frameWidth() + 2);
}

void MainWindow::_show_errors() {
    // The scrolling is put off with a timer of 0 ms until the layout has given the newly shown
    // table its place. The page is the timer's context, so nothing runs if it is destroyed before
    // that.
    err->show();
    // On a low screen the table opens below the page's visible part.
    if (auto* page = findChild<QScrollArea*>(QStringLiteral("pageScroll")))
        QTimer::singleShot(0, page, [page, table = err] { page->ensureWidgetVisible(table, 0, 0); });
}

// ---- script runs ----

void MainWindow::on_script_progress(int done, int total, const QString& label, const QString&) {
    // A total of 0 means that the script has not said how much there is to do. A maximum of 0 then
    // turns the bar into a busy indicator, and only the count done is shown.
    if (total <= 0) {
        progress->setMaximum(0);
        progress->setValue(0);
        _set_status_text(label + QStringLiteral(" running... ") + QString::number(done) + QStringLiteral(" done"));
        return;
    }
    progress->setMaximum(total);
    progress->setValue(done);
    // Cut, not rounded: 3 of 7 gives 42%, and 100% appears only when everything is done.
    const int pct = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    _set_status_text(label + QStringLiteral(": ") + QString::number(done) + QStringLiteral("/") +
                     QString::number(total) + QStringLiteral(" (") + QString::number(pct) + QStringLiteral("%)"));
}

void MainWindow::_run_script(const QStringList& cmd, const QString& label) {
    if (project_root.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Select Project Root"),
                                   QStringLiteral("Please select a Project Root folder first."));
        return;
    }
    // One script at a time, Crop2 included, since both kinds are registered in the same place and
    // share the bar and the status line.
    if (_jobs.script_running()) {
        ui_seam::ui().information(this, QStringLiteral("Busy"), QStringLiteral("A background task is already running."));
        return;
    }
    btn_remove_bg->setEnabled(false);
    btn_crop2->setEnabled(false);
    _set_status_text(label + QStringLiteral(" starting..."));
    auto* run = new ScriptWorker(cmd, project_root);
    _jobs.track_script(run);
    connect(run, &ScriptWorker::status, this, &MainWindow::on_status);
    // The label is captured by value because the signals arrive long after this method has
    // returned.
    connect(run, &ScriptWorker::progress, this,
            [this, label](int done, int total, const QString& name) { on_script_progress(done, total, label, name); });
    // `finished` brings the result and enables the buttons again; `ended`, connected next, only
    // releases the worker.
    connect(run, &ScriptWorker::finished, this, [this, label](bool ok) { _on_script_done(ok, label); });
    connect(run, &jobs::Task::ended, run, &QObject::deleteLater);
    run->start();
}

void MainWindow::_show_end_of_job(int done, int total, bool finished) {
    // Raised to the count done, so a job that never announced a total still gives a sensible bar:
    // 5 done of 0 becomes 5 of 5.
    total = std::max({total, done, 0});
    // At least 1, because a range of 0 to 0 would leave the busy indicator running after the job
    // has ended.
    progress->setRange(0, std::max(total, 1));
    // A job that finished shows a full bar even if it had nothing to count; otherwise the bar
    // stays at the count reached, for example 3 of 10.
    progress->setValue(finished ? progress->maximum() : std::clamp(done, 0, total));
}

void MainWindow::_on_script_done(bool ok, const QString& label) {
    btn_remove_bg->setEnabled(true);
    btn_crop2->setEnabled(true);
    _set_status_text(label + (ok ? QStringLiteral(" finished.") : QStringLiteral(" failed. See output above.")));
    refresh_counts();
    // The bar holds the last count the script reported.
    const int total = progress->maximum();
    _show_end_of_job(progress->value(), total, ok);
}

QString MainWindow::_tools_dir() const {
#ifdef MOREL_PACKAGED_BUILD
    // In a packaged build the tools folder lies beside the program.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tools"));
#else
    if (_get_exe_path().toLower().endsWith(QStringLiteral(".exe")))
        return QDir(QFileInfo(_get_exe_path()).absolutePath()).filePath(QStringLiteral("tools"));
    // canonicalFilePath resolves links but is empty for a folder that does not exist; the
    // configured path is then used unchanged.
    const QString source = QFileInfo(QStringLiteral(MOREL_SOURCE_DIR)).canonicalFilePath();
    return QDir(source.isEmpty() ? QStringLiteral(MOREL_SOURCE_DIR) : source).filePath(QStringLiteral("tools"));
#endif
}

// ---- background tools ----

void MainWindow::on_remove_bg_clicked() {
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    const QMessageBox::StandardButton answer = ui_seam::ui().message(
        this, QMessageBox::Information, QStringLiteral("Background Removal \u2014 Online Service"),
        QStringLiteral("Background removal is available as a free online service at Morel Image Tool.\n\n"
                       "Visit the link below to remove backgrounds from your images online.\n\n") +
            site,
        QMessageBox::Ok | QMessageBox::Open, QMessageBox::Open);
    const QUrl url(site);
    // No work is done on this computer: the method only offers the page. It is opened when the
    // user chose Open and the configured address is a web address.
    if (answer == QMessageBox::Open && ui_seam::is_web_url(url)) ui_seam::ui().open_url(url);
}

void MainWindow::on_crop2_browse_clicked() {
    const QMessageBox::StandardButton answer = ui_seam::ui().message(
        this, QMessageBox::Information, QStringLiteral("Crop2 \u2014 Background Removed Images Only"),
        QStringLiteral("Crop2 works on images where the background has already been removed.\n\n"
                       "Select a folder containing JPG or PNG files with background removed.\n"
                       "Crop2 will trim the excess space around the object and save\n"
                       "results to cropped_png/ and cropped_jpg/ subfolders.\n"
                       "\n"
                       "For images that still have their original background, use the\n"
                       "manual crop tool in the Image Manager instead."),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // Both Cancel and closing the message end here, and the folder chosen earlier stays in the
    // field.
    if (answer != QMessageBox::Ok) return;
    const QString folder = ui_seam::ui().existing_directory(
        this, QStringLiteral("Select Folder with Background-Removed Images"), QString());
    if (folder.isEmpty()) return;
    txt_crop2_folder->setText(folder);
    // The field may be narrower than the path.
    txt_crop2_folder->setToolTip(folder);
}

void MainWindow::on_crop2_clicked() {
    // Taken from the text field, not remembered from the folder dialog, so it is checked anew: it
    // may be blank, or the folder may have been removed since. No project is needed for Crop2.
    const QString folder = txt_crop2_folder->text().trimmed();
    if (folder.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Select Folder"),
                                   QStringLiteral("Please select a folder containing BG-removed PNG files first."));
        return;
    }
    if (!QFileInfo::exists(folder)) {
        ui_seam::ui().warning(this, QStringLiteral("Folder Not Found"),
                               QStringLiteral("The selected folder does not exist:\n") + folder);
        return;
    }
    if (_jobs.script_running()) {
        ui_seam::ui().information(this, QStringLiteral("Busy"), QStringLiteral("A background task is already running."));
        return;
    }
    const int pad = spin_crop_pad->value();
    // The folder reaches the child only as one argument of a list.
    const QStringList cmd = {_get_exe_path(),        QStringLiteral("--launch=crop2"), QStringLiteral("--in_dir"),
                             folder,                 QStringLiteral("--pad"),          QString::number(pad)};
    btn_crop2->setEnabled(false);
    btn_crop2_browse->setEnabled(false);
    _set_status_text(QStringLiteral("Crop2 starting..."));
    // The worker is given the chosen folder where _run_script gives the project root.
    auto* run = new ScriptWorker(cmd, folder);
    _jobs.track_script(run);
    // Begun before the worker starts, so that its first line is already collected for
    // _on_crop2_done.
    _jobs.begin_crop2_output();
    // The same signal goes to two places: here the raw line is kept for the evaluation at the end,
    // while on_status shows it and may reword or shorten it.
    connect(run, &ScriptWorker::status, this, [this](const QString& line) { _jobs.add_crop2_line(line); });
    connect(run, &ScriptWorker::status, this, &MainWindow::on_status);
    connect(run, &ScriptWorker::progress, this, [this](int done, int total, const QString& name) {
        on_script_progress(done, total, QStringLiteral("Crop2 (alpha)"), name);
    });
    connect(run, &ScriptWorker::finished, this, &MainWindow::_on_crop2_done);
    connect(run, &jobs::Task::ended, run, &QObject::deleteLater);
    run->start();
}

void MainWindow::_on_crop2_done(bool ok) {
    btn_crop2->setEnabled(true);
    btn_crop2_browse->setEnabled(true);
    // The lines went by on the status line one at a time: the files Crop2
    // could not crop, and why a failed run failed, stay in the error table.
    const QStringList output = _jobs.take_crop2_output();
    // What the run did, file by file, as its "OK"/"FAIL" lines tell it.
    static const QRegularExpression item_line(QStringLiteral("^(ok|fail)[ \\t]{1,5}\\S"),
                                              QRegularExpression::CaseInsensitiveOption);
    // A line counts only if OK or FAIL stands at its start, in either case, followed by one to
    // five blanks and some text. "OK a.png" and "FAIL b.png: unreadable" give " OK: 1 | Failed:
    // 1"; a line with just "ok" is passed over.
    int cropped = 0, failed = 0;
    for (const QString& line : output) {
        const QRegularExpressionMatch m = item_line.match(line);
        if (!m.hasMatch()) continue;
        (m.captured(1).compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0 ? cropped : failed) += 1;
    }
    QString counts = QStringLiteral(" OK: ") + QString::number(cropped);
    if (failed > 0) counts += QStringLiteral(" | Failed: ") + QString::number(failed);
    _set_status_text(ok ? QStringLiteral("Crop2 finished.") + counts
                        : QStringLiteral("Crop2 failed. See output above."));
    // The bar's maximum is the total the script announced, if it did.
    const int total = progress->maximum() > 0 ? progress->maximum() : 0;
    // Failed files count as worked through. With a total of 10, 4 cropped and 1 failed, a run that
    // broke off leaves the bar at 5 of 10.
    _show_end_of_job(cropped + failed, total, ok);
    QList<Pipeline::ErrorEntry> entries;
    const QString fail_mark = QStringLiteral("FAIL ");
    for (const QString& line : output) {
        if (!line.startsWith(fail_mark)) continue;
        const QString rest = line.mid(fail_mark.size());
        // Split at the first colon followed by a space, so later ones stay in the reason: "FAIL
        // b.png: bad data: row 3" gives the source "b.png" and the error "bad data: row 3".
        // Without such a colon the whole rest fills both cells.
        const qsizetype colon = rest.indexOf(QStringLiteral(": "));
        entries.append({colon < 0 ? rest : rest.left(colon), QStringLiteral("crop2"), colon < 0 ? rest : rest.mid(colon + 2)});
    }
    // A failed run gets a row of its own holding the complete output, so there is a reason to read
    // even if no single file was named.
    if (!ok) entries.append({QStringLiteral("Crop2"), QStringLiteral("crop2"), output.join(u'\n')});
    // A run without failures must not open an empty error table.
    if (entries.isEmpty()) return;
    _fill_errors(entries);
    _show_errors();
}

void MainWindow::on_crop_standalone_clicked() {
    // The stand-alone crop of a chosen folder is Crop2.
    on_crop2_clicked();
}

// ---- ZIP export ----

void MainWindow::export_zip_clicked() {
    bool ok = false;
    // The labels have to match the first texts of `sources` in export_zip_from exactly, since the
    // folder is looked up by them there.
    const QString source = ui_seam::ui().get_item(
        this, QStringLiteral("Export"), QStringLiteral("Output folder to pack into a ZIP file:"),
        {QStringLiteral("Cropped"), QStringLiteral("RenamedResized"), QStringLiteral("RenamedOnly"),
         QStringLiteral("Resized")},
        1, false, &ok);
    if (!ok) return;
    export_zip_from(source);
}

// Checks the choice, the folder and its images before any job is started, each with its own
// message. The packing itself runs as a file job, so the window stays usable and the result is
// reported in the handler passed along.
void MainWindow::export_zip_from(const QString& source) {
    const QString title = QStringLiteral("Export");
    if (project_root.isEmpty()) {
        ui_seam::ui().warning(this, title, QStringLiteral("Select a Project Root first."));
        return;
    }
    static const QList<std::pair<QString, QString>> sources = {
        {QStringLiteral("Cropped"), QStringLiteral("cropped")},
        {QStringLiteral("RenamedResized"), QStringLiteral("renamed_resized")},
        {QStringLiteral("RenamedOnly"), QStringLiteral("renamed_only")},
        {QStringLiteral("Resized"), QStringLiteral("resized")},
    };
    // Stays empty if no label matches, which is how an unknown source is recognized.
    QString folder_name;
    for (const auto& [text, folder] : sources)
        if (text == source) folder_name = folder;
    if (folder_name.isEmpty()) {
        ui_seam::ui().warning(this, title, QStringLiteral("Unknown export source: ") + source);
        return;
    }
    const QDir root(project_root);
    const QString source_dir = root.filePath(folder_name);
    if (!QFileInfo(source_dir).isDir()) {
        ui_seam::ui().warning(this, title, QStringLiteral("Folder not found:\n") + source_dir);
        return;
    }
    // The list is fixed at this point; images written to the folder later do not get into the
    // archive.
    const QStringList files = project_input::images_in(source_dir);
    if (files.isEmpty()) {
        ui_seam::ui().information(this, title, QStringLiteral("No images found in:\n") + source_dir);
        return;
    }
    // The name is made once, with the time down to the second, and shared by the job and its end
    // handler, so the message names the very file that was written.
    const QString archive = zip_export::archive_path(
        project_root, folder_name, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const auto pack = [archive, files](const FileJobWorker::ProgressFn& report, const std::function<bool()>& cancelled) {
        const int count = static_cast<int>(files.size());
        zip_export::write_zip(
            archive, files,
            [&](double share) {
                // The share of the work is turned into a number of files, cut to a whole one: 0.5
                // of 7 files is shown as 3. The limits keep a share slightly outside 0 to 1 from
                // giving a count below 0 or above the total.
                const int done = std::clamp(static_cast<int>(share * count), 0, count);
                report(done, count, QString());
            },
            cancelled);
        FileJobWorker::Outcome outcome;
        // Reached only when write_zip has returned normally, so the count of all files is not
        // claimed after an exception.
        outcome.done = count;
        return outcome;
    };
    _start_file_job(QStringLiteral("Exporting ZIP"), pack, [this, title, archive](const FileJobWorker::Outcome& outcome) {
        // An error ends the handler before the success message, so no archive is announced that
        // was not completed.
        if (!outcome.error.isEmpty()) {
            qCCritical(lc_ui_main).noquote() << "Export ZIP failed:" << outcome.error;
            ui_seam::ui().warning(this, QStringLiteral("Export Failed"), outcome.error);
            return;
        }
        ui_seam::ui().information(this, title, QStringLiteral("Created ZIP:\n") + archive);
        status->setText(
            QStringLiteral("Exported %1 file(s) \u2192 %2").arg(outcome.done).arg(QFileInfo(archive).fileName()));
    });
}

// ---- file jobs ----

bool MainWindow::_file_job_busy() {
    // Tells the user itself, so callers simply return when it gives true. It guards both a new
    // file job and the start of a pipeline run.
    if (!_jobs.file_job_running()) return false;
    ui_seam::ui().information(this, QStringLiteral("Busy"),
                               QStringLiteral("Files are still being copied or packed. Please wait until that ends."));
    return true;
}

bool MainWindow::_start_file_job(const QString& label, FileJobWorker::Job job,
                                 std::function<void(const FileJobWorker::Outcome&)> done) {
    // False means that nothing was started and `done` will not be called. True means only that the
    // job has begun; its result reaches `done` later.
    if (_file_job_busy()) return false;
    _set_status_text(label + QStringLiteral("..."));
    // Shows the busy indicator until the first progress report brings a total.
    progress->setRange(0, 0);
    auto* run = new FileJobWorker(std::move(job));
    _jobs.track_file_job(run);
    // The last count reported, for the bar at the end.
    const auto seen = std::make_shared<std::pair<int, int>>(0, 0);
    // `seen` is shared by this handler and the one for the end, which needs the last count after
    // the reports have stopped.
    connect(run, &FileJobWorker::progress, this, [this, label, seen](int count, int total, const QString& name) {
        *seen = {count, total};
        // A reported total of 0 is raised to 1, so that the bar does not fall back to the busy
        // indicator.
        progress->setRange(0, std::max(total, 1));
        progress->setValue(count);
        QString text = label + QStringLiteral(": ") + QString::number(count) + QLatin1Char('/') + QString::number(total);
        if (!name.isEmpty()) text += QStringLiteral(" \u2014 ") + QFileInfo(name).fileName();
        _set_status_text(text);
    });
    // Runs once the thread has ended, before the worker is released.
    connect(run, &jobs::Task::ended, this, [this, run, seen, done = std::move(done)] {
        // Comes first, so the job no longer counts as running when `done` opens a dialog or wants
        // to start another job.
        _jobs.file_job_ended(run);
        // To be used only within this handler, since the worker is released afterwards; `done` has
        // to copy whatever it wants to keep.
        const FileJobWorker::Outcome& outcome = run->outcome();
        // A job that went through its list is full, the files it skipped or
        // could not copy included; a cancelled or failed one stops where it was.
        _show_end_of_job(seen->first, seen->second, !outcome.cancelled && outcome.error.isEmpty());
        // Called last, so its text on the status line replaces the progress text and the bar
        // already shows the end state.
        done(outcome);
    });
    // Connected after the handler above, which still reads the outcome from the worker.
    connect(run, &jobs::Task::ended, run, &QObject::deleteLater);
    run->start();
    return true;
}
