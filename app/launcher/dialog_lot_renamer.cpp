/*
 * Shows the files of a chosen folder as table rows, lets the user mark where lots start, and
 * previews the new names. load_files() is the centre: it refills the file list, the file keys and
 * the rows together, so a row number below the file count is also an index into both lists, and
 * names that cannot be decoded follow as refused rows. Controls that affect the listing restart a
 * short timer that leads to load_files(), while those that affect only the names go straight to
 * refresh_preview(). Clicking a thumbnail decodes the picture on a worker and opens a frameless
 * preview. Thumbnail work is stopped on each way out of the dialog and before new rows are built.
 */
#include "app/launcher/dialog_lot_renamer.h"
#include "app/ui/startup.h"

#include "app/platform/file_kind.h"
#include "app/platform/path_identity.h"
#include "app/ui/modals.h"
#include "app/ui/ui_seam.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "image/thumbnail_decode.h"
#include "tools/rename_preview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using tooltips::TOOLTIPS;

namespace {

// Adds a slash only where the folder does not already end in one: "C:/job" and "C:/job/" both give
// "C:/job/input".
QString joined(const QString& folder, const QString& name) {
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + name;
    return folder + u'/' + name;
}

QPushButton* button(const QString& text, QStringView tip_key) {
    // Created without a parent; the layout it is added to hands it to the window that owns the
    // layout.
    auto* b = new QPushButton(text);
    b->setToolTip(TOOLTIPS.at(tip_key));
    return b;
}

}  // namespace

// ---------------------------------------------------------------- image preview

QSize ImagePreviewDialog::largest_size_for(const QSize& available) {
    // Leaves a border around the picture by using 85 percent of each side: a free area of 2000 by
    // 1000 gives 1700 by 850.
    return {static_cast<int>(available.width() * 0.85), static_cast<int>(available.height() * 0.85)};
}

namespace {

QSize largest_on(const QScreen* s) {
    // Without a screen a fixed size is used, so callers always get a usable one.
    return s ? ImagePreviewDialog::largest_size_for(s->availableGeometry().size()) : QSize(800, 600);
}

QSize in_device_pixels(QSize size, double dpr) {
    // Rounds up so the picture is not a pixel short of its box: a width of 801 at a ratio of 1.5
    // is 1201.5 and becomes 1202. Ratios of one or less leave the size unchanged.
    return dpr > 1.0 ? QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))) : size;
}

}  // namespace

platform::Result<QImage> ImagePreviewDialog::decode(const QString& path, QSize largest) {
    // Decoded small, as the rows' thumbnails are, at the size it is shown.
    return thumbnail_decode::row(path, std::max({1, largest.width(), largest.height()}));
}

ImagePreviewDialog::ImagePreviewDialog(const QString& path, const QImage& image, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QFileInfo(path).fileName());
    _show(image);
}

// Sets up the window and, if there is a picture, its content. The picture is fitted to the screen
// the dialog is on, and _has_image records whether there is anything to show.
void ImagePreviewDialog::_show(const QImage& image) {
    setWindowIcon(startup::app_icon());
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // A null image leaves the dialog without a label and has_image() false, which the caller tests
    // before opening it.
    if (image.isNull()) return;
    const double dpr = devicePixelRatioF();
    const QSize largest = largest_on(screen());
    // Scales in device pixels to keep the picture sharp on dense screens. A box of 1700 by 850 at
    // a ratio of 2 is 3400 by 1700, so a square picture becomes 1700 pixels on each side.
    QPixmap pix = QPixmap::fromImage(image).scaled(in_device_pixels(largest, dpr), Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation);
    // Tells Qt how dense the pixmap is. The 1700 pixels above then take up 850 units on screen;
    // without this they would be drawn at twice the intended size.
    pix.setDevicePixelRatio(dpr);

    auto* label = new QLabel;
    label->setPixmap(pix);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: #111; border-radius: 6px;"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(label);
    // The window is sized in logical units, so the pixel size of the pixmap would be too large
    // here when the ratio is above one.
    resize(pix.deviceIndependentSize().toSize());
    _has_image = true;
}

