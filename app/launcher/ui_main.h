#pragma once
// The launcher's only window: one page of project controls (root, sizes,
// image input, folders, background tools, processing steps and run
// controls), the advanced tool cards, the help and legal links, a progress
// bar and a status line. It starts the image manager and the visual editor as
// child processes of the same executable, opens the tool dialogs and help
// topics, and runs the project job (the job runner's methods live in
// ui_main_project.cpp; its worker classes in ui_main_workers.h).
//
// Everything here runs on the interface thread. The workers report through
// queued signals. Closing never destroys a running worker: it asks both to
// stop, waits up to 3 s for each and lets one still running finish on its own.
#include "app/ui/ui_main_helpers/ui_crop_tools.h"
#include "app/launcher/launcher_jobs.h"
#include "app/launcher/ui_main_workers.h"
#include "app/core/pipeline.h"
#include "app/core/utils_paths.h"

#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QUrl;
class QVBoxLayout;
class ElidedLabel;
class ToolCard;

namespace ui_main::detail {
// The long edge a size box text asks for: its leading number (blanks around
// it allowed, any unit after it), else 1600.
int parse_max_side(const QString& size_text);
}  // namespace ui_main::detail

class MainWindow : public QMainWindow, public ui_crop_tools::CropStepWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // The starting size for a screen's available area; nothing when the area
    // is under 900 px high (the window then starts maximized).
    static std::optional<QSize> initial_size(const QRect& available);
    // The window's minimum for a page whose content needs `content_min`: never
    // more than the screen's available area less the window frame; what does
    // not fit scrolls.
    static QSize minimum_size(const QSize& content_min, const QRect& available);
    // What the page needs at least, with room for its vertical scroll bar: a
    // page that scrolls down (the error table on a low screen) must not also
    // scroll sideways.
    QSize page_minimum() const;
    static constexpr int FRAME_ALLOWANCE_W = 16;
    static constexpr int FRAME_ALLOWANCE_H = 48;

    // ---- state ----
    QString project_root;                               // empty until a root is chosen
    std::optional<utils_paths::ProjectFolders> folders;  // set together with project_root
    // The workers running now, if any (the pipeline's `worker`, the
    // `script_worker`, the file job copying into input or packing a ZIP),
    // and the run's `stop_requested` flag.
    const LauncherJobs& jobs() const { return _jobs; }
    // The image manager and the visual editor started from here, while they run.
    QProcess* image_manager_process() const { return _image_manager_proc; }
    QProcess* visual_editor_process() const { return _visual_editor_proc; }

    // ---- widgets ----
    ElidedLabel* lbl_root = nullptr;
    QComboBox* quality = nullptr;
    QSpinBox* spin_crop_pad = nullptr;
    QLabel* lbl_counts = nullptr;
    QPushButton* btn_add_files = nullptr;
    QPushButton* btn_add_folder = nullptr;
    DropList* list = nullptr;
    QPushButton* btn_open_input = nullptr;
    QPushButton* btn_open_renamed_resized = nullptr;
    QPushButton* btn_open_resized = nullptr;
    QPushButton* btn_open_renamed_only = nullptr;
    QPushButton* btn_open_logs = nullptr;
    QPushButton* btn_view_last_log = nullptr;
    QPushButton* btn_clear_logs = nullptr;
    QPushButton* btn_remove_bg = nullptr;
    QLineEdit* txt_crop2_folder = nullptr;
    QPushButton* btn_crop2_browse = nullptr;
    QPushButton* btn_crop2 = nullptr;
    QCheckBox* cb_rename_only = nullptr;
    QCheckBox* cb_resize_only = nullptr;
    QCheckBox* cb_rename_resize = nullptr;
    QCheckBox* cb_crop = nullptr;
    QCheckBox* chk_skip_existing = nullptr;
    QPushButton* btn_run_selected = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_retry_failed = nullptr;
    ToolCard* btn_adv_rename = nullptr;
    ToolCard* btn_dir_printer = nullptr;
    ToolCard* btn_image_manager = nullptr;
    ToolCard* btn_visual_editor = nullptr;
    QPushButton* btn_help_index = nullptr;
    QPushButton* btn_legal_about = nullptr;
    QPushButton* btn_legal_license = nullptr;
    QPushButton* btn_legal_terms = nullptr;
    QPushButton* btn_check_updates = nullptr;
    QPushButton* btn_contact_support = nullptr;
    QPushButton* btn_donate = nullptr;
    QTableWidget* err = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;

