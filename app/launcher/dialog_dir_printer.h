#pragma once
// The Directory Printer: a modal dialog of the launcher that lists one folder
// (by default with its sub-folders) as rows, narrows them to files or folders
// without scanning again, and exports the rows on show as CSV, TXT or HTML.
//
// Interface thread only, except the scan, which runs on a ScanWorker thread
// of its own and reports exactly once through a queued signal. The worker has
// no parent and deletes itself when its thread has finished, so the dialog
// may be destroyed while a scan runs on; a report that arrives after another
// folder was chosen is dropped. Message boxes and choosers go through
// ui_seam::ui().
//
// Widget members and handlers are public so tests can drive the dialog the
// way a user does; nothing else reaches into them.
#include "tools/dir_printer/dir_scan.h"
#include "app/core/jobs.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace dir_printer_dialog {

// The extensions "Images only" lets through.
extern const QSet<QString> IMAGES_EXTS;
// Column key -> table header label, in ALL_COLUMNS order.
extern const QList<std::pair<QString, QString>> COL_LABELS;
// The header label of `key`, or the key itself when it has none.
QString col_label(const QString& key);

// A section caption: `text` upper-cased in small grey capitals.
QLabel* _section_label(const QString& text);
// A thin vertical separator line.
QFrame* _vline();

// The custom pattern text ("*.JPG, *.png;webp") as an extension filter; no
// value when nothing usable is left.
dir_printer::ExtFilter _parse_patterns_to_exts(const QString& patterns);

// The dialog's size on a screen whose available area is `available`: at
// most kDefaultWidth x 720, and 100 pixels less than the area each way.
inline constexpr int kDefaultWidth = 1280;
QSize dialog_size_for(const QRect& available);
// The folder label's text: the path, or "…" and its last two components.
QString folder_label_text(const QString& path);
// Plain digits with a comma between groups of three, whatever the locale.
QString group_thousands(qint64 n);

namespace detail {

// What the filter choice (its text) and the custom patterns ask for: every
// file ("All…"), the image extensions ("Images…"), or those of the patterns.
dir_printer::ExtFilter extension_filter(const QString& choice, const QString& custom_patterns);
// The name first offered for a list saved as `ext`, from the chosen folder
// `root` (empty: none chosen).
QString suggest_name(const QString& root, const QString& ext);

// One scan on a worker of its own (a job task). Reads only its own root and
// options and the file system; emits exactly one of done/failed from there.
class ScanWorker : public jobs::Task {
    Q_OBJECT
public:
    ScanWorker(const QString& root, const dir_printer::ScanOptions& opts, std::shared_ptr<const platform::DirReader> reader);

    const QString root;
    const dir_printer::ScanOptions opts;

Q_SIGNALS:
    void done(const dir_printer::RowList& rows);
    void failed(const QString& msg);

protected:
    void run() override;

private:
    std::shared_ptr<const platform::DirReader> _reader;
};

}  // namespace detail
}  // namespace dir_printer_dialog

class DirectoryPrinterDialog : public QDialog {
    Q_OBJECT
public:
    explicit DirectoryPrinterDialog(QWidget* parent = nullptr, const QString& job_root = QString());

    // The project root handed in by the opener, as given.
    const QString& job_root() const { return _job_root; }
    // The reader the next scans use (tests slow it down or deny a folder).
    void set_dir_reader(std::shared_ptr<const platform::DirReader> reader) { _reader = std::move(reader); }

    // ---- state ----
    QString selected_root;  // empty while no folder is chosen
    dir_printer::RowList rows_all;
    dir_printer::RowList rows_view;
    QPointer<dir_printer_dialog::detail::ScanWorker> worker;

    // ---- widgets ----
    QLabel* lbl_root = nullptr;
    QPushButton* btn_choose = nullptr;
    QRadioButton* rb_both = nullptr;
    QRadioButton* rb_files = nullptr;
    QRadioButton* rb_dirs = nullptr;
    QCheckBox* chk_sub = nullptr;
    QCheckBox* chk_totals = nullptr;
    QComboBox* cmb_filter = nullptr;
    QLineEdit* txt_custom = nullptr;
    QComboBox* cmb_sort = nullptr;
    QComboBox* cmb_dir = nullptr;
    QPushButton* btn_generate = nullptr;
    QPushButton* btn_save_csv = nullptr;
    QPushButton* btn_save_txt = nullptr;
    QPushButton* btn_save_html = nullptr;
    QLabel* lbl_count = nullptr;
    QTableWidget* table = nullptr;
    QLabel* lbl_summary = nullptr;
    QPushButton* btn_close = nullptr;
    QList<std::pair<QString, QCheckBox*>> column_checks;  // in ALL_COLUMNS order

    // ---- scan and results ----
    void choose_folder();
    void generate_list();
    void apply_view_filters();

    // ---- columns and export ----
    void apply_columns();
    void save_csv();
    void save_txt();
    void save_html();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- building ----
    QWidget* _build_title_bar();
    QWidget* _build_sidebar();
    QWidget* _build_content();
    QWidget* _build_col_panel();

    // ---- scan and results ----
    void _on_sort_changed();
    void _set_folder_label(const QString& path);
    void _on_filter_changed();
    dir_printer::ExtFilter _get_extension_filter() const;
    QString _mode_text() const;
    QString _totals_text() const;
    void _update_count_label();
    void _on_scan_done(const dir_printer::RowList& rows);
    void _on_scan_failed(const QString& msg);
    void _refresh_table(const dir_printer::RowList& rows, const QStringList& cols = QStringList());
    void _update_summary();

    // ---- columns and export ----
    QStringList _selected_columns() const;
    void _set_exports_enabled(bool enabled);

    enum class Format { Csv, Txt, Html };
    void _save(Format format);
    // A report of a scan started before another folder was chosen.
    void _on_stale_report();

    QString _job_root;
    std::shared_ptr<const platform::DirReader> _reader;
    quint64 _folder_epoch = 0;  // bumped by every folder choice
};
