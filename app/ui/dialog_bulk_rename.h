#pragma once
// The advanced rename dialog: one rename operation at a time over the files
// of one folder, with a live preview, an optional row selection, Apply with
// its undo log and Undo Last. A modal dialog of the launcher process: the
// caller builds it with its own window and the project root (or an empty
// text) and runs exec(); every effect is on disk, nothing is read back.
//
// Interface thread only. Everything a signal triggers is done when its handler
// returns (a refresh's collision check runs on a helper thread meanwhile and
// is waited for): no timer, no saved settings. Every handler catches
// what goes wrong inside it and reports it in a message box, so an error never
// closes the dialog. Message boxes and the folder chooser go through
// ui_seam::ui().
//
// The widget members are public so that tests can drive the dialog the way
// a user does; nothing else reaches into them.
#include "app/core/jobs.h"
#include "app/ui/elided_label.h"
#include "tools/bulk_rename_ops.h"
#include "tools/rename_preview.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;

namespace adv_rename {

// Number of operations in the sidebar; entry indices run from 0 to OP_COUNT - 1.
constexpr int OP_COUNT = 17;

// One row of the sidebar catalogue: a group header (index -1) or an entry.
struct GroupRow {
    QString label;
    int index = -1;
};

// The least width of a text input of the dialog: a dozen average characters
// of its font plus its frame and padding.
int min_text_input_width(const QWidget* input);

// A new parentless caption for a sidebar section: `text` in upper case.
QLabel* section_label(const QString& text);

// One clickable sidebar entry. Its look comes only from style sheets: active,
// inactive, and a pointer look over an inactive entry. A press of any button
// tells the OpList that made it.
class OpItem : public QWidget {
    Q_OBJECT
public:
    OpItem(const QString& label, int index, QWidget* parent = nullptr);

    int index() const { return _index; }
    bool is_active() const { return _active; }
    QLabel* label() const { return _lbl; }

    // Stores the state and applies its look; notifies nobody.
    void set_active(bool active);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _set_style(bool active);

    int _index = 0;
    bool _active = false;
    QLabel* _lbl = nullptr;
};

// The sidebar list of the seventeen operations under their group headers. It
// holds no current index of its own: the dialog's page stack does.
class OpList : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(int)>;

    // The fixed catalogue, 22 rows in display order.
    static const QList<GroupRow>& GROUPS();

    // `on_select` is called with the entry index after a press moved the
    // highlight; never while the list is built.
    explicit OpList(Callback on_select, QWidget* parent = nullptr);

    // Called by an entry on every press: highlight, then call back.
    void on_op_clicked(int index);
    // Highlights the entry `index` (none when out of range); calls nothing.
    void select(int index);

    const QMap<int, OpItem*>& items() const { return _items; }

private:
    Callback _on_select;
    QMap<int, OpItem*> _items;
};

// The preview table's rows as the view sees them: read straight from the
// dialog's preview model, so a keystroke tells the view once instead of
// rewriting forty thousand cells, and only the rows on screen are drawn.
// Each row remembers which look it was last given: the plain look of a
// refresh, the shaded look of a refresh in the selected-rows mode, or the
// tick look a click or a quick selection gives.
class PreviewTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Look : unsigned char { Plain, Mode, Tick };

    explicit PreviewTable(const rename_preview::PreviewModel* rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows were rebuilt: every row takes `look`. With as many rows as
    // before the view keeps its place and selection.
    void rows_rebuilt(Look look);
    // Row `row` (or every row, for -1) takes the tick look of its tick now.
    void show_tick(int row);

private:
    const rename_preview::PreviewModel* _rows;
    QList<Look> _looks;
    QFont _bold;
};

}  // namespace adv_rename

class TestDialogBulkRename;

class AdvancedRenameDialog : public QDialog {
    Q_OBJECT
public:
    // `job_root`: the project root, or an empty text for none. With a root the
    // folder field starts at its `input` folder and the undo logs go to its
    // `logs` folder.
    explicit AdvancedRenameDialog(QWidget* parent = nullptr, const QString& job_root = QString());
    ~AdvancedRenameDialog() override;

    // The minimum window size for a screen whose available area is `available`.
    static QSize minimum_size_for(const QSize& available);

    // `automatic`: true for refreshes that follow an edit, false when the user
    // asked (Preview, after Apply or Undo); it only picks the status style of
    // the "nothing to preview" texts.
    void refresh_preview(bool automatic = false);

    // ---- commands ----
    void apply_rename();
    void undo_last();

    // ---- state ----
    std::optional<QString> job_root;

