// The advanced rename dialog's window, row selection, preview and commands.
// The operation list, input panels, mapping and parameter bar are in
// dialog_bulk_rename_ops.cpp.
#include "app/ui/dialog_bulk_rename.h"
#include "app/ui/elided_label.h"
#include "app/ui/modals.h"

#include "app/core/image_exts.h"

#include "app/core/error_reporting.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"
#include "app/ui/startup.h"
#include "app/ui/styles/file_styles.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "tools/bulk_rename.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const QString TITLE = QStringLiteral("Advanced Rename");
const QString STATUS_WARN_STYLE = QStringLiteral("color: #b00020; font-size: 12px;");
const QString STATUS_NORMAL_STYLE = QStringLiteral("color: #333; font-size: 12px;");
const QColor CHECKED_BG(QStringLiteral("#e6f4f5"));
const QColor UNCHECKED_BG(QStringLiteral("#ffffff"));
const QColor DARK_TEXT(QStringLiteral("#222"));
const QColor DIM_TEXT(QStringLiteral("#aaa"));
const QColor ARROW_TEXT(QStringLiteral("#bbb"));
const QColor CHANGED_TEXT(QStringLiteral("#2e7d32"));
// Caps a single list in a message box. A report may hold several lists, such as issues and files
// left as they are, and each is capped on its own.
constexpr int MAX_LISTED_ERRORS = 25;

const QColor REFUSED_TEXT(QStringLiteral("#b00020"));
// Breaks lines longer than `width` characters so that a message box never
// cuts them off at its right edge (a 255-byte file name, say).
QString wrap_long_lines(const QString& text, int width = 100) {
    // Lengths are counted in UTF-16 units: with the default width a line of 255 gives pieces of
    // 100, 100 and 55. Where unit 100 is the first half of a surrogate pair, the piece stops at 99
    // and the pair moves whole to the next one. Lines that already fit, empty ones included, pass
    // through unchanged.
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.size() <= width) {
            out << line;
            continue;
        }
        for (qsizetype at = 0; at < line.size();) {
            qsizetype len = std::min<qsizetype>(width, line.size() - at);
            // Never between the two halves of a character outside the basic plane.
            if (at + len < line.size() && line.at(at + len - 1).isHighSurrogate()) --len;
            out << line.mid(at, len);
            at += len;
        }
    }
    return out.join(QLatin1Char('\n'));
}

QString first_lines(const QStringList& texts) {
    // mid clamps to the list's end, so a list of 25 or fewer entries comes through whole and an
    // empty one gives an empty string.
    return texts.mid(0, MAX_LISTED_ERRORS).join(QLatin1Char('\n'));
}

QString trimmed_filter(const QComboBox* combo) {
    const QString f = bulk_rename::trim_white_space(combo->currentText());
    // A blank filter means no restriction. The preview and the apply command both read the combo
    // through here, so they agree on what a blank or padded entry matches.
    return f.isEmpty() ? QStringLiteral("*") : f;
}

// Absolute, with links and relative parts resolved; empty when the file is
// gone. A file that is not a link resolves through its folder, so each
// folder is resolved once; only a link needs a resolution of its own.
class ResolvedKeys {
public:
    // Gives two spellings of one file the same key, so that paths from separate listings can be
    // compared. Callers have to test for the empty result before using it, or files that are gone
    // would all match one another.
    QString of(const QString& path) {
        const QFileInfo fi(path);
#ifndef Q_OS_WIN
        const QString name = fi.fileName();
        // The shortcut needs a path whose text ends in a real file name, because the folder is got
        // by cutting that many characters off the end. A trailing slash leaves the name empty, and
        // "." or ".." name a folder whose canonical name is something else; such paths take the
        // full resolution below.
        if (!name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && path.endsWith(name) &&
            !fi.isSymbolicLink()) {
            // The shortcut resolves just the folder, which would give a key for a missing file
            // too; this test keeps the promise that such a file has none.
            if (!fi.exists()) return QString();
            // The folder as written: a ".." in it is resolved after its links, as for the file.
            const QString folder = path.left(path.size() - name.size());
            // For "/a/b/x.png" the cache key is "/a/b/", so a thousand files in one folder cost
            // one folder resolution. A folder that fails to resolve is stored as an empty string,
            // and its files go on to the full resolution.
            auto it = _folders.constFind(folder);
            if (it == _folders.constEnd())
                it = _folders.insert(folder, QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).canonicalFilePath());
            if (!it->isEmpty()) return platform::path_key(*it + u'/' + name);
        }
#endif
        // Links arrive here so that the key is that of their target. canonicalFilePath returns an
        // empty string for a missing file or a dangling link.
        const QString canonical = fi.canonicalFilePath();
        return canonical.isEmpty() ? QString() : platform::path_key(canonical);
    }

private:
    // Entries are not refreshed, so an object of this class suits one pass over a listing:
    // apply_rename makes a new one for each run.
    QHash<QString, QString> _folders;  // folder text -> its canonical path
};

}  // namespace

// ---- preview table ----

namespace adv_rename {

PreviewTable::PreviewTable(const rename_preview::PreviewModel* rows, QObject* parent)
    : QAbstractTableModel(parent), _rows(rows) {
    // Only the weight is set: size and family come from the view.
    _bold.setBold(true);
}

int PreviewTable::rowCount(const QModelIndex& parent) const {
    // A table has no child rows: Qt asks with a valid parent when it looks for a tree below a
    // cell, and must be told 0.
    return parent.isValid() ? 0 : _rows->size();
}

int PreviewTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant PreviewTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return QStringLiteral("\u2713");
    case 1:
        return QStringLiteral("Current name");
    case 2:
        return QString();
    case 3:
        return QStringLiteral("New name (preview)");
    default:
        return {};
    }
}