void ImagePreviewDialog::mousePressEvent(QMouseEvent*) {
    // The window has no frame and so no close button; a click anywhere in it closes it.
    close();
}

void ImagePreviewDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Space) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- construction

QSize LotRenamerDialog::minimum_size_for(const QSize& available) {
    // Keeps the dialog within small screens by leaving 100 units free on each axis. With 1366 by
    // 728 available, the width stays at 1100 but the height drops from 650 to 628.
    return {std::min(1100, available.width() - 100), std::min(650, available.height() - 100)};
}

// Creates the controls with their start values, connects them, and then loads the first listing.
// Setting values before the connections exist keeps the set-up itself from starting listings or
// previews.
LotRenamerDialog::LotRenamerDialog(QWidget* parent, const QString& job_root_text) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Lot Renamer"));
    if (QScreen* s = screen()) setMinimumSize(minimum_size_for(s->availableGeometry().size()));
    // An empty text leaves job_root unset, and later code falls back to the listed folder or to an
    // empty path.
    if (!job_root_text.isEmpty()) job_root = job_root_text;

    auto* root = new QVBoxLayout(this);

    // Target Folder
    auto* folder_box = new QGroupBox(QStringLiteral("Target Folder"));
    auto* folder_row = new QHBoxLayout(folder_box);
    folder_row->addWidget(new QLabel(QStringLiteral("Folder:")));
    folder_edit = new QLineEdit;
    folder_edit->setPlaceholderText(QStringLiteral("Select a folder (e.g., job folder input/)"));
    // Only a proposal: the folder may not exist, in which case the first load shows the hint to
    // choose one.
    if (job_root) folder_edit->setText(QDir::toNativeSeparators(joined(*job_root, QStringLiteral("input"))));
    folder_row->addWidget(folder_edit, 1);
    auto* browse = button(QStringLiteral("Browse…"), u"lot_browse");
    folder_row->addWidget(browse);
    root->addWidget(folder_box);

    // Settings
    auto* settings_box = new QGroupBox(QStringLiteral("Settings"));
    auto* settings_row = new QHBoxLayout;
    settings_row->addWidget(new QLabel(QStringLiteral("Sort:")));
    sort_combo = new QComboBox;
    sort_combo->addItems({QStringLiteral("Filename order"), QStringLiteral("Modified-time order")});
    settings_row->addWidget(sort_combo);
    settings_row->addSpacing(8);
    settings_row->addWidget(new QLabel(QStringLiteral("Pattern:")));
    pattern_combo = new QComboBox;
    pattern_combo->setEditable(true);
    pattern_combo->addItems({QStringLiteral("*"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                             QStringLiteral("*.png"), QStringLiteral("*.webp")});
    pattern_combo->setCurrentIndex(0);
    settings_row->addWidget(pattern_combo, 1);
    images_only_chk = new QCheckBox(QStringLiteral("Images only"));
    images_only_chk->setChecked(true);
    settings_row->addWidget(images_only_chk);
    settings_row->addSpacing(12);
    settings_row->addWidget(new QLabel(QStringLiteral("Digits:")));
    digits_spin = new QSpinBox;
    digits_spin->setRange(1, 6);
    digits_spin->setValue(2);
    settings_row->addWidget(digits_spin);
    settings_row->addSpacing(8);
    settings_row->addWidget(new QLabel(QStringLiteral("Sep:")));
    sep_edit = new QLineEdit(QStringLiteral("_"));
    sep_edit->setMaximumWidth(60);
    settings_row->addWidget(sep_edit);
    settings_row->addSpacing(12);
    settings_row->addWidget(new QLabel(QStringLiteral("Thumb:")));
    thumb_spin = new QSpinBox;
    thumb_spin->setRange(32, 200);
    thumb_spin->setSingleStep(16);
    thumb_spin->setValue(thumb_size);
    thumb_spin->setToolTip(QStringLiteral("Thumbnail size (controls row height + thumb column width)"));
    settings_row->addWidget(thumb_spin);
    // The two long check boxes get a row of their own, so that every label
    // shows whole down to the dialog's minimum width.
    auto* options_row = new QHBoxLayout;
    normalize_ext_chk = new QCheckBox(QStringLiteral("Normalize extension (.jpeg→.jpg, lowercase)"));
    normalize_ext_chk->setChecked(true);
    options_row->addWidget(normalize_ext_chk);
    options_row->addSpacing(12);
    move_cards_chk = new QCheckBox(QStringLiteral("Move lot-card images to /lot_cards"));
    move_cards_chk->setChecked(true);
    options_row->addWidget(move_cards_chk);
    options_row->addStretch(1);
    auto* settings_rows = new QVBoxLayout(settings_box);
    settings_rows->addLayout(settings_row);
    settings_rows->addLayout(options_row);
    root->addWidget(settings_box);

    // Mark Lot Starts
    auto* mark_box = new QGroupBox(QStringLiteral("Mark Lot Starts"));
    auto* mark_row = new QHBoxLayout(mark_box);
    mark_row->addWidget(new QLabel(QStringLiteral("Lot #:")));
    lot_input = new QLineEdit;
    lot_input->setPlaceholderText(QStringLiteral("Enter lot number (example: 123)"));
    mark_row->addWidget(lot_input, 1);
    btn_mark = button(QStringLiteral("Mark selected row as Lot Start"), u"lot_mark");
    btn_unmark = button(QStringLiteral("Remove Lot Start mark"), u"lot_unmark");
    btn_load = button(QStringLiteral("Load / Refresh"), u"lot_load");
    btn_preview = button(QStringLiteral("Preview"), u"lot_preview");
    mark_row->addWidget(btn_mark);
    mark_row->addWidget(btn_unmark);
    mark_row->addStretch(1);
    mark_row->addWidget(btn_load);
    mark_row->addWidget(btn_preview);
    root->addWidget(mark_box);

    // Table
    table = new QTableWidget(0, 8);
    // Other methods address these columns by number: 0 is the check box, 2 the thumbnail, 3 the
    // name, 6 the new name or the reason for a refusal, and 7 the delete button. Moving a column
    // means changing those numbers too.
    table->setHorizontalHeaderLabels({QStringLiteral("✓"), QStringLiteral("Row"), QStringLiteral("Thumb"),
                                      QStringLiteral("Filename"), QStringLiteral("Lot Start?"),
                                      QStringLiteral("Assigned Lot"), QStringLiteral("Preview New Name"),
                                      QString()});
    table->setColumnWidth(0, 36);
    table->setColumnWidth(1, 56);
    table->setColumnWidth(3, 260);
    table->setColumnWidth(7, 40);
    // The new names take the room left; no header text is ever cut.
    QHeaderView* header = table->horizontalHeader();
    // Takes the larger of the current width and the width the header asks for, so a wider font
    // cannot clip these two headings.
    for (int c : {4, 5}) table->setColumnWidth(c, std::max(table->columnWidth(c), header->sectionSizeHint(c)));
    header->setSectionResizeMode(6, QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));
    root->addWidget(table, 1);

    // Bottom row
    auto* bottom = new QHBoxLayout;
    status = new QLabel;
    status->setWordWrap(true);
    // Plain text keeps Qt from reading markup into a message that happens to contain angle
    // brackets.
    status->setTextFormat(Qt::PlainText);
    bottom->addWidget(status, 1);
    btn_select_all = button(QStringLiteral("Select all"), u"lot_select_all");
    btn_select_none = button(QStringLiteral("Select none"), u"lot_select_none");
    btn_apply = button(QStringLiteral("Apply Rename (selected only)"), u"lot_apply");
    btn_undo = button(QStringLiteral("Undo Last"), u"lot_undo");
    btn_close = button(QStringLiteral("Close"), u"lot_close");
    for (QPushButton* b : {btn_select_all, btn_select_none, btn_apply, btn_undo, btn_close}) bottom->addWidget(b);
    root->addLayout(bottom);

    _load_timer = new QTimer(this);
    _load_timer->setObjectName(QStringLiteral("listingTimer"));
    // Each change restarts the countdown, so typing a path leads to one listing 350 ms after the
    // last key rather than one per letter.
    _load_timer->setSingleShot(true);
    _load_timer->setInterval(350);

    // Wiring, after every control has its start value.
    connect(browse, &QPushButton::clicked, this, [this] { _guarded(QStringLiteral("Choose Folder"), [this] { _browse_folder(); }); });
    connect(btn_mark, &QPushButton::clicked, this, [this] { _guarded(QStringLiteral("Mark Lot Start"), [this] { mark_selected_row(); }); });
    connect(btn_unmark, &QPushButton::clicked, this, [this] { _guarded(QStringLiteral("Remove Mark"), [this] { unmark_selected_row(); }); });
    // False marks a load the user asked for, which turns a missing folder into a warning; loads by
    // the timer or at start-up pass true and stay quiet.
    connect(btn_load, &QPushButton::clicked, this, [this] { _guarded(QStringLiteral("Load"), [this] { load_files(false); }); });
    connect(btn_preview, &QPushButton::clicked, this, [this] { _guarded(QStringLiteral("Preview"), [this] { refresh_preview(false); }); });
    connect(btn_select_all, &QPushButton::clicked, this, [this] { _select_all_rows(); });
    connect(btn_select_none, &QPushButton::clicked, this, [this] { _select_none_rows(); });
    connect(btn_apply, &QPushButton::clicked, this, [this] { _guarded(QStringLiteral("Apply"), [this] { apply_selected(); }); });
    connect(btn_undo, &QPushButton::clicked, this, [this] { _guarded(QStringLiteral("Undo"), [this] { undo_last(); }); });
    connect(btn_close, &QPushButton::clicked, this, &QWidget::close);

    connect(table, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem* item) { _guarded(QStringLiteral("Open Image"), [this, item] { _open_row_image(item); }); });
    connect(table, &QTableWidget::cellClicked, this,
            [this](int r, int c) { _guarded(QStringLiteral("Preview Image"), [this, r, c] { _on_cell_clicked(r, c); }); });
    connect(_load_timer, &QTimer::timeout, this, [this] { _guarded(QStringLiteral("Load"), [this] { load_files(true); }); });
    // Shared by the controls that decide which files are listed and in what order. The listing
    // itself runs when the timer fires.
    auto restart = [this] { _load_timer->start(); };
    connect(folder_edit, &QLineEdit::textChanged, this, restart);
    connect(sort_combo, &QComboBox::currentIndexChanged, this, restart);
    connect(pattern_combo, &QComboBox::currentTextChanged, this, restart);
    connect(images_only_chk, &QCheckBox::stateChanged, this, restart);
    // Digits, separator, extension and lot-card choices change only the planned names, so the plan
    // is redone at once and the rows stay.
    auto replan = [this] { _guarded(QStringLiteral("Preview"), [this] { refresh_preview(true); }); };
    connect(digits_spin, &QSpinBox::valueChanged, this, replan);
    connect(sep_edit, &QLineEdit::textChanged, this, replan);
    connect(normalize_ext_chk, &QCheckBox::stateChanged, this, replan);
    connect(move_cards_chk, &QCheckBox::stateChanged, this, replan);
    connect(thumb_spin, &QSpinBox::valueChanged, this,
            [this](int v) { _guarded(QStringLiteral("Thumbnails"), [this, v] { _on_thumb_size_changed(v); }); });

    // The thumbnail layout is applied before the first listing; load_files() applies it again each
    // time it builds rows.
    _apply_thumb_layout();
    _guarded(QStringLiteral("Load"), [this] { load_files(true); });
    modals::_no_enter_button(this);
}

