// The Directory Printer's frame and controls: constants, the title bar and
// the three panels. The handlers live in dialog_dir_printer_ops.cpp.
#include "app/launcher/dialog_dir_printer.h"

#include "app/ui/last_column_fit.h"
#include "app/ui/modals.h"
#include "app/ui/startup.h"
#include "app/ui/styles/file_styles.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "app/core/version.h"
#include "tools/dir_printer/exporters.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace dir_printer;
using namespace dir_printer_dialog;

namespace dir_printer_dialog {

// Builds the dialog's whole widget tree once, in the constructor, and connects its controls to
// their handlers. The sidebar comes first, then the results area, then the column panel; each
// builder returns a widget without a parent, which a layout then adopts. Controls with a starting
// state get it before their signals are connected, since a handler run halfway through would meet
// members that are still null, such as the table. DEFAULT_COLUMNS feeds both the table headers and
// the ticked column boxes, so the two agree before a handler has run. The lookup tables come
// first; the image extensions are lower case and carry no dot.
const QSet<QString> IMAGES_EXTS = {
    QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
    QStringLiteral("bmp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
};

// A list of pairs and not a hash, because the order counts. The first of each pair is the key the
// code works with, the second is only for display, so a label can be reworded without touching the
// keys.
const QList<std::pair<QString, QString>> COL_LABELS = {
    {QStringLiteral("type"), QStringLiteral("Type")},
    {QStringLiteral("name"), QStringLiteral("File Name")},
    {QStringLiteral("rel_path"), QStringLiteral("Relative Path")},
    {QStringLiteral("extension"), QStringLiteral("Extension")},
    {QStringLiteral("size_bytes"), QStringLiteral("Size (bytes)")},
    {QStringLiteral("created"), QStringLiteral("Date Created")},
    {QStringLiteral("modified"), QStringLiteral("Date Modified")},
    {QStringLiteral("full_path"), QStringLiteral("Full Path")},
};

// A linear search with an exact, case-sensitive comparison, which is enough for so short a list.
// "size_bytes" gives "Size (bytes)", while "Size_Bytes" matches nothing and comes back unchanged.
// The table headers and the column check boxes both take their text from here, so they read the
// same.
QString col_label(const QString& key) {
    for (const auto& [k, label] : COL_LABELS)
        if (k == key) return label;
    return key;
}

// A drop-down in the dialog's light look. Its list is styled too: without
// that the highlighted entry comes out white on white.
QString combo_style(const QString& box) {
    // `box` lands inside the braces of the QComboBox rule, so it must be bare declarations such as
    // "border-radius: 4px;", each closed by a semicolon and without a selector or brace. The
    // closing brace and the rule for the list follow it.
    return QStringLiteral("QComboBox { border: 1px solid #ccc; background: #fff; color: #222; "
                          "selection-background-color: #00838f; selection-color: #fff; ") +
           box +
           QStringLiteral(
               " }\nQComboBox QAbstractItemView { background: #fff; color: #222; border: 1px solid #ccc; "
               "selection-background-color: #00838f; selection-color: #fff; outline: 0; }");
}

// The text itself is upper-cased, since Qt style sheets do not offer CSS's text-transform: "Target
// Folder" becomes "TARGET FOLDER". The label has no parent yet; the caller must put it in a
// layout, which hands it to an owner.
QLabel* _section_label(const QString& text) {
    auto* label = new QLabel(text.toUpper());
    label->setStyleSheet(
        QStringLiteral("color: #888; font-size: 10px; font-weight: 700;letter-spacing: 1px; padding: 8px 0 4px 0;"));
    return label;
}

QFrame* _vline() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #ddd;"));
    return line;
}

// Each side is capped on its own. An available area of 1920 x 1040 gives 1280 x 720, the full
// default; one of 1366 x 728 gives 1266 x 628, as both sides then fall under their caps.
QSize dialog_size_for(const QRect& available) {
    // 1280 wide shows every default column of a shoot's listing (names like
    // IMG_0001.jpg, both dates whole) beside the two side panels, also on a
    // 1366 x 768 screen, where it leaves 100 pixels free.
    return {std::min(kDefaultWidth, available.width() - 100), std::min(720, available.height() - 100)};
}

}  // namespace dir_printer_dialog

