// MainWindow, job runner: the project root, the images copied into input,
// the project folders and run logs, the status line and the counts line.
#include "app/launcher/ui_main.h"
#include "app/launcher/ui_main_widgets.h"

#include "app/core/image_exts.h"
#include "app/core/project_input.h"

#include "app/core/history.h"
#include "app/core/paths.h"
#include "app/platform/file_names.h"
#include "app/platform/safe_files.h"
#include "app/ui/ui_seam.h"
#include "app/core/prefs.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include <exception>

namespace {

// Ties the main window to one project folder and keeps what it shows in step with the disk.
// _set_project_root creates the folders and then sets project_root and folders together; the
// methods that need a project test one of the two first and ask the user to choose a folder.
// Pictures dropped or picked go through _ingest_sources, which sorts out what cannot be taken,
// copies the rest in a background file job and refreshes the list and the counts when that job
// ends. The list is rebuilt from the input folder, so the folder decides what the project holds.
// The rest opens folders, finds or deletes run logs, and turns the step boxes into an ordered list
// of step names.
const QString NO_ROOT_TITLE = QStringLiteral("Select Root Folder");
const QString NO_ROOT_TEXT = QStringLiteral("Please select a Project Root folder first.");
constexpr qsizetype STATUS_MAX_CHARS = 140;

// The files of `folder` whose names match `pattern`.
QStringList matching_files(const QString& folder, const QString& pattern) {
    // Looks only at the folder itself, not below it. Hidden and system files are included, so a
    // log with such an attribute is found too. The paths returned begin with `folder` as it was
    // given.
    QStringList found;
    for (const QFileInfo& info : QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        found.append(info.filePath());
    return found;
}

// "<n> file(s) <what>:" and one failure per line; a long list is cut, the
// rest being in the log.
QString failure_list(const QStringList& failures, const QString& what) {
    // With 20 failures the text shows the first 15 and ends in "and 5 more"; with exactly 15 there
    // is no closing line. The cut keeps a message box from growing past the screen.
    constexpr qsizetype SHOWN = 15;
    QString text = QStringLiteral("%1 file(s) %2:\n\n").arg(failures.size()).arg(what);
    text += failures.mid(0, SHOWN).join(QLatin1Char('\n'));
    if (failures.size() > SHOWN)
        text += QStringLiteral("\n\u2026 and %1 more (see the log).").arg(failures.size() - SHOWN);
    return text;
}

// The images inside the added folders whose names are not valid UTF-8: no
// path reaches them, so they cannot be copied; they are named, not left out.
QStringList undecodable_images(const QStringList& sources) {
    QStringList found;
    for (const QString& source : sources) {
        // Files added one by one are skipped: only the contents of a folder are searched for such
        // names.
        if (!QFileInfo(source).isDir()) continue;
        for (const QString& name : platform::undecodable_names(source, true))
            if (image_exts::is_image_name(name.section(QLatin1Char('/'), -1), utils_paths::IMG_EXTS))
                found << QStringLiteral("Name not valid UTF-8 (rename the file to add it): '%1'")
                             .arg(QDir::toNativeSeparators(QDir(source).filePath(name)));
    }
    return found;
}

}  // namespace

// ---- status line and counts ----

void MainWindow::_set_status_text(const QString& msg) {
    // Line breaks and runs of blanks become single spaces, so a message of several lines still
    // fits the one status line.
    QString text = msg.simplified();
    // The length is measured in code points, not UTF-16 units, so the cut cannot split a surrogate
    // pair. A text of 200 code points keeps its first 137 and gets three dots, 140 in all.
    const QList<uint> code_points = text.toUcs4();
    if (code_points.size() > STATUS_MAX_CHARS) {
        text = QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()), STATUS_MAX_CHARS - 3) +
               QStringLiteral("...");
    }
    status->setText(text);
}