LotRenamerDialog::~LotRenamerDialog() {
    // Covers a dialog destroyed without having been closed. After a normal close the stop has
    // already been called, so _stop_thumb_thread() has to accept repeated calls.
    _stop_thumb_thread();
}

// Runs a handler and shows a std::exception as an error box under the given title. Qt does not
// support exceptions passing through its event loop, so handlers that can throw are wrapped in
// this when they are connected.
template <typename F>
void LotRenamerDialog::_guarded(const QString& title, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        ui_seam::ui().critical(this, title, QString::fromUtf8(e.what()));
    }
}

void LotRenamerDialog::done(int result) {
    // Accepting or rejecting the dialog comes through here, even when no close event is sent.
    _stop_thumb_thread();
    QDialog::done(result);
}

void LotRenamerDialog::closeEvent(QCloseEvent* event) {
    // Stops the thumbnails before the base class handles the close, which for a visible dialog
    // goes on to reject() and so to done().
    _stop_thumb_thread();
    QDialog::closeEvent(event);
}

// Marks a row as one that will not be renamed and gives the reason in the new-name column. A row
// that lacks one of these items is tolerated.
void LotRenamerDialog::_show_refused(int row, const QString& reason) {
    if (QTableWidgetItem* check = table->item(row, 0)) {
        check->setCheckState(Qt::Unchecked);
        // Leaving out the user-checkable flag stops the user from ticking the row, and
        // _select_all_rows() tests the same flag to pass over it.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    if (QTableWidgetItem* name = table->item(row, 6)) {
        name->setText(QStringLiteral("(left as it is: ") + reason + u')');
        name->setToolTip(name->text());
    }
}