namespace {

// For the radio buttons and check boxes, whose style sheets set a colour but no font. The size is
// 9 points, unlike the pixel sizes in the sheets, and Qt substitutes another family where this one
// is not installed.
QFont control_font() {
    return QFont(QStringLiteral("Segoe UI"), 9);
}

QString tooltip(QStringView key) {
    return tooltips::TOOLTIPS.at(key);
}

}  // namespace

// The system reader is held by reference and does not belong to the dialog, so its shared pointer
// gets a deleter that does nothing; the usual one would delete an object the dialog does not own.
// Sharing the pointer type lets set_dir_reader put an owning reader in its place.
DirectoryPrinterDialog::DirectoryPrinterDialog(QWidget* parent, const QString& job_root)
    : QDialog(parent), _job_root(job_root), _reader(std::shared_ptr<const platform::DirReader>(
                                                 &platform::system_dir_reader(), [](const platform::DirReader*) {})) {
    // From the program's folder, so the icon does not depend on the working folder.
    setWindowIcon(startup::app_icon());
    setWindowTitle(QStringLiteral("Directory Printer"));
    // The available geometry leaves out task bars and docks. Without a screen the resize is
    // skipped and Qt picks the size from the layouts.
    if (QScreen* s = screen()) resize(dialog_size_for(s->availableGeometry()));

    // Passing `this` installs the layout on the dialog, and every widget added below becomes its
    // child or grandchild. That is why nothing created with a plain new is deleted by hand here.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_build_title_bar(), 0);

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The order of these calls is also the order in which the panels are created, left to right.
    // Only the middle one has a stretch factor: at 1280 pixels the side panels keep their fixed
    // 220 and 190, and the results get the remaining 870 less the two separator lines.
    row->addWidget(_build_sidebar(), 0);
    row->addWidget(_vline());
    row->addWidget(_build_content(), 1);
    row->addWidget(_vline());
    row->addWidget(_build_col_panel(), 0);
    root->addWidget(body, 1);

    // Must follow the building of the panels, because the folder label is created in the sidebar.
    // A root that is missing or is a file is passed over: selected_root stays empty and the label
    // keeps "None selected", while job_root() still returns the text as given.
    if (!job_root.isEmpty()) {
        const QFileInfo info(job_root);
        if (info.isDir()) {
            // The canonical form resolves links and ".." parts, so the stored path is absolute. Qt
            // returns it with forward slashes, which are then turned into the platform's own
            // separators for display.
            selected_root = QDir::toNativeSeparators(info.canonicalFilePath());
            _set_folder_label(selected_root);
        }
    }
    // Drawn light by its own sheets: its check boxes, choices, fields and
    // alternating rows must not take a dark desktop's colours.
    file_styles::keep_light(this);
    modals::_no_enter_button(this);
}

// A strip drawn inside the dialog, separate from the window frame's caption set by setWindowTitle.
// None of its widgets is kept in a member, as their text stays fixed.
QWidget* DirectoryPrinterDialog::_build_title_bar() {
    auto* bar = new QWidget;
    bar->setFixedHeight(44);
    bar->setStyleSheet(QStringLiteral("background: #ffffff; border-bottom: 3px solid #00838f;"));
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(16, 0, 16, 0);
    auto* glyph = new QLabel(QStringLiteral("\U0001F4C1"));
    glyph->setFixedSize(26, 26);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setStyleSheet(
        QStringLiteral("background: #00838f; color: white; border-radius: 5px;font-size: 13px;"));
    auto* title = new QLabel(QStringLiteral("Directory Printer"));
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; color: #222;"));
    lay->addWidget(glyph);
    lay->addSpacing(8);
    lay->addWidget(title);
    lay->addStretch(1);
    return bar;
}