Qt::ItemFlags PreviewTable::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // This test has to come before the general one for the check column. A refused row gets
    // neither the enabled nor the checkable flag there, while its other cells keep the ordinary
    // flags.
    if (index.column() == 0 && _rows->row(index.row()).refused) return Qt::ItemIsSelectable;
    // The check column is checkable only in look: a click reaches the dialog's
    // handler, never setData, so the tick flips exactly once.
    if (index.column() == 0) return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant PreviewTable::data(const QModelIndex& index, int role) const {
    const int r = index.row();
    const int c = index.column();
    // The dialog changes the rows first and calls rows_rebuilt afterwards, so the two sizes can
    // differ in between. With 5 rows and 3 looks, rows 3 and 4 give no data until the looks have
    // caught up, instead of reading past the end of the list.
    if (!index.isValid() || r >= _rows->size() || r >= _looks.size()) return {};
    const rename_preview::Row& row = _rows->row(r);
    const Look look = _looks.at(r);
    const bool ticked = row.ticked;
    switch (role) {
    case Qt::DisplayRole:
        if (c == 1) return row.old_name();
        if (c == 2) return QStringLiteral("\u2192");
        if (c == 3) return row.new_name();
        return {};
    case Qt::CheckStateRole:
        if (c == 0) return ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c == 2) return int(Qt::AlignCenter);
        return {};
    case Qt::FontRole:
        if (c == 3 && row.will_change()) return _bold;
        return {};
    case Qt::BackgroundRole:
        // A ticked row's check cell is tinted whatever the look, its other cells only once the
        // look is Mode or Tick. An unticked row turns plain white under Tick, but under Plain and
        // Mode it gets no brush here and keeps the view's alternating colours.
        if (ticked && (c == 0 || look != Look::Plain)) return QBrush(CHECKED_BG);
        if (look == Look::Tick) return QBrush(UNCHECKED_BG);
        return {};
    case Qt::ForegroundRole:
        if (c == 0) return {};
        // Outside Plain the tick alone decides the text colour, dark for rows that take part and
        // dim for the rest. Coming first, it overrides the red of refused rows and the green of
        // changed ones, which therefore show in the Plain look only.
        if (look != Look::Plain) return QBrush(ticked ? DARK_TEXT : DIM_TEXT);
        if (c == 2) return QBrush(ARROW_TEXT);
        if (c == 3 && row.refused) return QBrush(REFUSED_TEXT);
        if (c == 3 && row.will_change()) return QBrush(CHANGED_TEXT);
        return {};
    default:
        return {};
    }
}

void PreviewTable::rows_rebuilt(Look look) {
    const int n = _rows->size();
    // Call this after the row source has changed. With the same number of rows, the usual case
    // while a prefix is being typed, the cells are merely announced as changed, since a model
    // reset would drop the view's selection and current cell. Zero rows take the reset path, as
    // there is no last row to build an index from.
    if (n == _looks.size() && n > 0) {
        _looks.fill(look);
        Q_EMIT dataChanged(index(0, 0), index(n - 1, 3));
        return;
    }
    beginResetModel();
    _looks = QList<Look>(n, look);
    endResetModel();
}

void PreviewTable::show_tick(int row) {
    // Repaints after a tick has changed in the row source; the tick itself is not stored here. A
    // negative row stands for the whole table, a row past the end is ignored, and an empty table
    // returns first because the range below needs a last row.
    if (_looks.isEmpty()) return;
    if (row < 0) {
        _looks.fill(Look::Tick);
        Q_EMIT dataChanged(index(0, 0), index(int(_looks.size()) - 1, 3));
    } else if (row < _looks.size()) {
        _looks[row] = Look::Tick;
        Q_EMIT dataChanged(index(row, 0), index(row, 3));
    }
}

}  // namespace adv_rename

// ---- construction ----

QSize AdvancedRenameDialog::minimum_size_for(const QSize& available) {
    // Leaves 100 pixels free on a small screen: 1366 x 768 gives the full 960 x 640, while 1024 x
    // 600 gives 924 x 500.
    return {std::min(960, available.width() - 100), std::min(640, available.height() - 100)};
}

AdvancedRenameDialog::AdvancedRenameDialog(QWidget* parent, const QString& job_root_text) : QDialog(parent) {
    setWindowIcon(startup::app_icon());
    setWindowTitle(TITLE);
    if (QScreen* s = screen()) setMinimumSize(minimum_size_for(s->availableGeometry().size()));

    // Has to be set before the sidebar is built, which fills the folder field from it. An empty
    // text leaves it unset rather than empty, because the later code tells "no job" by the
    // optional having no value.
    if (!job_root_text.isEmpty()) job_root = job_root_text;

    _input_holder = new QWidget(this);
    _input_holder->hide();
    // One thread that stays between keystrokes: it wakes like the interface
    // thread instead of queueing as a new thread on a busy machine.
    _check_pool.threads()->setExpiryTimeout(-1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(_build_title_bar());

    auto* body = new QWidget;
    auto* body_lay = new QHBoxLayout(body);
    body_lay->setContentsMargins(0, 0, 0, 0);
    body_lay->setSpacing(0);
    body_lay->addWidget(_build_sidebar());
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::VLine);
    sep->setStyleSheet(QStringLiteral("color: #ddd;"));
    body_lay->addWidget(sep);
    body_lay->addWidget(_build_content(), 1);
    outer->addWidget(body, 1);
    outer->addWidget(_build_footer());
    // Drawn light by its own sheets: typed text, the filter's text and the
    // alternating rows must not take a dark desktop's white text.
    file_styles::keep_light(this);

    // These signals are connected after the builders have run. The sidebar puts text into the
    // folder field and the combo, and a refresh started from there would write to the table and
    // the status label before they exist.
    connect(folder_edit, &QLineEdit::textChanged, this, [this] { _on_folder_changed(); });
    connect(pattern_combo, &QComboBox::currentTextChanged, this, [this] { refresh_preview(true); });
    connect(images_only_chk, &QCheckBox::stateChanged, this, [this] { refresh_preview(true); });

    _wire_panel_changes();
    _on_op_changed(0);
    // Passing true keeps the opening state quiet: with no folder chosen yet, the hint appears in
    // the normal style and not as a warning.
    refresh_preview(true);
    modals::_no_enter_button(this);
}