QString LotRenamerDialog::_refused_note(int refused) const {
    // With nothing refused the note is empty. Otherwise it starts with a space, so it can be added
    // straight onto another status text.
    if (refused == 0) return QString();
    return QStringLiteral(" Refused: %1 (left as they are; see Preview New Name).").arg(refused);
}

void LotRenamerDialog::_set_status(const QString& text, bool warn) {
    status->setText(text);
    // A warning brings its own light background; the plain line follows the palette.
    status->setStyleSheet(warn ? QStringLiteral("color:#b00020; background:#fdecea;")
                               : QStringLiteral("color: palette(window-text);"));
}

// ---------------------------------------------------------------- image preview handlers

void LotRenamerDialog::_on_cell_clicked(int row, int col) {
    // Reacts to the thumbnail column alone. Rows at or beyond the file count are the undecodable
    // names, which have no path to open.
    if (col != 2 || row < 0 || row >= files.size()) return;
    // Decoded on a worker, so a camera-sized picture never holds the window;
    // the preview opens when it is ready, unless another click came since.
    const QString path = files.at(row);
    // Worked out here, on the GUI thread, and copied into the job along with the path, so the
    // worker does not touch the dialog or its screen.
    const QSize largest = in_device_pixels(largest_on(screen()), devicePixelRatioF());
    // Advancing the generation makes an earlier decode that is still pending out of date, so a
    // slow first picture cannot open over a later choice.
    _preview_generation.advance();
    jobs::run(
        _preview_decoder, this, _preview_generation,
        [path, largest](const jobs::Control&) { return ImagePreviewDialog::decode(path, largest); },
        [this, path](const platform::Result<QImage>& decoded) {
            // A file that cannot be read as an image opens nothing.
            if (!decoded) return;
            ImagePreviewDialog preview(path, decoded.value(), this);
            // exec() blocks in its own event loop until the preview closes, so the preview can
            // live on the stack.
            if (preview.has_image()) preview.exec();
        });
}