// Each section goes through the same three steps: new_section makes the box and its caption, the
// controls are added to the returned layout, and _sec styles the box and places it. The order of
// the _sec calls is the order on screen.
QWidget* DirectoryPrinterDialog::_build_sidebar() {
    auto* side = new QWidget;
    side->setFixedWidth(220);
    auto* side_lay = new QVBoxLayout(side);
    side_lay->setContentsMargins(0, 0, 0, 0);
    side_lay->setSpacing(0);

    // Returns the box together with its layout, so that the caller can go on adding controls. The
    // box has no parent until _sec puts it into the sidebar.
    const auto new_section = [](const QString& caption) {
        auto* sec = new QWidget;
        // Styled before it joins the dialog: the light palette first.
        file_styles::light_before_sheet(sec);
        auto* lay = new QVBoxLayout(sec);
        lay->setContentsMargins(14, 8, 14, 10);
        lay->setSpacing(6);
        lay->addWidget(_section_label(caption));
        return std::pair{sec, lay};
    };
    // All the boxes share the object name "sec", which serves only as a style selector. With it
    // the white background and the bottom border stay on the box itself; a rule without a selector
    // would also put them on every label and control inside.
    const auto _sec = [side_lay](QWidget* widget) {
        widget->setObjectName(QStringLiteral("sec"));
        // White sections: their check boxes and choices bring their text colour.
        widget->setStyleSheet(QStringLiteral("QWidget#sec { background: #ffffff; border-bottom: 1px solid #eee; }"
                                             "QWidget#sec QCheckBox, QWidget#sec QRadioButton { color: #222222; }"));
        side_lay->addWidget(widget);
    };

    // Target folder
    auto [target, target_lay] = new_section(QStringLiteral("Target Folder"));
    lbl_root = new QLabel(QStringLiteral("None selected"));
    // A folder name is data. Under Qt's default format detection, a name that looks like markup
    // would be rendered as rich text and not shown literally.
    lbl_root->setTextFormat(Qt::PlainText);
    lbl_root->setWordWrap(true);
    lbl_root->setStyleSheet(QStringLiteral(
        "QLabel { background: #f7f7f7; border: 1px solid #ddd; border-radius: 5px;padding: 5px 7px; "
        "font-size: 11px; color: #444; min-height: 28px; }"));
    btn_choose = new QPushButton(QStringLiteral("Choose Folder…"));
    btn_choose->setToolTip(tooltip(u"dir_choose"));
    btn_choose->setStyleSheet(QStringLiteral(
        "QPushButton { background: #00838f; color: white; border: none;border-radius: 5px; padding: 6px 0; "
        "font-size: 12px; font-weight: 600; }QPushButton:hover { background: #006b74; }"));
    connect(btn_choose, &QPushButton::clicked, this, &DirectoryPrinterDialog::choose_folder);
    target_lay->addWidget(lbl_root);
    target_lay->addWidget(btn_choose);
    _sec(target);

    // Show mode
    auto [show, show_lay] = new_section(QStringLiteral("Show"));
    // "&&" shows one ampersand; a single one would mark a shortcut key.
    rb_both = new QRadioButton(QStringLiteral("Files && Folders"));
    rb_files = new QRadioButton(QStringLiteral("Files only"));
    rb_dirs = new QRadioButton(QStringLiteral("Folders only"));
    // Ticked before the signals are connected. Otherwise this would already call
    // apply_view_filters, while the table and the labels of the results area are still null. The
    // three exclude one another because they share the section as their parent.
    rb_both->setChecked(true);
    for (QRadioButton* rb : {rb_both, rb_files, rb_dirs}) {
        file_styles::light_before_sheet(rb);
        rb->setFont(control_font());
        show_lay->addWidget(rb);
        // Moving from one choice to another emits toggled twice: going from both to files only,
        // rb_both reports false and rb_files true. Acting on true alone filters once per change.
        connect(rb, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) apply_view_filters();
        });
    }
    _sec(show);

    // Options
    auto [options, options_lay] = new_section(QStringLiteral("Options"));
    chk_sub = new QCheckBox(QStringLiteral("Search sub-folders"));
    chk_totals = new QCheckBox(QStringLiteral("Folder total footers"));
    chk_sub->setChecked(true);
    chk_totals->setChecked(true);
    for (QCheckBox* chk : {chk_sub, chk_totals}) {
        file_styles::light_before_sheet(chk);
        chk->setFont(control_font());
        options_lay->addWidget(chk);
    }
    // Only the totals box is connected: it changes the summary text, so refreshing that is enough.
    // The sub-folder box has no signal here, so ticking it does nothing by itself.
    connect(chk_totals, &QCheckBox::stateChanged, this, [this] { _update_summary(); });
    _sec(options);

    // File filter
    auto [filter, filter_lay] = new_section(QStringLiteral("File Filter"));
    cmb_filter = new QComboBox;
    file_styles::light_before_sheet(cmb_filter);
    // The wording matters to the logic: extension_filter decides by the text of the choice, by
    // "All" or "Images" at its start. Rewording or translating these entries must go together with
    // a change there.
    cmb_filter->addItems({QStringLiteral("All files (*.*)"), QStringLiteral("Images only"), QStringLiteral("Custom…")});
    cmb_filter->setStyleSheet(combo_style(QStringLiteral("border-radius: 5px;padding: 4px 6px; font-size: 12px;")));
    // This is real text and counts as the patterns until it is edited; the placeholder shows only
    // once the field is empty. It covers jpg, jpeg, png and webp, so it is narrower than "Images
    // only", which also lets through bmp, tif and tiff.
    txt_custom = new QLineEdit(QStringLiteral("*.jpg;*.jpeg;*.png;*.webp"));
    file_styles::light_before_sheet(txt_custom);
    txt_custom->setPlaceholderText(QStringLiteral("*.jpg;*.png;*.webp"));
    // Starts disabled to match the first entry, "All files"; no handler runs during building that
    // could set this.
    txt_custom->setEnabled(false);
    txt_custom->setStyleSheet(QStringLiteral(
        "border: 1px solid #ccc; border-radius: 4px;padding: 4px 7px; font-size: 11px; background: #fafafa;"));
    // Connected after the entries are added: filling an empty drop-down moves its index from -1 to
    // 0, which would emit the signal while txt_custom did not exist yet.
    connect(cmb_filter, &QComboBox::currentIndexChanged, this, [this] { _on_filter_changed(); });
    filter_lay->addWidget(cmb_filter);
    filter_lay->addWidget(txt_custom);
    _sec(filter);

    // Sort
    auto [sort, sort_lay] = new_section(QStringLiteral("Sort"));
    // Adds one line of label and drop-down to the Sort section and returns the drop-down, so that
    // the caller can keep it in a member. The fixed label width makes the two drop-downs start at
    // the same left edge.
    const auto _combo_row = [sort_lay](const QString& label_text, const QStringList& items) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(label_text);
        label->setFixedWidth(28);
        label->setStyleSheet(QStringLiteral("font-size: 11px; color: #666;"));
        auto* combo = new QComboBox;
        file_styles::light_before_sheet(combo);
        combo->addItems(items);
        combo->setStyleSheet(combo_style(QStringLiteral("border-radius: 4px;padding: 4px 6px; font-size: 11px;")));
        row->addWidget(label);
        row->addWidget(combo, 1);
        sort_lay->addLayout(row);
        return combo;
    };
    // The entries are column keys and not the labels from COL_LABELS, so the chosen text needs no
    // translation back into a key. The first one, rel_path, is the order in force at the start.
    cmb_sort = _combo_row(QStringLiteral("By"), {QStringLiteral("rel_path"), QStringLiteral("name"),
                                                 QStringLiteral("modified"), QStringLiteral("size_bytes")});
    cmb_dir = _combo_row(QStringLiteral("Dir"), {QStringLiteral("Ascending"), QStringLiteral("Descending")});
    // Both connections wait until both lists are filled. Made earlier, the index change from
    // filling a list would call _on_sort_changed before cmb_dir or the table existed.
    connect(cmb_sort, &QComboBox::currentIndexChanged, this, [this] { _on_sort_changed(); });
    connect(cmb_dir, &QComboBox::currentIndexChanged, this, [this] { _on_sort_changed(); });
    _sec(sort);

    side_lay->addStretch(1);
    return side;
}