public Q_SLOTS:
    // ---- window ----
    void open_dir_printer();
    void open_image_manager();
    void open_visual_editor();
    void open_advanced_rename();
    void open_lot_renamer();
    void open_help_about_morel();
    void open_help_about_photo_program();
    void open_help_about_picture_program();
    void open_help_about_drawing_program();
    void open_help_getting_started();
    void open_help_projects();
    void open_help_advanced_tools();
    void open_help_index();
    void open_legal_about();
    void open_legal_license();
    void open_legal_terms();
    void open_legal_release_notes();
    void open_check_updates();
    void open_suggest_feature();

    // ---- job runner ----
    void open_log_folder();
    void on_script_progress(int done, int total, const QString& label, const QString& filename);
    void open_path(const QString& p);
    void open_folder_key(const QString& key);
    void view_last_log();
    void clear_logs();
    void refresh_counts();
    void on_toggle_rename_resize(bool checked);
    void select_root();
    void refresh_list_from_input();
    void handle_drop(const QStringList& paths);
    void add_files_clicked();
    void add_folder_clicked();
    QStringList get_current_files() const;
    void clear_list_clicked();
    void on_remove_bg_clicked();
    void on_crop2_browse_clicked();
    void on_crop2_clicked();
    void on_crop_standalone_clicked();
    void export_zip_clicked();
    // The export itself, for a source text ("Cropped", "RenamedResized",
    // "RenamedOnly" or "Resized").
    void export_zip_from(const QString& source);
    void run_pipeline();
    void run_selected_steps();
    void stop_pipeline();
    void on_progress(int cur, int total, const QString& stage, const QString& filename);
    void on_status(const QString& msg);
    void on_finished();
    void refresh_errors();

    // ---- help viewer (ui_main_help.cpp) ----
    // Shows the topic's page in a new modal "Help" dialog and returns when it
    // has closed, and with it every dialog opened from its help:// links.
    virtual void show_help_topic(const QString& key);
    // The link rules of the help dialog `dialog`: help://<key> closes it and
    // shows <key> nested inside this call; http, https and mailto go to the
    // desktop; anything else does nothing.
    void on_link_clicked(QDialog& dialog, const QUrl& url);

protected:
    void closeEvent(QCloseEvent* event) override;

    // The executable that children are started from: the running program's
    // real path, never the path as typed or the current folder.
    virtual QString _get_exe_path() const;

    // The folder of the step scripts for a run; empty means the one beside
    // the executable.
    virtual QString _step_scripts_dir() const { return QString(); }

private Q_SLOTS:
    void _set_initial_size();
    void _center_on_screen();
    void _on_image_manager_finished(int exit_code, QProcess::ExitStatus exit_status);
    void _set_open_buttons_enabled(bool enabled);
    QString _maybe_dir(const QString& root, const QString& name) const;
    int _count_files(const QString& folder) const;
    // The project's logs folder, or empty after telling the user (box titled `title`) why there is none.
    QString _logs_folder_or_explain(const QString& title);
    void _run_script(const QStringList& cmd, const QString& label);
    void _on_script_done(bool ok, const QString& label);
    QString _tools_dir() const;
    void _on_crop2_done(bool ok);
    // After a failed run: where the failed step's output counts its files,
    // the bar shows the files it got through rather than the steps done.
    void _show_files_of_failed_step();

private:
    // ---- crop-step rule ----
    QStringList _selected_steps_in_order() const override;
    void _run_with_steps(const QStringList& steps) override;

    // The status line shows `msg` on one line, at most 140 characters (a
    // longer one is cut and ends in "...").
    void _set_status_text(const QString& msg);
    // Makes the project folders under `root` and shows its input; tells the
    // user why when they cannot be made.
    void _set_project_root(const QString& root);
    // Copies the images among `sources` (files and folders) into input.
    void _ingest_sources(const QStringList& sources);
    // The long edge typed or chosen in the size box.
    int _parse_max_side() const;

    // Starts `job` on a FileJobWorker with its progress on the bar and the
    // status line (`label`: 3/10 - name); `done` runs on this thread when it
    // has ended. False, after telling the user, while another file job runs.
    bool _start_file_job(const QString& label, FileJobWorker::Job job,
                         std::function<void(const FileJobWorker::Outcome&)> done);
    // Whether a file job runs now; if so the user is told (box titled "Busy").
    bool _file_job_busy();
    void _build_project_setup(QVBoxLayout* left_col, QPushButton** btn_root);
    void _build_lower_split(QVBoxLayout* left_col);
    void _build_run_controls(QVBoxLayout* left_col);
    void _build_right_column(QVBoxLayout* right_col);
    void _apply_startup_state(QPushButton* btn_root);
    void _apply_minimum_size();
    void _open_web_page(const QString& path);
    // Lets running children go their own way: they are no longer watched and
    // outlive the window (and the launcher).
    void _release_children();
    QProcess* _start_child(QPointer<QProcess>& slot, const QString& title, const QString& running_text,
                           const QString& launch_value, bool watch);
    // Puts `entries` into the error table, one row each, replacing its rows.
    void _fill_errors(const QList<Pipeline::ErrorEntry>& entries);
    // Shows the error table and, on a screen too low for the page, scrolls
    // the page to it once laid out.
    void _show_errors();
    // The file and stage columns as wide as their texts, up to a third of
    // the table each; the error column the rest, each row as tall as its
    // wrapped text; the table as tall as its rows, up to a few.
    void _fit_error_table_height();
    // The bar at the end of a job of `total` items of which `done` were
    // worked through: full when the job finished, else at `done`.
    void _show_end_of_job(int done, int total, bool finished);

    QPointer<QProcess> _image_manager_proc;
    QPointer<QProcess> _visual_editor_proc;
    // The workers and the current run's bookkeeping: the run's last status
    // shows the error table after a failed run; a Crop2 run's FAIL lines
    // and, when it fails as a whole, its cause go to the error table at the end.
    LauncherJobs _jobs;
};