void LotRenamerDialog::_open_row_image(QTableWidgetItem* item) {
    if (!item) return;
    const int row = item->row();
    // The undecodable rows lie past the end of the file list, so a double click on one does
    // nothing.
    if (row < 0 || row >= files.size()) return;
    // Only images go to the desktop's default program, never anything runnable.
    if (!lot_renamer::is_image(files.at(row))) return;
    ui_seam::ui().open_url(QUrl::fromLocalFile(files.at(row)));
}

// ---------------------------------------------------------------- folder and rows

void LotRenamerDialog::_browse_folder() {
    const QString chosen =
        ui_seam::ui().existing_directory(this, QStringLiteral("Choose Folder"), job_root.value_or(QString()));
    // Writing the path into the edit is enough: a changed text restarts the timer, which then
    // loads the folder. Cancelling gives an empty path and leaves the edit alone.
    if (!chosen.isEmpty()) folder_edit->setText(chosen);
}

// Gives no value for blank text and for a path that is not an existing folder, so callers need a
// single test for both.
std::optional<QString> LotRenamerDialog::_get_folder() const {
    const QString text = folder_edit->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (!QFileInfo(text).isDir()) return std::nullopt;
    return text;
}

QString LotRenamerDialog::_sort_mode() const {
    return sort_combo->currentIndex() == 1 ? QStringLiteral("mtime") : QStringLiteral("name");
}