// Stacks three parts: an action bar of 50 pixels, the results, and a status bar of 40 pixels. Only
// the results stretch, so extra height goes to the table.
QWidget* DirectoryPrinterDialog::_build_content() {
    auto* content = new QWidget;
    // Without a selector this background applies to the child widgets too. The bars and the table
    // must therefore set their own white, which wins because a sheet nearer to the widget takes
    // precedence.
    content->setStyleSheet(QStringLiteral("background: #f5f5f5;"));
    auto* lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // Action bar
    auto* bar = new QWidget;
    bar->setFixedHeight(50);
    bar->setStyleSheet(QStringLiteral("background: #ffffff; border-bottom: 1px solid #ddd;"));
    auto* bar_lay = new QHBoxLayout(bar);
    bar_lay->setContentsMargins(16, 0, 16, 0);
    bar_lay->setSpacing(8);
    btn_generate = new QPushButton(QStringLiteral("▶  Generate List"));
    btn_generate->setFixedHeight(34);
    btn_generate->setToolTip(tooltip(u"dir_generate"));
    btn_generate->setStyleSheet(QStringLiteral(
        "QPushButton { background: #00838f; color: white; border: none;border-radius: 5px; padding: 0 20px; "
        "font-size: 13px; font-weight: 700; }QPushButton:hover { background: #006b74; }QPushButton:disabled { "
        "background: #b0bec5; }"));
    connect(btn_generate, &QPushButton::clicked, this, &DirectoryPrinterDialog::generate_list);
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::VLine);
    sep->setFixedHeight(24);
    sep->setStyleSheet(QStringLiteral("color: #ddd;"));
    auto* export_label = new QLabel(QStringLiteral("Export:"));
    export_label->setStyleSheet(QStringLiteral("font-size: 11px; color: #888;"));
    // The three export buttons differ only in label and colours, which are spliced into one sheet.
    // They start disabled, as there are no rows to save yet; the disabled rule comes last, so it
    // also wins over the hover colour.
    const auto _save_btn = [](const QString& label, const QString& color, const QString& hover) {
        auto* b = new QPushButton(label);
        b->setFixedHeight(30);
        b->setEnabled(false);
        b->setStyleSheet(QStringLiteral("QPushButton { background: ") + color +
                         QStringLiteral("; color: white; border: none;border-radius: 5px; padding: 0 14px; "
                                        "font-size: 12px; font-weight: 600; }QPushButton:hover { background: ") +
                         hover +
                         QStringLiteral("; }QPushButton:disabled { background: #c8c8c8; color: #888; }"));
        return b;
    };
    btn_save_csv = _save_btn(QStringLiteral("CSV"), QStringLiteral("#1565c0"), QStringLiteral("#1e73d4"));
    btn_save_txt = _save_btn(QStringLiteral("TXT"), QStringLiteral("#455a64"), QStringLiteral("#546d78"));
    btn_save_html = _save_btn(QStringLiteral("HTML"), QStringLiteral("#6a1b9a"), QStringLiteral("#7a2ab0"));
    btn_save_csv->setToolTip(tooltip(u"dir_save_csv"));
    btn_save_txt->setToolTip(tooltip(u"dir_save_txt"));
    btn_save_html->setToolTip(tooltip(u"dir_save_html"));
    connect(btn_save_csv, &QPushButton::clicked, this, &DirectoryPrinterDialog::save_csv);
    connect(btn_save_txt, &QPushButton::clicked, this, &DirectoryPrinterDialog::save_txt);
    connect(btn_save_html, &QPushButton::clicked, this, &DirectoryPrinterDialog::save_html);
    bar_lay->addWidget(btn_generate);
    bar_lay->addWidget(sep);
    bar_lay->addWidget(export_label);
    bar_lay->addWidget(btn_save_csv);
    bar_lay->addWidget(btn_save_txt);
    bar_lay->addWidget(btn_save_html);
    bar_lay->addStretch(1);
    lay->addWidget(bar);

    // Results
    auto* results = new QWidget;
    results->setStyleSheet(QStringLiteral("background: #f5f5f5;"));
    auto* res_lay = new QVBoxLayout(results);
    res_lay->setContentsMargins(14, 10, 14, 0);
    res_lay->setSpacing(6);
    auto* header = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("RESULTS"));
    caption->setStyleSheet(QStringLiteral("color: #888; font-size: 10px; font-weight: 700; letter-spacing: 1px;"));
    // Left without text, since there is nothing to count before the first scan.
    lbl_count = new QLabel;
    lbl_count->setTextFormat(Qt::PlainText);
    lbl_count->setStyleSheet(QStringLiteral("color: #00838f; font-size: 11px; font-weight: 600;"));
    header->addWidget(caption);
    header->addStretch(1);
    header->addWidget(lbl_count);
    res_lay->addLayout(header);

    // Starts with no rows but with its columns already set, so the headers show before the first
    // scan. Labels are assigned by position, so they must be collected in the order of
    // DEFAULT_COLUMNS.
    table = new QTableWidget(0, static_cast<int>(DEFAULT_COLUMNS.size()));
    file_styles::light_before_sheet(table);
    QStringList labels;
    for (const QString& key : DEFAULT_COLUMNS) labels << col_label(key);
    table->setHorizontalHeaderLabels(labels);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAlternatingRowColors(true);
    // The cells only show what a scan found; an edit in place would change neither the row data
    // nor the file on disk.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: #f0f0f0; color: #444;font-weight: 600; font-size: 12px; padding: 6px "
        "10px;border-bottom: 1px solid #ddd; }"));
    table->setStyleSheet(QStringLiteral(
        "QTableWidget { border: 1px solid #ddd; border-radius: 6px;background: #ffffff; font-size: 12px; "
        "gridline-color: #f0f0f0; }QTableWidget::item { padding: 4px 10px; }"));
    // Fitted now as after every fill, so no header label starts out clipped;
    // the last column stretches only where that leaves every column whole.
    table->resizeColumnsToContents();
    // No column is cut: the digits that tell a shoot's files apart sit in
    // the middle of their names, so the table scrolls sideways instead.
    last_column_fit::install(table);
    res_lay->addWidget(table, 1);
    lay->addWidget(results, 1);

    // Status bar
    auto* status = new QWidget;
    status->setFixedHeight(40);
    status->setStyleSheet(QStringLiteral("background: #ffffff; border-top: 1px solid #ddd;"));
    auto* status_lay = new QHBoxLayout(status);
    status_lay->setContentsMargins(16, 0, 16, 0);
    lbl_summary = new QLabel(QStringLiteral("Ready."));
    lbl_summary->setTextFormat(Qt::PlainText);
    lbl_summary->setStyleSheet(QStringLiteral("color: #555; font-size: 11px;"));
    btn_close = new QPushButton(QStringLiteral("Close"));
    btn_close->setFixedHeight(28);
    btn_close->setToolTip(tooltip(u"dir_close"));
    btn_close->setStyleSheet(QStringLiteral(
        "QPushButton { background: #616161; color: white; border: none;border-radius: 5px; padding: 0 18px; "
        "font-size: 12px; font-weight: 600; }QPushButton:hover { background: #757575; }"));
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    // The summary takes all the spare width, which keeps the Close button at the right edge
    // however short the text is.
    status_lay->addWidget(lbl_summary, 1);
    status_lay->addWidget(btn_close);
    lay->addWidget(status);
    return content;
}