int MainWindow::_count_files(const QString& folder) const {
    // A folder that is not there yet counts as 0, which is normal for an output folder before its
    // step has run.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
    int count = 0;
    // Links count as what they point to: a link to a file counts, one to a folder does not.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot)) {
        if (info.isFile()) ++count;
    }
    return count;
}

void MainWindow::refresh_counts() {
    // Both are tested because both are used below: input and logs come from `folders`, while the
    // two output folders are built from project_root.
    if (project_root.isEmpty() || !folders) {
        lbl_counts->setText(QStringLiteral("Input: 0 | RenamedResized: 0 | Cropped: 0 | Logs: 0"));
        return;
    }
    const QDir root(project_root);
    lbl_counts->setText(QStringLiteral("Input: %1 | RenamedResized: %2 | Cropped: %3 | Logs: %4")
                            .arg(_count_files(folders->input))
                            .arg(_count_files(root.filePath(QStringLiteral("renamed_resized"))))
                            .arg(_count_files(root.filePath(QStringLiteral("cropped"))))
                            .arg(_count_files(folders->logs)));
}

// ---- project root ----

void MainWindow::select_root() {
    QString start = prefs().last_project_dir();
    if (start.isEmpty()) start = QDir::homePath();
    const QString chosen = ui_seam::ui().existing_directory(this, QStringLiteral("Select Project Root Folder"), start);
    if (chosen.isEmpty()) return;
    // Remembered before the project is set up, so the next dialog starts here even if creating the
    // project folders fails.
    prefs().set_last_project_dir(chosen);
    _set_project_root(chosen);
}

void MainWindow::_set_project_root(const QString& root) {
    // The folders are made into a local first. If that throws, the method returns with
    // project_root, folders and everything on show still belonging to the previous project.
    utils_paths::ProjectFolders made;
    try {
        made = utils_paths::ensure_project_folders(root);
    } catch (const std::exception& e) {
        ui_seam::ui().warning(this, QStringLiteral("Select Project Root"),
                               QStringLiteral("Could not create the project folder ") + root + QStringLiteral(":\n") +
                                   QString::fromUtf8(e.what()));
        return;
    }
    // From here on nothing is expected to fail. The two fields change together, since some methods
    // test project_root and others test `folders`.
    project_root = root;
    folders = made;
    lbl_root->setText(QStringLiteral("Project Root: ") + root);
    lbl_root->setToolTip(root);
    // Nothing of the previous project stays on show.
    err->setRowCount(0);
    err->hide();
    // The range is set back as well as the value, because a file job or script may have left the
    // bar with another maximum, or with 0 to 0, which Qt draws as a busy indicator.
    progress->setRange(0, 100);
    progress->reset();
    history().add(root);
    btn_add_files->setEnabled(true);
    btn_add_folder->setEnabled(true);
    btn_remove_bg->setEnabled(true);
    btn_crop2->setEnabled(true);
    _set_open_buttons_enabled(true);
    // Needs `folders` to be set already, since it reads the new project's input folder.
    refresh_list_from_input();
    refresh_counts();
    // Comes last so that the invitation to add images is what stays on the status line.
    status->setText(QStringLiteral("Ready. Add images by drag & drop or Select Files\u2026 / Select Folder\u2026"));
}

// ---- images into input ----

void MainWindow::refresh_list_from_input() {
    // Emptied even without a project, so the list cannot show images of a folder that is no longer
    // current.
    list->clear();
    if (folders) {
        for (const QString& image : utils_paths::gather_images({folders->input})) list->addItem(image);
    }
    refresh_counts();
}

void MainWindow::handle_drop(const QStringList& paths) {
    if (!folders) {
        ui_seam::ui().information(this, QStringLiteral("Select Project Root"),
                                   QStringLiteral("First choose a Project Root folder (this is your job folder).\n"
                                                  "Then drop images/folders and they will be copied into "
                                                  "ProjectRoot/input/."));
        const QString chosen =
            ui_seam::ui().existing_directory(this, QStringLiteral("Select Project Root Folder"), QString());
        // Cancelling the folder dialog drops the whole request; the dropped paths are not kept for
        // later.
        if (chosen.isEmpty()) return;
        _set_project_root(chosen);
    }
    // Tested again because _set_project_root may have failed, in which case it has already told
    // the user why and `folders` is still empty.
    if (!folders) return;
    _ingest_sources(paths);
}

