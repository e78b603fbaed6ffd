// The Directory Printer's handlers: folder choice, the scan thread, the view
// filters, the table and status lines, the column choice and the exports.
#include "app/launcher/dialog_dir_printer.h"

#include "app/core/error_reporting.h"
#include "app/ui/last_column_fit.h"
#include "app/ui/ui_seam.h"
#include "app/ui/startup.h"
#include "tools/dir_printer/exporters.h"

#include <QBrush>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <exception>

using namespace dir_printer;
using namespace dir_printer_dialog;

namespace dir_printer_dialog {

ExtFilter _parse_patterns_to_exts(const QString& patterns) {
    if (patterns.isEmpty()) return std::nullopt;
    QString text = patterns;
    // Commas and spaces become semicolons, so one split handles the three separators. The empty
    // pieces left by ", " are skipped in the loop.
    text.replace(u',', u';').replace(u' ', u';');
    QSet<QString> out;
    for (const QString& raw : text.split(u';')) {
        QString piece = raw.trimmed();
        if (piece.isEmpty()) continue;
        piece = piece.toLower();
        // The star-dot goes before the lone dot, so "*.jpg", ".jpg" and "jpg" all end as "jpg".
        // Inner dots stay: "*.tar.gz" becomes "tar.gz".
        if (piece.startsWith(u"*.")) piece.remove(0, 2);
        if (piece.startsWith(u'.')) piece.remove(0, 1);
        // Whatever still holds a wildcard or a slash cannot be a plain extension and is dropped.
        // "*.*" arrives here as "*", so on its own it leads to no filter at all.
        if (piece.isEmpty() || piece.contains(u'*') || piece.contains(u'?') || piece.contains(u'/') ||
            piece.contains(u'\\'))
            continue;
        out.insert(piece);
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

// Shortens a long path to its last two names. The anchor counts as one part: "C:\a" has two parts
// and is returned whole, while "C:\a\b\c" has four and becomes an ellipsis followed by b and c.
QString folder_label_text(const QString& path) {
    // Split as a Windows path does: an anchor (drive, share or root), then
    // names separated by either slash.
    static const QRegularExpression anchor_re(QStringLiteral(R"(^(?:[A-Za-z]:[\\/]?|[\\/]{2}[^\\/]+[\\/][^\\/]+[\\/]?|[\\/]))"));
    // The share form stands before the single slash in the pattern; otherwise the first slash of
    // "\\server\share" would match alone and the server would count as a folder name.
    const QRegularExpressionMatch m = anchor_re.match(path);
    const qsizetype anchor_len = m.hasMatch() ? m.capturedLength() : 0;
    static const QRegularExpression sep_re(QStringLiteral(R"([\\/])"));
    const QStringList names = path.mid(anchor_len).split(sep_re, Qt::SkipEmptyParts);
    const qsizetype count = names.size() + (anchor_len > 0 ? 1 : 0);
    if (count <= 2) return path;
    // With more than two parts, of which at most one is the anchor, there are at least two names
    // here, so the index cannot go below zero.
    return QStringLiteral("…") + QDir::separator() + names[names.size() - 2] + QDir::separator() + names.back();
}

// Puts a comma before every third digit from the right: for 1234567 the inserts happen at 4 and
// then at 1, giving 1,234,567. Numbers of up to three digits never enter the loop.
QString group_thousands(qint64 n) {
    const bool negative = n < 0;
    // The sign is removed in unsigned arithmetic, because negating the lowest qint64 as a signed
    // value would overflow.
    QString digits = QString::number(negative ? -static_cast<quint64>(n) : static_cast<quint64>(n));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return negative ? u'-' + digits : digits;
}

namespace detail {

ScanWorker::ScanWorker(const QString& root_, const ScanOptions& opts_,
                       std::shared_ptr<const platform::DirReader> reader)
    : root(root_), opts(opts_), _reader(std::move(reader)) {}

// Works on the scan thread and touches no widget: the outcome leaves as a signal, either done with
// the rows or failed with the text of the exception. Catching here matters because an exception
// must not leave the thread's entry function.
void ScanWorker::run() {
    try {
        Q_EMIT done(rows_to_dicts(scan_directory(root, opts, *_reader)));
    } catch (const std::exception& e) {
        Q_EMIT failed(QString::fromUtf8(e.what()));
    }
}

}  // namespace detail
}  // namespace dir_printer_dialog

namespace {

constexpr const char* DIR_COLOR = "#00838f";
constexpr const char* FILE_COLOR = "#1565c0";

QString sep() {
    return QStringLiteral(" — ");
}

}  // namespace

// ---- scan and results ----

void DirectoryPrinterDialog::_on_sort_changed() {
    // Sorting is part of the scan options, so a new order needs a new scan. Without results there
    // is nothing to reorder, and the next generate_list() reads the combo boxes itself. A scan in
    // progress keeps the options it was started with.
    if (selected_root.isEmpty()) return;
    if (rows_all.isEmpty()) return;
    if (worker && worker->isRunning()) return;
    generate_list();
}

void DirectoryPrinterDialog::_set_folder_label(const QString& path) {
    lbl_root->setText(folder_label_text(path));
    // The label may be shortened, so the tooltip carries the full path.
    lbl_root->setToolTip(path);
}

void DirectoryPrinterDialog::_on_filter_changed() {
    txt_custom->setEnabled(cmb_filter->currentText().startsWith(u"Custom"));
}

// Matches the start of the choice's text, so entries must keep their leading word. A choice that
// is neither All nor Images is treated as custom, and custom patterns that yield nothing act like
// All.
ExtFilter dir_printer_dialog::detail::extension_filter(const QString& choice, const QString& custom_patterns) {
    if (choice.startsWith(u"All")) return std::nullopt;
    if (choice.startsWith(u"Images")) return IMAGES_EXTS;
    return _parse_patterns_to_exts(custom_patterns);
}

ExtFilter DirectoryPrinterDialog::_get_extension_filter() const {
    return detail::extension_filter(cmb_filter->currentText(), txt_custom->text());
}

QString DirectoryPrinterDialog::_mode_text() const {
    if (rb_files->isChecked()) return QStringLiteral("Files only");
    if (rb_dirs->isChecked()) return QStringLiteral("Folders only");
    return QStringLiteral("Both");
}

QString DirectoryPrinterDialog::_totals_text() const {
    // The field positions are looked up once and then used for each row, which avoids a search by
    // name in the loop.
    static const int type_field = RowMap::field_index(u"type");
    static const int size_field = RowMap::field_index(u"size_bytes");
    qint64 files = 0;
    qint64 folders = 0;
    qint64 bytes = 0;
    // Counts the rows in view, so the totals follow the Files only and Folders only choice.
    for (const RowMap& row : rows_view) {
        const QVariant& type = row.at(type_field);
        if (type == QStringLiteral("FILE")) {
            ++files;
            // Sizes are added for FILE rows alone; a size held by a DIR row does not enter the
            // sum.
            bytes += row.at(size_field).toLongLong();
        } else if (type == QStringLiteral("DIR")) {
            ++folders;
        }
    }
    return QStringLiteral("Files: ") + QString::number(files) + QStringLiteral(" | Folders: ") +
           QString::number(folders) + QStringLiteral(" | Total bytes: ") + group_thousands(bytes);
}

void DirectoryPrinterDialog::_update_count_label() {
    lbl_count->setText(_totals_text());
}

void DirectoryPrinterDialog::choose_folder() {
    const QString path = ui_seam::ui().existing_directory(this, QStringLiteral("Select a folder"), selected_root);
    // An empty path means the picker was cancelled; the current folder and its results stay as
    // they are.
    if (path.isEmpty()) return;
    // Marks any scan still running as belonging to an earlier choice. Its report compares the
    // number it captured with this one and is discarded, so old rows cannot appear under the new
    // folder. Choosing the same folder again counts as a new choice too.
    ++_folder_epoch;
    selected_root = path;
    _set_folder_label(path);
    rows_all.clear();
    rows_view.clear();
    _refresh_table({});
    _set_exports_enabled(false);
    lbl_summary->setText(QStringLiteral("Ready."));
    lbl_count->setText(QString());
}

void DirectoryPrinterDialog::generate_list() {
    if (selected_root.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Select Folder"), QStringLiteral("Please choose a folder first."));
        return;
    }
    const ExtFilter filter = _get_extension_filter();
    ScanOptions opts;
    opts.include_subfolders = chk_sub->isChecked();
    // Files and folders are both collected whatever the mode buttons say. apply_view_filters()
    // narrows them afterwards, so switching the mode needs no new scan.
    opts.include_folders = true;
    opts.include_files = true;
    opts.include_hidden = false;
    opts.sort_by = cmb_sort->currentText();
    opts.sort_desc = cmb_dir->currentText() == u"Descending";
    // Without a filter the option keeps its default value.
    if (filter) opts.include_file_extensions = QStringList(filter->cbegin(), filter->cend());

    // The button stays off until the scan reports back. Each of the three report handlers must
    // turn it on again, or no further scan could be started from it.
    btn_generate->setEnabled(false);
    // The rows of the previous scan are still held at this point, so exports are shut until the
    // new rows have replaced them.
    _set_exports_enabled(false);
    lbl_summary->setText(QStringLiteral("Scanning…"));
    lbl_count->setText(QString());

    // Parentless and self-deleting: the thread object outlives this dialog when
    // the dialog ends during a scan, and is never destroyed while it runs.
    auto* w = new detail::ScanWorker(selected_root, opts, _reader);
    worker = w;
    const quint64 epoch = _folder_epoch;
    // Using the dialog as the context object drops the connection when the dialog is destroyed, so
    // a late report cannot reach a dead one. The epoch is captured by value at the start of the
    // scan.
    connect(w, &detail::ScanWorker::done, this, [this, epoch](const RowList& rows) {
        if (epoch != _folder_epoch) return _on_stale_report();
        _on_scan_done(rows);
    });
    connect(w, &detail::ScanWorker::failed, this, [this, epoch](const QString& msg) {
        if (epoch != _folder_epoch) return _on_stale_report();
        _on_scan_failed(msg);
    });
    connect(w, &jobs::Task::ended, w, &QObject::deleteLater);
    w->start();
}

void DirectoryPrinterDialog::_on_stale_report() {
    // Returns the button and nothing else: choose_folder() has already cleared the table and set
    // the status for the new folder.
    btn_generate->setEnabled(true);
}

void DirectoryPrinterDialog::_on_scan_done(const RowList& rows) {
    // The rows must be stored first, since apply_view_filters() builds the table and the totals
    // from them. Exports open even for an empty result; _save() then returns at once.
    rows_all = rows;
    apply_view_filters();
    btn_generate->setEnabled(true);
    _set_exports_enabled(true);
}

void DirectoryPrinterDialog::_on_scan_failed(const QString& msg) {
    // Exports remain off, as generate_list() left them.
    btn_generate->setEnabled(true);
    lbl_summary->setText(QStringLiteral("Scan failed."));
    ui_seam::ui().critical(this, QStringLiteral("Scan failed"), msg);
}

// Derives rows_view from rows_all without touching the disk, then redraws. The view has to be
// complete before the calls at the end, because the table, the summary and the count all read it.
void DirectoryPrinterDialog::apply_view_filters() {
    static const int type_field = RowMap::field_index(u"type");
    const QString wanted = rb_files->isChecked() ? QStringLiteral("FILE")
                           : rb_dirs->isChecked() ? QStringLiteral("DIR")
                                                  : QString();
    if (wanted.isEmpty()) {
        rows_view = rows_all;
    } else {
        rows_view.clear();
        for (const RowMap& row : rows_all)
            if (row.at(type_field) == wanted) rows_view.push_back(row);
    }
    apply_columns();
    _update_summary();
    _update_count_label();
}

// Rebuilds every cell from the given rows. An empty column list stands for the ticked columns. The
// table's column count and headers are not set here; apply_columns() does that beforehand.
void DirectoryPrinterDialog::_refresh_table(const RowList& rows, const QStringList& cols_in) {
    const QStringList cols = cols_in.isEmpty() ? _selected_columns() : cols_in;
    std::vector<int> fields;
    // Column names are resolved to positions once per refresh. A negative position marks a name
    // without one, and the cell text is then fetched by name.
    for (const QString& c : cols) fields.push_back(RowMap::field_index(c));
    const QBrush dir_brush{QColor(QString::fromLatin1(DIR_COLOR))};
    const QBrush file_brush{QColor(QString::fromLatin1(FILE_COLOR))};
    QFont bold = table->font();
    bold.setBold(true);

    // Painting and per-item layout work stay off until every item is in.
    table->setUpdatesEnabled(false);
    // Going through zero rows discards the old items, so none can survive in a cell of the new
    // listing.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const RowMap& row = rows[r];
        for (int c = 0; c < cols.size(); ++c) {
            const int f = fields[static_cast<size_t>(c)];
            auto* item = new QTableWidgetItem(f >= 0 ? row.text_at(f) : row.text(cols[c]));
            if (cols[c] == u"size_bytes") {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else if (cols[c] == u"type") {
                if (item->text() == u"DIR") {
                    item->setForeground(dir_brush);
                    item->setFont(bold);
                } else if (item->text() == u"FILE") {
                    item->setForeground(file_brush);
                }
            }
            table->setItem(r, c, item);
        }
    }
    // Widths are measured from the cell contents, so this has to follow the filling; the last
    // column is refitted after that because its width has just changed.
    table->resizeColumnsToContents();
    last_column_fit::refit(table);
    table->setUpdatesEnabled(true);
}

void DirectoryPrinterDialog::_update_summary() {
    QString text = _mode_text() + sep() + cmb_filter->currentText();
    // The totals join the line when their box is ticked and at least one row is in view.
    if (chk_totals->isChecked() && !rows_view.isEmpty()) text += sep() + _totals_text();
    lbl_summary->setText(text);
}

void DirectoryPrinterDialog::closeEvent(QCloseEvent* event) {
    if (worker && worker->isRunning()) {
        // Asks the scan to stop and waits up to two seconds. The dialog closes even if the scan is
        // still busy; the worker then finishes on its own and deletes itself.
        worker->requestInterruption();
        worker->wait(2000);
    }
    // The base rejects the dialog, which ends a running exec().
    QDialog::closeEvent(event);
    // Set after the base handler, so the event ends as accepted whatever the base decided.
    event->accept();
}

// ---- columns and export ----

QStringList DirectoryPrinterDialog::_selected_columns() const {
    QStringList out;
    for (const auto& [key, chk] : column_checks)
        if (chk->isChecked()) out << key;
    // Falls back to the name column when every box is cleared, so neither the table nor an export
    // ends up without columns.
    if (out.isEmpty()) out << QStringLiteral("name");
    return out;
}

void DirectoryPrinterDialog::apply_columns() {
    const QStringList cols = _selected_columns();
    // The column count comes before the labels, because Qt applies header labels to existing
    // columns only.
    table->setColumnCount(static_cast<int>(cols.size()));
    QStringList labels;
    for (const QString& key : cols) labels << col_label(key);
    table->setHorizontalHeaderLabels(labels);
    _refresh_table(rows_view, cols);
}

void DirectoryPrinterDialog::_set_exports_enabled(bool enabled) {
    btn_save_csv->setEnabled(enabled);
    btn_save_txt->setEnabled(enabled);
    btn_save_html->setEnabled(enabled);
}

// Builds the proposed file name from the last folder: "D:\Photos" with csv gives
// Photos_directory_list.csv, and "C:\" gives directory_directory_list.csv.
QString dir_printer_dialog::detail::suggest_name(const QString& root, const QString& ext) {
    if (root.isEmpty()) return QStringLiteral("directory_list.") + ext;
    static const QRegularExpression sep_re(QStringLiteral(R"([\\/])"));
    // Empty parts are kept by this split, so a path ending in a slash yields an empty last part,
    // which is replaced below.
    QString folder = root.split(sep_re).back();
    // "C:" alone is a drive root too.
    if (folder.isEmpty() || (folder.size() == 2 && folder[1] == u':' && root.size() <= 3))
        folder = QStringLiteral("directory");
    return folder + QStringLiteral("_directory_list.") + ext;
}

void DirectoryPrinterDialog::save_csv() {
    _save(Format::Csv);
}

void DirectoryPrinterDialog::save_txt() {
    _save(Format::Txt);
}

void DirectoryPrinterDialog::save_html() {
    _save(Format::Html);
}

// Writes what is in view, meaning the filtered rows with the ticked columns, not the full scan
// result. The three formats share the file picker, the error handling and the closing message.
void DirectoryPrinterDialog::_save(Format format) {
    if (rows_view.isEmpty()) return;
    struct Kind {
        const char* caption;
        const char* ext;
        const char* filter;
        const char* message;
    };
    // Indexed by the numeric value of Format, so the entries must stay in the order of its values:
    // Csv, Txt, Html.
    static const Kind kinds[] = {
        {"Save CSV", "csv", "CSV Files (*.csv)", "Saved CSV:"},
        {"Save TXT", "txt", "Text Files (*.txt)", "Saved TXT:"},
        {"Save HTML", "html", "HTML Files (*.html)", "Saved HTML:"},
    };
    const Kind& kind = kinds[static_cast<int>(format)];
    const QString path =
        ui_seam::ui().save_file_name(this, QString::fromUtf8(kind.caption),
                                      detail::suggest_name(selected_root, QString::fromUtf8(kind.ext)), QString::fromUtf8(kind.filter));
    if (path.isEmpty()) return;
    const QStringList cols = _selected_columns();
    try {
        switch (format) {
        case Format::Csv:
            export_csv(path, rows_view, cols);
            break;
        case Format::Txt:
            export_txt(path, rows_view, cols);
            break;
        case Format::Html: {
            const QString title =
                QStringLiteral("Directory Report (") + _mode_text() + sep() + cmb_filter->currentText() + u')';
            // No value leaves the totals out of the report; the box that controls the summary line
            // controls this as well.
            const std::optional<QString> totals =
                chk_totals->isChecked() ? std::optional<QString>(_totals_text()) : std::nullopt;
            export_html(path, rows_view, cols, title, selected_root, totals);
            break;
        }
        }
    } catch (const std::exception& e) {
        // Has to run inside the catch block, where the exception is still the current one. The
        // full report goes to the log and the user sees the short text.
        const error_reporting::ErrorInfo info = error_reporting::capture_current_exception();
        startup::log_record(startup::Level::Critical, QStringLiteral("morel.uncaught"), QStringLiteral("Save failed"),
                            error_reporting::format_report(info));
        ui_seam::ui().warning(this, QStringLiteral("Save failed"),
                               QStringLiteral("Could not save ") + path + QStringLiteral(":\n") +
                                   QString::fromUtf8(e.what()));
        // Leaves before the message that reports a successful save.
        return;
    }
    ui_seam::ui().information(this, QStringLiteral("Saved"), QString::fromUtf8(kind.message) + u'\n' + path);
}