// The boxes are generated from ALL_COLUMNS, so a key added there gets its box without a change
// here. If it has no entry in COL_LABELS, the box shows the bare key.
QWidget* DirectoryPrinterDialog::_build_col_panel() {
    auto* panel = new QWidget;
    panel->setFixedWidth(190);
    file_styles::light_before_sheet(panel);
    panel->setObjectName(QStringLiteral("colpanel"));
    panel->setStyleSheet(QStringLiteral("QWidget#colpanel { background: #ffffff; }"
                                        "QWidget#colpanel QCheckBox { color: #222222; }"));
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* hdr = new QWidget;
    hdr->setObjectName(QStringLiteral("colhdr"));
    hdr->setStyleSheet(QStringLiteral("QWidget#colhdr { background: #f7f7f7; border-bottom: 1px solid #eee; }"));
    auto* hdr_lay = new QVBoxLayout(hdr);
    hdr_lay->setContentsMargins(14, 8, 14, 8);
    hdr_lay->addWidget(_section_label(QStringLiteral("Columns")));
    lay->addWidget(hdr);

    auto* scroll = new QScrollArea;
    // Lets the inner widget follow the width of the visible area. With the horizontal scroll bar
    // switched off, a part that was wider could not be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: #ffffff; }"));
    auto* inner = new QWidget;
    file_styles::light_before_sheet(inner);
    inner->setObjectName(QStringLiteral("colinner"));
    inner->setStyleSheet(QStringLiteral("QWidget#colinner { background: #ffffff; }"));
    auto* inner_lay = new QVBoxLayout(inner);
    inner_lay->setContentsMargins(12, 6, 8, 6);
    inner_lay->setSpacing(6);
    // The list holds plain pointers that own nothing, so entries from an earlier build must not
    // stay beside the new ones.
    column_checks.clear();
    for (const QString& key : ALL_COLUMNS) {
        auto* chk = new QCheckBox(col_label(key));
        file_styles::light_before_sheet(chk);
        // Set before the connection below; otherwise every default column would call apply_columns
        // while column_checks is still only partly filled.
        chk->setChecked(DEFAULT_COLUMNS.contains(key));
        chk->setFont(control_font());
        connect(chk, &QCheckBox::stateChanged, this, [this] { apply_columns(); });
        // Key and box are stored together, so the chosen columns can be read back by key, in list
        // order, without going through the displayed text.
        column_checks.append({key, chk});
        inner_lay->addWidget(chk);
    }
    inner_lay->addStretch(1);
    // The scroll area takes ownership of the inner widget. Qt requires the widget's layout to be
    // in place before this call, or its contents may not become visible.
    scroll->setWidget(inner);
    lay->addWidget(scroll, 1);
    return panel;
}