AdvancedRenameDialog::~AdvancedRenameDialog() = default;

QWidget* AdvancedRenameDialog::_build_title_bar() {
    auto* bar = new QWidget;
    bar->setFixedHeight(44);
    bar->setStyleSheet(QStringLiteral("background: #ffffff; border-bottom: 3px solid #00838f;"));
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(16, 0, 16, 0);

    auto* badge = new QLabel(QStringLiteral("\u270F"));
    badge->setFixedSize(26, 26);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral(
        "background: #00838f; color: white; border-radius: 5px;font-size: 13px; font-weight: 700;"));
    lay->addWidget(badge);
    lay->addSpacing(8);
    auto* title = new QLabel(TITLE);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; color: #222;"));
    lay->addWidget(title);
    lay->addStretch(1);
    return bar;
}

QWidget* AdvancedRenameDialog::_build_sidebar() {
    auto* side = new QWidget;
    side->setFixedWidth(260);
    side->setStyleSheet(QStringLiteral("background: #ffffff;"));
    auto* lay = new QVBoxLayout(side);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // Returns the section's frame together with the layout inside it: the caller fills the layout
    // and then adds the frame to the sidebar, which gives it a parent.
    auto section = [](const QString& caption) {
        auto* w = new QWidget;
        w->setStyleSheet(QStringLiteral("border-bottom: 1px solid #eee;"));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(14, 8, 14, 10);
        l->setSpacing(6);
        l->addWidget(adv_rename::section_label(caption));
        return std::pair{w, l};
    };

    auto [folder_sec, folder_lay] = section(QStringLiteral("Target Folder"));
    auto* folder_row = new QHBoxLayout;
    folder_edit = new QLineEdit;
    file_styles::light_before_sheet(folder_edit);
    folder_edit->setPlaceholderText(QStringLiteral("Select a folder\u2026"));
    folder_edit->setStyleSheet(QStringLiteral(
        "border: 1px solid #ccc; border-radius: 5px;padding: 5px 8px; font-size: 12px; background: #fafafa;"));
    // A job root of "/jobs/a" proposes "/jobs/a/input". The folder need not exist: _get_folder
    // tests it on use, and the preview then just asks for a valid one.
    if (job_root)
        folder_edit->setText(QDir::toNativeSeparators(QDir(*job_root).filePath(QStringLiteral("input"))));
    folder_row->addWidget(folder_edit, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse\u2026"));
    browse->setToolTip(tooltips::TOOLTIPS.at(u"adv_rename_browse"));
    browse->setStyleSheet(QStringLiteral(
        "QPushButton { background: #00838f; color: white; border: none;border-radius: 5px; padding: 5px 10px; "
        "font-size: 12px; font-weight: 600; }QPushButton:hover { background: #006b74; }"));
    // 72 pixels, or the caption's own width where the desktop's font needs more.
    browse->ensurePolished();
    // Read after polishing, as the padding and the bold caption of the style sheet count towards
    // the hint only then. A hint of 60 gives 72 and one of 85 gives 85.
    browse->setFixedWidth(std::max(72, browse->sizeHint().width()));
    connect(browse, &QPushButton::clicked, this, [this] { _browse_folder(); });
    folder_row->addWidget(browse);
    folder_lay->addLayout(folder_row);
    lay->addWidget(folder_sec);

    auto [filter_sec, filter_lay] = section(QStringLiteral("File Filter"));
    auto* filter_row = new QHBoxLayout;
    pattern_combo = new QComboBox;
    file_styles::light_before_sheet(pattern_combo);
    pattern_combo->addItem(QStringLiteral("*"));
    for (const QString& ext : image_exts::RUN_INPUT()) pattern_combo->addItem(QLatin1Char('*') + ext);
    // The listed patterns are suggestions, and other text may be typed. Typing changes the current
    // text with each key, so half-finished patterns reach refresh_preview and have to be tolerated
    // there.
    pattern_combo->setEditable(true);
    pattern_combo->setCurrentText(QStringLiteral("*"));
    pattern_combo->setStyleSheet(QStringLiteral(
        "border: 1px solid #ccc; border-radius: 5px;padding: 4px 6px; font-size: 12px; background: #fff;"));
    filter_row->addWidget(pattern_combo, 1);
    filter_row->addSpacing(6);
    images_only_chk = new QCheckBox(QStringLiteral("Images only"));
    file_styles::light_before_sheet(images_only_chk);
    images_only_chk->setChecked(false);
    images_only_chk->setStyleSheet(QStringLiteral("font-size: 12px; color: #444;"));
    filter_row->addWidget(images_only_chk);
    filter_lay->addLayout(filter_row);
    lay->addWidget(filter_sec);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("border: none; background: #ffffff;"));
    _op_list = new adv_rename::OpList([this](int index) { _on_op_changed(index); });
    // The scroll area takes ownership of the list; _op_list is a borrowed pointer from here on and
    // must not be deleted by hand.
    scroll->setWidget(_op_list);
    lay->addWidget(scroll, 1);
    return side;
}