QString LotRenamerDialog::_lot_cards_folder(const QString& folder) const {
    // The folder sits under the job root when there is one, and otherwise inside the folder being
    // listed.
    return joined(job_root.value_or(folder), lot_renamer::LOT_CARDS_FOLDER_NAME);
}

QString LotRenamerDialog::_key_of_row(int row) const {
    // An empty key means the row has no file behind it, as with the undecodable names at the end
    // of the table.
    return row >= 0 && row < _file_keys.size() ? _file_keys.at(row) : QString();
}

// Rebuilds the listing from disk: clear, list, drop dead marks, fill the rows, then plan names and
// start thumbnails. The automatic flag only decides whether a missing folder is shown as a
// warning.
void LotRenamerDialog::load_files(bool automatic) {
    const std::optional<QString> folder = _get_folder();
    // The rows are rebuilt out of sight: each delete button placed on a shown
    // table walks all its siblings, so a folder of thousands froze the dialog
    // for seconds.
    table->viewport()->hide();
    // The guard shows the table again on each way out, including the early return for a missing
    // folder and an exception from the listing.
    const auto reshow = qScopeGuard([this] { table->viewport()->show(); });
    // Everything is emptied before the folder is checked, so an invalid folder leaves no rows or
    // paths of the previous one behind.
    table->setRowCount(0);
    files.clear();
    undecodable.clear();
    _file_keys.clear();
    if (!folder) {
        _set_status(QStringLiteral("Choose a valid folder to preview."), !automatic);
        return;
    }
    QString pattern = pattern_combo->currentText().trimmed();
    // A blank pattern would otherwise match by its own rules; here it means all files.
    if (pattern.isEmpty()) pattern = QStringLiteral("*");
    files = lot_renamer::list_files(*folder, pattern, images_only_chk->isChecked(), _sort_mode());
    undecodable = lot_renamer::list_undecodable(*folder, pattern, images_only_chk->isChecked());
    // The earlier thumbnail run has to end before new rows take over its row numbers. A fresh run
    // starts at the end of this method.
    _stop_thumb_thread();

    // One key per file, in the same order, so _key_of_row() can use the row number directly.
    for (const QString& p : std::as_const(files)) _file_keys << platform::path_key(lot_renamer::resolved(p));
    // A mark whose file is gone from disk goes with it; the others stay on
    // their files wherever those are listed now.
    _marks.erase(std::remove_if(_marks.begin(), _marks.end(),
                                [](const auto& m) { return !platform::exists_or_link(m.first); }),
                 _marks.end());

    _apply_thumb_layout();
    // Sized for the readable files first; the rows for the undecodable names are added once these
    // are filled.
    table->setRowCount(int(files.size()));
    for (int r = 0; r < files.size(); ++r) {
        const QString& p = files.at(r);
        // Eight units more than the thumbnail leave it some space above and below.
        table->setRowHeight(r, thumb_size + 8);
        auto* check = new QTableWidgetItem(QString());
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Checked);
        table->setItem(r, 0, check);
        table->setItem(r, 1, new QTableWidgetItem(QString::number(r + 1)));
        auto* thumb = new QTableWidgetItem(QString());
        thumb->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        thumb->setIcon(_thumb_icon_for(p));
        table->setItem(r, 2, thumb);
        // A name holding a line break or another control character is shown escaped.
        table->setItem(r, 3, new QTableWidgetItem(rename_preview::shown_name(QFileInfo(p).fileName())));
        // Empty items are put in place now, so later steps can find an item in these cells and set
        // its text.
        for (int c = 4; c <= 6; ++c) table->setItem(r, c, new QTableWidgetItem(QString()));
        // The button remembers its row number. That holds because each listing makes new buttons
        // along with the new file list.
        table->setCellWidget(r, 7, _make_delete_button(r));
    }
    // Names that cannot be opened as text are shown, never silently left out.
    table->setRowCount(int(files.size() + undecodable.size()));
    for (int i = 0; i < undecodable.size(); ++i) {
        // These rows continue after the files: with 10 files and 2 such names they are rows 10 and
        // 11, shown as 11 and 12. They get no delete button, as there is no path to act on.
        const int r = int(files.size()) + i;
        table->setRowHeight(r, thumb_size + 8);
        table->setItem(r, 0, new QTableWidgetItem(QString()));
        table->setItem(r, 1, new QTableWidgetItem(QString::number(r + 1)));
        table->setItem(r, 2, new QTableWidgetItem(QString()));
        table->setItem(r, 3, new QTableWidgetItem(undecodable.at(i)));
        for (int c = 4; c <= 6; ++c) table->setItem(r, c, new QTableWidgetItem(QString()));
        // Comes after the items are set, because it changes the items in columns 0 and 6 and skips
        // any that are absent.
        _show_refused(r, lot_renamer::UNDECODABLE_REASON);
    }
    // The names are planned once all rows exist. Thumbnails start last, so the table is already
    // complete when they begin.
    refresh_preview(true);
    if (table->rowCount() > 0) table->selectRow(0);
    _start_thumb_thread();
}