void MainWindow::add_files_clicked() {
    if (project_root.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Select Project Root"), NO_ROOT_TEXT);
        return;
    }
    // The filter is put together from the suffixes a run accepts: for two entries .a and .b it
    // reads "Images (*.a *.b)". The first star comes from the text, the others from the separator.
    const QStringList files =
        ui_seam::ui().open_file_names(this, QStringLiteral("Select image files to add to input/"), project_root,
                                       QStringLiteral("Images (*%1)").arg(image_exts::RUN_INPUT().join(QStringLiteral(" *"))));
    if (files.isEmpty()) return;
    _ingest_sources(files);
}

void MainWindow::add_folder_clicked() {
    if (project_root.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Select Project Root"), NO_ROOT_TEXT);
        return;
    }
    const QString folder = ui_seam::ui().existing_directory(
        this, QStringLiteral("Select a folder to import images from (recurses)"), project_root);
    if (folder.isEmpty()) return;
    _ingest_sources({folder});
}

// Common end of dropping, adding files and adding a folder. Sources are split into images to copy
// and `unnamed`, the lines about items that cannot be taken. With no images there is either a
// warning listing those lines or a plain "none found"; otherwise the lines travel with the copy
// job and are reported together with its own failures.
void MainWindow::_ingest_sources(const QStringList& sources) {
    if (!folders) return;
    QStringList other_kinds;
    // The second argument collects files that are pictures of a kind the project does not take, so
    // that they are reported below instead of vanishing silently.
    const QStringList images = utils_paths::gather_images(sources, &other_kinds);
    QStringList unnamed = undecodable_images(sources);
    for (const QString& path : other_kinds)
        unnamed << QStringLiteral("Not a kind of picture a project takes (%1): '%2'")
                       .arg(platform::file_suffix_lower(path).mid(1).toUpper(), QDir::toNativeSeparators(path));
    const QString input = folders->input;
    // Must come before the plain test for no images: otherwise a folder holding only unusable
    // pictures would be reported as holding none, without the reasons.
    if (images.isEmpty() && !unnamed.isEmpty()) {
        ui_seam::ui().warning(this, QStringLiteral("Add Images"),
                               failure_list(unnamed, QStringLiteral("could not be copied into ") +
                                                         QDir::toNativeSeparators(input)));
        return;
    }
    if (images.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("No Images Found"),
                                   QStringLiteral("No image files were found in what you selected."));
        return;
    }
    // The input folder may have been deleted since the project was chosen, so it is made again
    // before the job starts.
    if (const platform::Status made = platform::make_dirs(input); !made) {
        ui_seam::ui().warning(this, QStringLiteral("Add Images"),
                               QStringLiteral("Could not create the folder ") + input + QStringLiteral(":\n") + made.text());
        return;
    }
    // The list and the target path are captured by value, because the job may still run after this
    // method has returned. It touches no widget and hands back only counts and texts.
    const auto copy = [images, input](const FileJobWorker::ProgressFn& report, const std::function<bool()>& cancelled) {
        FileJobWorker::Outcome outcome;
        for (const project_input::CopyOutcome& copied : project_input::copy_into_input(images, input, report, cancelled)) {
            // An empty entry stands for a cancelled copy, not for a failed one, so it adds neither
            // to the counts nor to the failures.
            if (!copied) {
                outcome.cancelled = true;
            } else if (!copied->ok()) {
                // Failed copies count as skipped, with their cause.
                ++outcome.skipped;
                outcome.failures << copied->error().text();
            } else {
                // A copy that succeeded without error but gives false counts as skipped, with no
                // line in the failure list. That is how a duplicate ends up in the "Skipped"
                // figure without a warning.
                ++(copied->value() ? outcome.done : outcome.skipped);
            }
        }
        return outcome;
    };
    // The handler takes the outcome by value because it adds to it. It runs after the job has
    // ended, so widgets and dialogs may be used in it.
    _start_file_job(QStringLiteral("Copying into input"), copy, [this, input, unnamed](FileJobWorker::Outcome outcome) {
        outcome.failures += unnamed;
        // Items turned away before the copy count as skipped too. With 3 files copied, 1 duplicate
        // and 2 unusable names the line reads "Copied: 3 | Skipped (duplicates/errors): 3".
        outcome.skipped += int(unnamed.size());
        for (const QString& failure : outcome.failures) qCWarning(lc_ui_main).noquote() << "Add images:" << failure;
        refresh_list_from_input();
        refresh_counts();
        // Written to the label directly, not through _set_status_text, so a long folder path is
        // not cut at 140 characters. It replaces the last progress text of the job.
        status->setText(QStringLiteral("Copied: %1 | Skipped (duplicates/errors): %2 | Into: %3")
                            .arg(outcome.done)
                            .arg(outcome.skipped)
                            .arg(QDir::toNativeSeparators(input)));
        if (!outcome.failures.isEmpty()) {
            ui_seam::ui().warning(this, QStringLiteral("Add Images"),
                                   failure_list(outcome.failures, QStringLiteral("could not be copied into ") +
                                                                      QDir::toNativeSeparators(input)));
        }
    });
}