QWidget* AdvancedRenameDialog::_build_content() {
    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("background: #f5f5f5;"));
    auto* lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    _params_bar = new QWidget;
    _params_bar->setObjectName(QStringLiteral("paramsBar"));
    _params_bar->setFixedHeight(64);
    _params_bar->setStyleSheet(QStringLiteral("background: #ffffff; border-bottom: 1px solid #ddd;"));
    _params_bar_layout = new QHBoxLayout(_params_bar);
    // Narrow margins: at the dialog's least width (960 px) the widest entry
    // (find, replace and the five quick buttons) needs every pixel.
    _params_bar_layout->setContentsMargins(12, 0, 12, 0);
    _params_bar_layout->setSpacing(10);
    lay->addWidget(_params_bar);

    // Pages are numbered in the order they are added, from 0 for the prefix panel. The stack
    // itself starts hidden.
    stack = new QStackedWidget;
    stack->setVisible(false);
    stack->addWidget(_panel_prefix());
    stack->addWidget(_panel_suffix());
    stack->addWidget(_panel_remove());
    stack->addWidget(_panel_replace());
    // Seven blank pages hold positions 4 to 10, so that the extension panel lands on 11 and the
    // rename-and-number panel on 16. Adding or dropping a page here shifts the number of every
    // page after it.
    for (int i = 4; i <= 10; ++i) stack->addWidget(new QWidget);
    stack->addWidget(_panel_extension());
    stack->addWidget(_panel_case());
    stack->addWidget(_panel_trim());
    stack->addWidget(_panel_number());
    stack->addWidget(_panel_sanitize());
    stack->addWidget(_panel_rename_number());
    lay->addWidget(stack);

    auto* preview = new QWidget;
    preview->setStyleSheet(QStringLiteral("background: #f5f5f5;"));
    auto* pv = new QVBoxLayout(preview);
    pv->setContentsMargins(16, 10, 16, 6);
    pv->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("PREVIEW"));
    caption->setStyleSheet(QStringLiteral("color: #888; font-size: 10px; font-weight: 700; letter-spacing: 1px;"));
    header->addWidget(caption);
    header->addStretch(1);
    _preview_count_lbl = new QLabel(QString());
    _preview_count_lbl->setObjectName(QStringLiteral("previewCount"));
    _preview_count_lbl->setStyleSheet(QStringLiteral("color: #00838f; font-size: 11px; font-weight: 600;"));
    header->addWidget(_preview_count_lbl);
    pv->addLayout(header);

    chk_selected_only = new QCheckBox(QStringLiteral("Rename selected rows only"));
    file_styles::light_before_sheet(chk_selected_only);
    chk_selected_only->setStyleSheet(
        QStringLiteral("font-size: 12px; color: #00636b; font-weight: 600; padding: 2px 0;"));
    chk_selected_only->setToolTip(
        QStringLiteral("When checked: tick the rows you want \u2014 only those will be renamed.\n"
                       "When unchecked: all files matching the filter are renamed (default)."));
    connect(chk_selected_only, &QCheckBox::toggled, this, [this](bool on) { _on_selected_only_toggled(on); });
    pv->addWidget(chk_selected_only);

    _sel_banner = new QWidget;
    _sel_banner->setObjectName(QStringLiteral("selectionBanner"));
    _sel_banner->setStyleSheet(
        QStringLiteral("background: #e6f4f5; border: 1px solid #b2dfdb; border-radius: 5px;"));
    auto* banner_lay = new QHBoxLayout(_sel_banner);
    banner_lay->setContentsMargins(12, 6, 12, 6);
    auto* banner_text = new QLabel(QStringLiteral(
        "Click any row to check or uncheck it.  Only checked rows will be renamed.  Use the buttons to quickly "
        "select all, none, or only rows that will change."));
    banner_text->setWordWrap(true);
    banner_text->setStyleSheet(
        QStringLiteral("color: #00636b; font-size: 11px; background: transparent; border: none;"));
    banner_lay->addWidget(banner_text);
    _sel_banner->hide();
    pv->addWidget(_sel_banner);

    auto _teal_btn = [](const QString& label, const QString& tooltip) {
        auto* b = new QPushButton(label);
        b->setFixedHeight(26);
        b->setToolTip(tooltip);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: #00838f; color: #ffffff; border: none;border-radius: 4px; padding: 0 12px;"
            "font-size: 11px; font-weight: 600; }QPushButton:hover { background: #006b74; }QPushButton:pressed { "
            "background: #005860; }"));
        return b;
    };
    _sel_controls = new QWidget;
    _sel_controls->setObjectName(QStringLiteral("selectionControls"));
    auto* sel_lay = new QHBoxLayout(_sel_controls);
    sel_lay->setContentsMargins(0, 0, 0, 0);
    sel_lay->setSpacing(6);
    btn_select_all = _teal_btn(QStringLiteral("Select All"), QStringLiteral("Check all rows"));
    btn_select_none = _teal_btn(QStringLiteral("Select None"), QStringLiteral("Uncheck all rows"));
    btn_select_inv = _teal_btn(QStringLiteral("Invert"), QStringLiteral("Flip every checkbox"));
    btn_select_changed = _teal_btn(QStringLiteral("Select Changed"),
                                   QStringLiteral("Auto-check only rows where the filename will change"));
    connect(btn_select_all, &QPushButton::clicked, this, [this] { _select_all(); });
    connect(btn_select_none, &QPushButton::clicked, this, [this] { _select_none(); });
    connect(btn_select_inv, &QPushButton::clicked, this, [this] { _select_invert(); });
    connect(btn_select_changed, &QPushButton::clicked, this, [this] { _select_changed_only(); });
    for (QPushButton* b : {btn_select_all, btn_select_none, btn_select_inv, btn_select_changed})
        sel_lay->addWidget(b);
    sel_lay->addStretch(1);
    _sel_controls->hide();
    pv->addWidget(_sel_controls);

    table = new QTableView;
    file_styles::light_before_sheet(table);
    // The model reads _preview through a pointer and does not watch it. Code that changes _preview
    // has to tell the model itself, through rows_rebuilt for new rows or show_tick for changed
    // ticks, or the table keeps showing the old state.
    table_model = new adv_rename::PreviewTable(&_preview, table);
    table->setModel(table_model);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: #f0f0f0; color: #444;font-weight: 600; font-size: 12px; padding: 6px "
        "10px;border-bottom: 1px solid #ddd; }"));
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 310);
    table->setColumnWidth(2, 28);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral(
        "QTableView { border: 1px solid #ddd; border-radius: 6px;background: #ffffff; font-size: 12px; "
        "gridline-color: #f0f0f0; }QTableView::item { padding: 5px 10px; }"));
    table->verticalHeader()->setVisible(false);
    // A click on whichever cell of a row counts as a click on its tick, because the handler
    // ignores the column. Ticks therefore change along this path and not through an editor, which
    // the view has switched off.
    connect(table, &QTableView::clicked, this,
            [this](const QModelIndex& index) { _on_cell_clicked(index.row(), index.column()); });
    // The check column, the banner and the selection buttons start hidden to match the unchecked
    // box. _on_selected_only_toggled shows and hides the three together.
    table->setColumnHidden(0, true);
    pv->addWidget(table, 1);

    lay->addWidget(preview, 1);
    return content;
}