    // ---- widgets (owned through Qt parents) ----
    QLineEdit* folder_edit = nullptr;
    QComboBox* pattern_combo = nullptr;
    QCheckBox* images_only_chk = nullptr;
    QStackedWidget* stack = nullptr;
    QCheckBox* chk_selected_only = nullptr;
    QPushButton* btn_select_all = nullptr;
    QPushButton* btn_select_none = nullptr;
    QPushButton* btn_select_inv = nullptr;
    QPushButton* btn_select_changed = nullptr;
    QTableView* table = nullptr;
    adv_rename::PreviewTable* table_model = nullptr;
    // Elided in the middle where the footer is too narrow; the whole text is
    // its tooltip.
    ElidedLabel* status_label = nullptr;
    QPushButton* apply_btn = nullptr;

    // Operation inputs: made once by the panels, shown only in the bar.
    QLineEdit* prefix_edit = nullptr;
    QLineEdit* suffix_edit = nullptr;
    QLineEdit* remove_edit = nullptr;
    QLineEdit* find_edit = nullptr;
    QLineEdit* replace_edit = nullptr;
    QLineEdit* ext_edit = nullptr;
    QComboBox* case_combo = nullptr;
    QSpinBox* trim_start_spin = nullptr;
    QSpinBox* trim_end_spin = nullptr;
    QComboBox* num_pattern = nullptr;
    QSpinBox* num_start = nullptr;
    QSpinBox* num_width = nullptr;
    QLineEdit* num_sep = nullptr;
    QComboBox* sanitize_space_combo = nullptr;
    QLineEdit* rn_base_edit = nullptr;
    QLineEdit* rn_sep_edit = nullptr;
    QSpinBox* rn_start_spin = nullptr;
    QSpinBox* rn_width_spin = nullptr;

private:
    // Reads what the inputs map to; no other way shows it without a rename.
    friend class ::TestDialogBulkRename;

    // ---- operation inputs and mapping ----
    // The selected operation kind and its parameters, read from the inputs now.
    std::pair<QString, bulk_rename::Params> _selected_op_and_params() const;

    // ---- parameter bar ----
    void _on_op_changed(int index);
    void _populate_params_bar(int index);
    void _clear_params_bar();
    void _wire_panel_changes();
    void _set_replace(const QString& find, const QString& repl);

    // ---- row selection and count ----
    bool _selected_only_mode() const;
    void _on_selected_only_toggled(bool checked);
    bool _is_row_checked(int row) const;
    void _on_cell_clicked(int row, int col);
    void _select_all();
    void _select_none();
    void _select_invert();
    void _select_changed_only();
    void _update_count_label();
    QStringList _checked_files() const;

    // ---- folder and preview ----
    void _browse_folder();
    // The trimmed folder field when it names an existing folder, else none.
    std::optional<QString> _get_folder() const;
    void _on_folder_changed();
    void _set_status(const QString& text, bool warn = false);

    QWidget* _build_title_bar();
    QWidget* _build_sidebar();
    QWidget* _build_content();
    QWidget* _build_footer();

    QWidget* _panel_prefix();
    QWidget* _panel_suffix();
    QWidget* _panel_remove();
    QWidget* _panel_replace();
    QWidget* _panel_extension();
    QWidget* _panel_case();
    QWidget* _panel_trim();
    QWidget* _panel_number();
    QWidget* _panel_sanitize();
    QWidget* _panel_rename_number();

    // The eighteen operation inputs, in wiring order.
    QList<QWidget*> _input_widgets() const;
    // Brings the row's (or, for -1, every row's) check cell and colours in
    // line with its tick.
    void _show_tick(int row);
    // Runs `body`; anything it throws is logged and shown in a message box.
    void _guard(const std::function<void()>& body);

    // Hidden parent of the inputs while their entry is not in the bar.
    QWidget* _input_holder = nullptr;
    // Runs a refresh's collision check beside the row update.
    jobs::Pool _check_pool{QStringLiteral("rename collision check"), 1};

    QStringList _loaded_files;
    adv_rename::OpList* _op_list = nullptr;
    QWidget* _params_bar = nullptr;  // "paramsBar"
    QHBoxLayout* _params_bar_layout = nullptr;
    QLabel* _preview_count_lbl = nullptr;  // "previewCount"
    QWidget* _sel_banner = nullptr;        // "selectionBanner"
    QWidget* _sel_controls = nullptr;      // "selectionControls"

    // The rows and their ticks (the table only shows them), and the listing
    // reused between keystrokes.
    rename_preview::PreviewModel _preview;
    rename_preview::ListingCache _listing;
    // Names of the folder that are not valid UTF-8, and what they were read for.
    QStringList _undecodable;
    QString _undecodable_key;
};