QStringList MainWindow::get_current_files() const {
    QStringList files;
    for (int row = 0; row < list->count(); ++row) files.append(list->item(row)->text());
    return files;
}

void MainWindow::clear_list_clicked() {
    // Empties only the list on show. The files stay in the input folder, a run still uses them,
    // and the next refresh_list_from_input brings them back.
    list->clear();
    refresh_counts();
    status->setText(QStringLiteral("Cleared list."));
}

// ---- project folders and run logs ----

QString MainWindow::_maybe_dir(const QString& root, const QString& name) const {
    // An empty root gives an empty path, which open_path answers with the request to choose a
    // root.
    return root.isEmpty() ? QString() : QDir(root).filePath(name);
}

void MainWindow::open_folder_key(const QString& key) {
    if (!folders) {
        ui_seam::ui().information(this, NO_ROOT_TITLE, NO_ROOT_TEXT);
        return;
    }
    QString path;
    if (key == QStringLiteral("input")) {
        path = folders->input;
    } else if (key == QStringLiteral("logs")) {
        path = folders->logs;
    } else if (key == QStringLiteral("root")) {
        path = folders->root;
    } else if (key == QStringLiteral("state")) {
        path = folders->state;
    } else {
        // A key that is none of the four above is taken as the name of a folder directly under the
        // project root, such as "cropped".
        path = _maybe_dir(project_root, key);
    }
    open_path(path);
}

void MainWindow::open_path(const QString& p) {
    if (p.isEmpty()) {
        ui_seam::ui().information(this, NO_ROOT_TITLE, NO_ROOT_TEXT);
        return;
    }
    // A folder that does not exist yet is created before it is opened, so the button for an output
    // folder works before the first run.
    if (const platform::Status made = platform::make_dirs(p); !made) {
        ui_seam::ui().warning(this, QStringLiteral("Open Folder Failed"),
                               QStringLiteral("Could not create ") + p + QStringLiteral(": ") + made.text());
        return;
    }
    if (!ui_seam::ui().open_url(QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()))) {
        ui_seam::ui().warning(this, QStringLiteral("Open Folder Failed"),
                               QStringLiteral("The system could not open the folder ") + p + QStringLiteral("."));
    }
}