QWidget* AdvancedRenameDialog::_build_footer() {
    auto* footer = new QWidget;
    footer->setFixedHeight(48);
    footer->setStyleSheet(QStringLiteral("background: #ffffff; border-top: 1px solid #ddd;"));
    auto* lay = new QHBoxLayout(footer);
    lay->setContentsMargins(16, 0, 16, 0);
    lay->setSpacing(8);

    status_label = new ElidedLabel(QStringLiteral("Choose a folder to begin."));
    status_label->setTextFormat(Qt::PlainText);
    status_label->setWordWrap(false);
    // Two lines fit the footer: a status with the names left out stays readable
    // on a 1366-pixel screen.
    status_label->set_max_lines(2);
    status_label->setStyleSheet(QStringLiteral("color: #555; font-size: 12px;"));
    lay->addWidget(status_label, 1);

    auto _btn = [](const QString& label, const QString& color, const QString& hover) {
        auto* b = new QPushButton(label);
        b->setFixedHeight(32);
        b->setStyleSheet(QStringLiteral("QPushButton { background: ") + color +
                         QStringLiteral("; color: white; border: none;border-radius: 5px; padding: 0 16px;"
                                        "font-size: 12px; font-weight: 600; }QPushButton:hover { background: ") +
                         hover + QStringLiteral("; }"));
        return b;
    };
    auto* preview = _btn(QStringLiteral("Preview"), QStringLiteral("#1565c0"), QStringLiteral("#1e73d4"));
    apply_btn = _btn(QStringLiteral("Apply Rename"), QStringLiteral("#2e7d32"), QStringLiteral("#3a8a3e"));
    auto* undo = _btn(QStringLiteral("Undo Last"), QStringLiteral("#455a64"), QStringLiteral("#546d78"));
    auto* close_btn = _btn(QStringLiteral("Close"), QStringLiteral("#616161"), QStringLiteral("#757575"));

    preview->setToolTip(tooltips::TOOLTIPS.at(u"adv_rename_preview"));
    apply_btn->setToolTip(tooltips::TOOLTIPS.at(u"adv_rename_apply"));
    undo->setToolTip(tooltips::TOOLTIPS.at(u"adv_rename_undo"));
    close_btn->setToolTip(tooltips::TOOLTIPS.at(u"adv_rename_close"));

    // False marks a refresh the user asked for: a missing folder or an empty result is then shown
    // as a warning, and the search for undecodable names is run again even when the folder looks
    // unchanged.
    connect(preview, &QPushButton::clicked, this, [this] { refresh_preview(false); });
    connect(apply_btn, &QPushButton::clicked, this, [this] { apply_rename(); });
    connect(undo, &QPushButton::clicked, this, [this] { undo_last(); });
    connect(close_btn, &QPushButton::clicked, this, &QDialog::close);

    for (QPushButton* b : {preview, apply_btn, undo, close_btn}) lay->addWidget(b);
    return footer;
}

// ---- errors ----

void AdvancedRenameDialog::_guard(const std::function<void()>& body) {
    // Guarded methods call one another, as apply_rename does with refresh_preview. An exception is
    // reported by the innermost guard and goes no further, so the outer method carries on after
    // the call and must not take its return as a sign of success.
    try {
        body();
    } catch (...) {
        // A handler's body reaches the rename tools, the undo log's JSON and
        // std::bad_alloc: whatever it throws ends in a box, never closes the dialog.
        const error_reporting::ErrorInfo info = error_reporting::capture_current_exception();
        const QString text = info.message.isEmpty() ? info.type : info.message;
        // Written to the log before the box opens, as the box holds this call up until it is
        // answered.
        startup::log_record(startup::Level::Error, QStringLiteral("morel.bulk_rename"),
                            QStringLiteral("Advanced Rename: ") + text, error_reporting::format_report(info));
        ui_seam::ui().critical(this, TITLE, text);
    }
}

// ---- row selection and count ----

bool AdvancedRenameDialog::_selected_only_mode() const {
    // The checkbox is the sole record of the mode. Code that needs one steady answer over a longer
    // run, such as apply_rename, reads it once into a local.
    return chk_selected_only->isChecked();
}

void AdvancedRenameDialog::_on_selected_only_toggled(bool checked) {
    _guard([&] {
        _sel_banner->setVisible(checked);
        _sel_controls->setVisible(checked);
        table->setColumnHidden(0, !checked);
        if (checked) {
            apply_btn->setText(QStringLiteral("Apply to Selected"));
            // The mode starts with the rows ticked, so switching it on does not by itself empty
            // the set to be renamed; the user takes rows out from there. Switching it off leaves
            // the ticks alone, since apply_rename does not consult them then.
            _select_all();
        } else {
            apply_btn->setText(QStringLiteral("Apply Rename"));
        }
        _update_count_label();
    });
}

bool AdvancedRenameDialog::_is_row_checked(int row) const {
    return _preview.is_ticked(row);
}

void AdvancedRenameDialog::_show_tick(int row) {
    table_model->show_tick(row);
}

void AdvancedRenameDialog::_on_cell_clicked(int row, int /*col*/) {
    _guard([&] {
        // Outside the mode the check column is hidden, and a click must not change a tick the user
        // cannot see.
        if (!_selected_only_mode()) return;
        // The order is the same in the handlers below: change _preview, have the table repaint,
        // then recount. The model and the label both read _preview, so doing either first would
        // show the old ticks.
        _preview.toggle(row);
        _show_tick(row);
        _update_count_label();
    });
}