QToolButton* LotRenamerDialog::_make_delete_button(int row) {
    auto* b = new QToolButton;
    b->setToolTip(QStringLiteral("Delete image"));
    b->setAutoRaise(true);
    // The icon is fetched from the style on first use and then shared by all the buttons.
    if (_trash_icon.isNull()) _trash_icon = style()->standardIcon(QStyle::SP_TrashIcon);
    b->setIcon(_trash_icon);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(28, 28);
    // The buttons' style sheet is set once on the table: a sheet per button
    // makes a listing of hundreds of rows slow.
    connect(b, &QToolButton::clicked, this,
            [this, row] { _guarded(QStringLiteral("Delete Failed"), [this, row] { _delete_row(row); }); });
    return b;
}

// Asks, deletes the file from disk and lists the folder again. A failure is reported and leaves
// the table as it was.
void LotRenamerDialog::_delete_row(int row) {
    if (row < 0 || row >= files.size()) return;
    // The path is copied before the question opens. The question runs its own event loop, in which
    // the load timer may fire and replace the file list, so the row number could then stand for
    // another file.
    const QString path = files.at(row);
    const QString name = QFileInfo(path).fileName();
    if (ui_seam::ui().question(this, QStringLiteral("Delete Image"),
                                QStringLiteral("Delete this file?\n\n") + name) != QMessageBox::Yes)
        return;
    // Only a file (or a link) is ever removed, never a folder.
    const QFileInfo fi(path);
    QString error;
    // isDir() follows links, so a link to a folder counts as a folder; the second test lets it
    // through, since removing it takes away the link and not the folder's content.
    if (fi.isDir() && !fi.isSymLink()) {
        error = QStringLiteral("Cannot delete '%1': it is a folder, not a file.").arg(name);
    } else {
        QFile file(path);
        // This deletes the file outright rather than moving it to the trash. The error text is
        // read from the same object that failed.
        if (!file.remove()) error = QStringLiteral("Cannot delete '%1': %2").arg(name, file.errorString());
    }
    if (!error.isEmpty()) {
        ui_seam::ui().critical(this, QStringLiteral("Delete Failed"), error);
        return;
    }
    // A full reload renumbers the rows and gives the buttons their new row numbers. It also drops
    // the mark of the deleted file, as that path no longer exists.
    load_files(false);
}

std::optional<int> LotRenamerDialog::_selected_row() const {
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    // No value when nothing is selected. With several rows selected, the first entry of the
    // selection model's list is used, which need not be the topmost row.
    if (rows.isEmpty()) return std::nullopt;
    return rows.first().row();
}

void LotRenamerDialog::_select_all_rows() {
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem* it = table->item(r, 0);
        // Refused rows lack the user-checkable flag, so Select all leaves them unticked.
        if (it && (it->flags() & Qt::ItemIsUserCheckable)) it->setCheckState(Qt::Checked);
    }
}

void LotRenamerDialog::_select_none_rows() {
    // No test of the flag is needed here: unticking a refused row changes nothing, as it is
    // already unticked.
    for (int r = 0; r < table->rowCount(); ++r)
        if (QTableWidgetItem* it = table->item(r, 0)) it->setCheckState(Qt::Unchecked);
}