QString MainWindow::_logs_folder_or_explain(const QString& title) {
    // An empty result means that the user has already been told why, so callers just return
    // without a message of their own.
    if (!folders) {
        ui_seam::ui().information(this, title, QStringLiteral("No project folder selected."));
        return QString();
    }
    const QString logs = folders->logs;
    if (logs.isEmpty() || !QFileInfo(logs).isDir()) {
        ui_seam::ui().information(this, title, QStringLiteral("Logs folder not found."));
        return QString();
    }
    return logs;
}

void MainWindow::view_last_log() {
    const QString title = QStringLiteral("View Last Log");
    const QString logs = _logs_folder_or_explain(title);
    if (logs.isEmpty()) return;
    QStringList candidates = matching_files(logs, QStringLiteral("run_*.txt"));
    // Other text files are considered only when there is no run log at all; a newer file of
    // another name never wins over a run log.
    if (candidates.isEmpty()) candidates = matching_files(logs, QStringLiteral("*.txt"));
    if (candidates.isEmpty()) {
        ui_seam::ui().information(this, title, QStringLiteral("No log files found."));
        return;
    }
    QString newest = candidates.first();
    QDateTime newest_time = QFileInfo(newest).lastModified();
    for (const QString& candidate : candidates) {
        const QDateTime time = QFileInfo(candidate).lastModified();
        // Strictly later, so among files with the same time the first one listed is kept.
        if (time > newest_time) {
            newest = candidate;
            newest_time = time;
        }
    }
    // Links are resolved first. canonicalFilePath is empty if the file has disappeared since it
    // was listed; the absolute path then at least gives the warning below a name.
    QString canonical = QFileInfo(newest).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QFileInfo(newest).absoluteFilePath();
    // Said as for a folder: a click that does nothing leaves the user guessing.
    if (!ui_seam::ui().open_url(QUrl::fromLocalFile(canonical)))
        ui_seam::ui().warning(this, QStringLiteral("Open Log Failed"),
                               QStringLiteral("The system could not open the log ") + canonical + QStringLiteral("."));
}

void MainWindow::clear_logs() {
    const QString title = QStringLiteral("Clear Logs");
    const QString logs = _logs_folder_or_explain(title);
    if (logs.isEmpty()) return;
    // No is the default button, so pressing Enter by accident deletes nothing.
    if (ui_seam::ui().question(this, title, QStringLiteral("Delete all run_*.txt logs in the logs folder?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    int removed = 0;
    for (const QString& file : matching_files(logs, QStringLiteral("run_*.txt"))) {
        // A file that cannot be deleted is left out of the count, so the status line tells how
        // many are really gone.
        if (QFile::remove(file)) ++removed;
    }
    status->setText(QStringLiteral("Cleared %1 log file(s).").arg(removed));
}

void MainWindow::open_log_folder() {
    // Opens the folder given by paths::LOG_DIR(), not the project's logs folder, and so needs no
    // project.
    ui_seam::ui().open_url(QUrl::fromLocalFile(paths::LOG_DIR()));
}

// ---- step boxes ----

void MainWindow::on_toggle_rename_resize(bool checked) {
    // The combined step replaces the two single ones, so they are cleared and locked while it is
    // on. Switching it off unlocks them but does not bring back their earlier ticks.
    if (checked) {
        cb_rename_only->setChecked(false);
        cb_resize_only->setChecked(false);
        cb_rename_only->setEnabled(false);
        cb_resize_only->setEnabled(false);
    } else {
        cb_rename_only->setEnabled(true);
        cb_resize_only->setEnabled(true);
    }
}

QStringList MainWindow::_selected_steps_in_order() const {
    // The order is fixed here and does not depend on the order of the clicks. Crop comes last,
    // after the steps that rename and resize.
    QStringList steps;
    if (cb_rename_only->isChecked()) steps.append(QStringLiteral("rename_only"));
    if (cb_resize_only->isChecked()) steps.append(QStringLiteral("resize_only"));
    if (cb_rename_resize->isChecked()) steps.append(QStringLiteral("rename_resize"));
    if (cb_crop->isChecked()) steps.append(QStringLiteral("crop"));
    return steps;
}