void AdvancedRenameDialog::_select_all() {
    _guard([&] {
        _preview.tick_all();
        // Minus one asks for a repaint of the whole table, as a bulk command may have touched
        // every row.
        _show_tick(-1);
        _update_count_label();
    });
}

void AdvancedRenameDialog::_select_none() {
    _guard([&] {
        _preview.tick_none();
        _show_tick(-1);
        _update_count_label();
    });
}

void AdvancedRenameDialog::_select_invert() {
    _guard([&] {
        _preview.invert();
        _show_tick(-1);
        _update_count_label();
    });
}

void AdvancedRenameDialog::_select_changed_only() {
    _guard([&] {
        _preview.tick_changed_only();
        _show_tick(-1);
        _update_count_label();
    });
}

void AdvancedRenameDialog::_update_count_label() {
    _preview_count_lbl->setText(_preview.count_text(_selected_only_mode()));
}

QStringList AdvancedRenameDialog::_checked_files() const {
    return _preview.ticked_files();
}

// ---- folder and preview ----

void AdvancedRenameDialog::_browse_folder() {
    _guard([&] {
        const QString chosen = ui_seam::ui().existing_directory(this, QStringLiteral("Choose Folder"),
                                                                 job_root.value_or(QString()));
        // An empty answer means the dialog was cancelled and leaves the field as it is. A new text
        // sets off _on_folder_changed through the field's signal, so no refresh is called here.
        if (!chosen.isEmpty()) folder_edit->setText(chosen);
    });
}

std::optional<QString> AdvancedRenameDialog::_get_folder() const {
    // No value stands for a blank field, a path that does not exist and a path that is not a
    // folder alike. The commands ask again each time they run, because the folder can vanish after
    // it was previewed.
    const QString text = bulk_rename::trim_white_space(folder_edit->text());
    if (text.isEmpty()) return std::nullopt;
    if (!QFileInfo(text).isDir()) return std::nullopt;
    return text;
}

void AdvancedRenameDialog::_on_folder_changed() {
    _guard([&] {
        // The old folder's rows go before the new folder is read, so they cannot be left on show
        // if reading the new one fails.
        _loaded_files.clear();
        _preview.clear();
        table_model->rows_rebuilt(adv_rename::PreviewTable::Look::Plain);
        refresh_preview(true);
    });
}

void AdvancedRenameDialog::_set_status(const QString& text, bool warn) {
    status_label->setText(text);
    status_label->setStyleSheet(warn ? STATUS_WARN_STYLE : STATUS_NORMAL_STYLE);
}

void AdvancedRenameDialog::refresh_preview(bool automatic) {
    _guard([&] {
        // The inputs are read, the files listed and the new names planned. The collision check
        // then runs on a pool thread while this one fills the table, and the status line is
        // written last from both results. With automatic set, as on a keystroke, the mere lack of
        // a folder or of files is not styled as a warning.
        const std::optional<QString> folder = _get_folder();
        const QString filter = trimmed_filter(pattern_combo);
        const bool images_only = images_only_chk->isChecked();

        const bool keep_ticks = _selected_only_mode();
        // Blanked first, so that the early returns below leave no count belonging to an earlier
        // preview.
        _preview_count_lbl->setText(QString());

        if (!folder) {
            _preview.clear();
            table_model->rows_rebuilt(adv_rename::PreviewTable::Look::Plain);
            _set_status(QStringLiteral("Choose a valid folder to preview."), !automatic);
            return;
        }

        // A filter or an input that cannot work (typed half-way, say) is said
        // in the status line, never in a box on every keystroke; the table
        // then shows nothing rather than stale rows.
        platform::Result<rename_preview::Plan> planned = platform::Error();
        platform::Result<QStringList> listed = _listing.list(*folder, filter, images_only, automatic);
        if (listed) {
            _loaded_files = std::move(listed).value();
            const auto [op, params] = _selected_op_and_params();
            planned = rename_preview::plan(_loaded_files, op, params);
        } else {
            // A listing failure is handed on as a planning failure, so one branch below clears the
            // table and shows the message for both.
            planned = listed.error();
        }
        if (!planned) {
            _preview.clear();
            table_model->rows_rebuilt(adv_rename::PreviewTable::Look::Plain);
            _set_status(planned.error().text(), true);
            return;
        }
        // Only a reference into planned, which has to stay alive and unassigned to the end of this
        // block.
        const rename_preview::Plan& plan = planned.value();
        const QList<bulk_rename::RenamePair>& pairs = plan.pairs;
        // The check against the disk reads the folder and folds every new
        // name: it runs on its own copy of the pairs while this thread updates
        // the rows, and is waited for however this block is left. While the
        // listing is reused, so are the folder's names it reads.
        // Nothing lands: this block waits for the check's value itself.
        QFuture<bulk_rename::CollisionResult> check_later;
        // Stays false when there is nothing to check. A future that was not given a job has no
        // result to wait for.
        bool checking = false;
        // Declared after the future, so it runs before the future is destroyed. It covers the
        // paths that do not reach result(), such as an exception thrown while the rows are being
        // set, so the job is not left running once this block is gone.
        const auto wait_for_check = qScopeGuard([&] {
            if (checking) check_later.waitForFinished();
        });
        if (!pairs.isEmpty()) {
            check_later = jobs::run(
                _check_pool, this,
                [copy = pairs, names = _listing.folder_names()](const jobs::Control&) {
                    return bulk_rename::detect_collisions(copy, names);
                },
                [](const bulk_rename::CollisionResult&) {});
            checking = true;
        }
        // The rows have to be in place before rows_rebuilt, which takes its count from them. In
        // the selected-only mode the user's ticks are asked to be kept, as this runs on every
        // change of an input.
        _preview.set_rows(plan, keep_ticks);

        // Replaces the looks left by earlier clicks: rows that had been marked Tick go back to
        // Mode, or to Plain outside the selected-only mode.
        table_model->rows_rebuilt(_selected_only_mode() ? adv_rename::PreviewTable::Look::Mode
                                                        : adv_rename::PreviewTable::Look::Plain);
        _update_count_label();

        // Names that are not valid UTF-8 cannot be listed at all: say so.
        // Looked for again only when the folder (or its change time) moved.
        const bool recursive =
            filter.contains(u'/') || filter.contains(u'\\') || filter.contains(QStringLiteral("**"));
        const QString scan_key = *folder + QLatin1Char('|') + QString::number(recursive) + QLatin1Char('|') +
                                 QString::number(QFileInfo(*folder).lastModified().toMSecsSinceEpoch());
        // A folder's change time moves when its own entries change, not when something deeper down
        // does. A refresh asked for by the user therefore searches again whatever the key says.
        if (!automatic || scan_key != _undecodable_key) {
            _undecodable = platform::undecodable_names(*folder, recursive);
            _undecodable_key = scan_key;
        }
        QString left_out;
        const QStringList& undecodable = _undecodable;
        if (!undecodable.isEmpty())
            left_out = QStringLiteral(" Left out (name not valid UTF-8): ") + undecodable.join(QStringLiteral(", "));
        // Both notes begin with a space, so they can be put straight after a finished sentence.
        // Two refused files would add " 2 file(s) left as they are (...)." with the plan's reason
        // in the brackets.
        if (!plan.refused.isEmpty())
            left_out += QStringLiteral(" %1 file(s) left as they are (%2).")
                            .arg(plan.refused.size())
                            .arg(plan.refusal_reason);
        // Must return before result() is called below, since no check was started for an empty
        // list. Files that were left out turn even an automatic message into a warning: they may
        // be why the list is empty.
        if (pairs.isEmpty()) {
            _set_status(QStringLiteral("No files found with current filter.") + left_out,
                        !automatic || !left_out.isEmpty());
            return;
        }
        // Blocks until the pool thread is done. The check covers every planned pair, ticked or
        // not, so a collision among unticked rows is reported here too.
        const bulk_rename::CollisionResult check = check_later.result();
        const QString lead = QStringLiteral("Previewing ") + QString::number(pairs.size()) + QStringLiteral(" file(s). ");
        // Collisions come first and hide the hint about ticking rows. In the other two cases the
        // warning colour depends solely on whether something was left out.
        if (!check.errors.isEmpty())
            _set_status(lead + QStringLiteral("COLLISIONS DETECTED \u2014 Apply will be blocked.") + left_out, true);
        else if (_selected_only_mode())
            _set_status(lead + QStringLiteral("Tick rows to include, then click Apply to Selected.") + left_out,
                        !left_out.isEmpty());
        else
            _set_status(lead + QStringLiteral("No collisions detected.") + left_out, !left_out.isEmpty());
    });
}

// ---- commands ----

void AdvancedRenameDialog::apply_rename() {
    _guard([&] {
        // Reads the controls and plans again instead of using the rows on show, so files added or
        // removed since the last preview are taken into account. What follows narrows the plan to
        // the ticked rows, asks if nothing would change, renames, and reports.
        const std::optional<QString> folder = _get_folder();
        if (!folder) {
            ui_seam::ui().warning(this, QStringLiteral("Folder"), QStringLiteral("Please choose a valid folder."));
            return;
        }
        const QString filter = trimmed_filter(pattern_combo);
        const bool images_only = images_only_chk->isChecked();
        // Calls list_files directly and not through _listing, which the preview uses and which may
        // hand back an earlier listing.
        const platform::Result<QStringList> listed = bulk_rename::list_files(*folder, filter, images_only);
        if (!listed) {
            ui_seam::ui().critical(this, TITLE, listed.error().text());
            return;
        }
        const QStringList& files = listed.value();
        if (files.isEmpty()) {
            ui_seam::ui().information(this, QStringLiteral("Nothing to do"), QStringLiteral("No matching files."));
            return;
        }
        const auto [op, params] = _selected_op_and_params();
        // The whole listing is planned so that numbering matches the preview;
        // a file whose own name cannot be handled is left as it is.
        const platform::Result<rename_preview::Plan> planned = rename_preview::plan(files, op, params);
        if (!planned) {
            ui_seam::ui().critical(this, TITLE, planned.error().text());
            return;
        }
        const rename_preview::Plan& plan = planned.value();
        const QList<bulk_rename::RenamePair>& all_pairs = plan.pairs;

        // Read once, so the choice of pairs, the log entry and the report agree on the mode.
        const bool selected_only = _selected_only_mode();
        QList<bulk_rename::RenamePair> pairs;
        if (selected_only) {
            // The ticks belong to the previewed paths and the pairs to the new listing, so the two
            // are matched by resolved key and not by text. Files that have gone since the preview
            // have an empty key and drop out on either side.
            QSet<QString> checked_set;
            // Shared by both loops, so a folder resolved for the ticked files is not resolved
            // again for the pairs.
            ResolvedKeys keys;
            for (const QString& f : _checked_files()) {
                const QString key = keys.of(f);
                if (!key.isEmpty()) checked_set.insert(key);
            }
            // Picks from the finished plan and keeps its order. If five files are numbered 1 to 5
            // and just the third is ticked, it still gets 3, as the preview showed; planning the
            // ticked files alone would give it 1.
            for (const bulk_rename::RenamePair& p : all_pairs) {
                const QString key = keys.of(p.old_path);
                if (!key.isEmpty() && checked_set.contains(key)) pairs.append(p);
            }
            // Also reached when rows are ticked but none of their files can be found any more.
            if (pairs.isEmpty()) {
                ui_seam::ui().information(
                    this, QStringLiteral("Nothing checked"),
                    QStringLiteral("No rows are checked.\n\nTick the rows you want to rename, or uncheck\n'Rename "
                                   "selected rows only' to rename all files."));
                return;
            }
        } else {
            pairs = all_pairs;
        }

        // Looks at the chosen pairs only and stops at the first name that differs. A plan that
        // changes nothing but unticked rows therefore still brings up the question.
        const bool any_change = std::any_of(pairs.cbegin(), pairs.cend(), [](const bulk_rename::RenamePair& p) {
            return bulk_rename::file_name_of(p.old_path) != bulk_rename::file_name_of(p.new_path);
        });
        if (!any_change &&
            ui_seam::ui().question(this, QStringLiteral("No changes detected"),
                                    QStringLiteral("Your settings produce no filename changes.\nContinue anyway?")) !=
                QMessageBox::Yes)
            return;

        // The undo log is filed under the job root if there is one, else under the folder.
        // undo_last picks its base by the same rule, and the two must stay in step or it would
        // look for the log in the wrong place.
        const QString base_for_log = job_root.value_or(*folder);
        // Describes the run for the undo log: the operation, its parameters and how the files were
        // picked. pair_count is the number of pairs handed over, which can exceed the number
        // renamed in the end.
        json_text::Json meta = json_text::Json::object();
        meta["operation"] = op.toStdString();
        meta["params"] = params.to_json();
        meta["folder"] = folder->toStdString();
        meta["pattern"] = filter.toStdString();
        meta["images_only"] = images_only;
        meta["selected_only"] = selected_only;
        meta["pair_count"] = pairs.size();

        const bulk_rename::ApplyResult result = bulk_rename::apply_renames(pairs, base_for_log, meta);
        // Tested before the other issues, because here the files already have their new names
        // although the undo log failed. Returning without a refresh would leave the old names in
        // the table.
        if (result.undo_log_error) {
            // The renames were made: show them before the error is reported.
            refresh_preview(false);
            const QString text = result.undo_log_error->text();
            startup::log_record(startup::Level::Error, QStringLiteral("morel.bulk_rename"),
                                QStringLiteral("Advanced Rename: ") + text);
            ui_seam::ui().critical(this, TITLE, text);
            return;
        }
        const QStringList issues = rename_undo::texts(result.errors);
        // With nothing renamed the issues are the whole story, and the preview needs no refresh.
        // If some files did get through, the same issues are added to the ordinary report further
        // down instead.
        if (!issues.isEmpty() && result.count == 0) {
            ui_seam::ui().critical(this, QStringLiteral("Rename blocked"), first_lines(issues));
            return;
        }
        // For five ticked rows of which three were renamed this reads "Renamed: 3 of 5 selected
        // file(s)"; outside the mode it stops after the 3.
        QString report = QStringLiteral("Renamed: ") + QString::number(result.count);
        if (selected_only)
            report += QStringLiteral(" of ") + QString::number(pairs.size()) + QStringLiteral(" selected file(s)");
        if (result.undo_log) report += QStringLiteral("\nUndo log: ") + QDir::toNativeSeparators(*result.undo_log);
        if (!issues.isEmpty()) report += QStringLiteral("\n\nSome issues:\n") + first_lines(issues);
        // The refused files come from the plan for the whole listing, so in the selected-only mode
        // they are named even if their rows were not ticked.
        if (!plan.refused.isEmpty()) {
            QStringList names;
            for (const QString& f : plan.refused) names << rename_preview::shown_name(bulk_rename::file_name_of(f));
            report += QStringLiteral("\n\nLeft as they are (") + plan.refusal_reason + QStringLiteral("):\n") +
                      first_lines(names);
        }
        ui_seam::ui().information(this, QStringLiteral("Done"), wrap_long_lines(report));
        // The table still lists the old paths at this point. The refresh counts as asked for by
        // the user, so it also renews the search for undecodable names.
        refresh_preview(false);
    });
}

void AdvancedRenameDialog::undo_last() {
    _guard([&] {
        const std::optional<QString> folder = _get_folder();
        // A job root wins over the folder field, so undo works with the field blank or wrong as
        // long as there is a job. The warning below needs both to be missing.
        const std::optional<QString> base = job_root ? job_root : folder;
        if (!base) {
            ui_seam::ui().warning(this, QStringLiteral("Undo"),
                                   QStringLiteral("Choose a valid folder (or set job root) first."));
            return;
        }
        // Having no log is an ordinary outcome, for instance before the first rename, and is told
        // as information and not as an error.
        const std::optional<QString> log = bulk_rename::find_latest_undo_log(*base);
        if (!log) {
            ui_seam::ui().information(this, QStringLiteral("Undo"), QStringLiteral("No undo logs found."));
            return;
        }
        // The log's path is part of the question because the newest log may come from a run on
        // another folder of the same job. An answer other than Yes leaves the files untouched.
        if (ui_seam::ui().question(this, QStringLiteral("Undo last rename"),
                                    QStringLiteral("Undo using:\n") + QDir::toNativeSeparators(*log) +
                                        QStringLiteral("\n\nProceed?")) != QMessageBox::Yes)
            return;
        // The newest log is replayed whatever the folder field shows now; the
        // engine checks each entry on its own.
        const bulk_rename::UndoResult result = bulk_rename::undo_from_log(*log);
        QString report = QStringLiteral("Undid: ") + QString::number(result.count);
        // Files back at their old names already (an undo run before, or a
        // batch cut short) are no issue: counted apart, by name.
        if (!result.already_undone.isEmpty()) {
            // Reduced to bare file names to keep the lines short; first_lines then shows at most
            // 25, while the sentence above them is given the full number.
            QStringList names;
            for (const QString& p : result.already_undone) names << bulk_rename::file_name_of(p);
            report += QStringLiteral("\n\n") + rename_undo::already_undone_line(result.already_undone.size()) +
                      QLatin1Char('\n') + first_lines(names);
        }
        // Issues do not stop the report: the count above still tells how many files were put back,
        // even when others failed.
        if (!result.errors.isEmpty())
            report += QStringLiteral("\n\nIssues:\n") + first_lines(rename_undo::texts(result.errors));
        ui_seam::ui().information(this, QStringLiteral("Undo complete"), wrap_long_lines(report));
        // Runs after the box is closed and reads the folder field again, which need not be the
        // folder whose files were just put back.
        refresh_preview(false);
    });
}
