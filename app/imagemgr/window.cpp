/*
 * Builds the image manager's main window and routes signals between its parts. The central stack
 * holds two pages: the library page, with the folder tree beside either a welcome page or the
 * right panel, and the photo viewer. The constructor loads the saved state first, because the
 * widgets made after it read from it, then connects the panels mostly to slots of this window
 * rather than to each other. The remaining methods pass status texts, path changes, cache clearing
 * and the thumbnail size on to the panels. imagemgr::main shows the window and runs the event
 * loop.
 */
#include "app/imagemgr/window.h"
#include "app/ui/startup.h"

#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/library/os_open.h"
#include "app/imagemgr/library/search/controller.h"
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/ui/elided_label.h"
#include "app/ui/styles/file_styles.h"
#include "app/ui/ui_seam.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "app/core/version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

using tooltips::TOOLTIPS;

ImageManagerWindow::ImageManagerWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowIcon(startup::app_icon());
    setWindowTitle(QString::fromUtf8(version::APP_NAME) + QStringLiteral(" — Image Manager"));
    // Falls back from the window's own screen to the primary one, and without either to a 1300 x
    // 900 area, for which initial_size gives 1200 x 800.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1300, 900);
    resize(initial_size(available));

    // Owned through its Qt parent, while menus below is owned by a unique_ptr.
    _help = new HelpCommands(this);
    menus = std::make_unique<ImageManagerMenus>(this, _menu_handlers());
    menus->build();

    // Must come before the root field and the tree panel are made: they take library_root and
    // noscan from here.
    state = imagemgr::ImageManagerState::load();
    _save_state();
    noscan = state.noscan_set();
    // The same paths as in noscan, but in the form _norm_path gives them. The two have to be
    // changed together, or lookups in one will disagree with the other.
    for (const QString& p : noscan) noscan_norm.insert(imagemgr::_norm_path(p));

    _main_toolbar = new QToolBar(QStringLiteral("Image Manager"), this);
    _main_toolbar->setIconSize(QSize(18, 18));
    addToolBar(_main_toolbar);
    // Makes one toolbar button: the key picks its tooltip, and the slot must be a member without
    // arguments, so the checked flag that triggered carries is dropped.
    auto add_action = [this](const QString& text, const char16_t* key, void (ImageManagerWindow::*slot)()) {
        auto* action = new QAction(text, this);
        action->setToolTip(TOOLTIPS.at(key));
        connect(action, &QAction::triggered, this, slot);
        _main_toolbar->addAction(action);
        return action;
    };
    add_action(QStringLiteral("Set Library Root…"), u"im_set_library_root", &ImageManagerWindow::pick_library_root);
    _main_toolbar->addSeparator();
    add_action(QStringLiteral("Refresh Folders"), u"im_refresh_folders", &ImageManagerWindow::refresh_left_tree_only);
    add_action(QStringLiteral("Reset No-Scan"), u"im_reset_noscan", &ImageManagerWindow::reset_noscan);
    add_action(QStringLiteral("Back to Feed"), u"im_back_to_feed", &ImageManagerWindow::show_feed);
    _main_toolbar->addSeparator();

    search_ctl = std::make_unique<SearchController>();
    _search_scope = QStringLiteral("library");
    cmb_search_scope = new QComboBox(this);
    cmb_search_scope->addItem(QStringLiteral("This Folder"), QStringLiteral("folder"));
    cmb_search_scope->addItem(QStringLiteral("Entire Library"), QStringLiteral("library"));
    {
        // The first addItem has already made index 0 current. Index 1, the entire library, is
        // chosen here with signals blocked and before the connection below, so setting the default
        // does not run the scope handler.
        const QSignalBlocker block(cmb_search_scope);
        cmb_search_scope->setCurrentIndex(1);
    }
    // The scope is the item's data ("folder" or "library"), not its label, so labels can be
    // reworded freely. An empty value counts as "library".
    const QString scope = cmb_search_scope->currentData().toString();
    _search_scope = scope.isEmpty() ? QStringLiteral("library") : scope;
    connect(cmb_search_scope, &QComboBox::currentIndexChanged, this, [this] { _on_search_scope_changed(); });
    _main_toolbar->addWidget(cmb_search_scope);

    txt_search = new QLineEdit(this);
    txt_search->setPlaceholderText(QStringLiteral("Search… (beginning of words)"));
    txt_search->setFixedWidth(260);
    _main_toolbar->addWidget(txt_search);
    _search_timer = new QTimer(this);
    // One start gives at most one timeout, hence one search. The timer, the Return key and the
    // Search button all end in _run_search_now.
    _search_timer->setSingleShot(true);
    connect(_search_timer, &QTimer::timeout, this, &ImageManagerWindow::_run_search_now);
    connect(txt_search, &QLineEdit::textChanged, this, &ImageManagerWindow::_on_search_text_changed);
    connect(txt_search, &QLineEdit::returnPressed, this, &ImageManagerWindow::_run_search_now);

    btn_search = new QPushButton(QStringLiteral("Search"), this);
    btn_search->setFixedWidth(70);
    connect(btn_search, &QPushButton::clicked, this, &ImageManagerWindow::_run_search_now);
    btn_search->setToolTip(TOOLTIPS.at(u"im_search"));
    _main_toolbar->addWidget(btn_search);
    btn_search_clear = new QPushButton(QStringLiteral("✕"), this);
    btn_search_clear->setFixedWidth(28);
    connect(btn_search_clear, &QPushButton::clicked, this, &ImageManagerWindow::_on_search_clear_clicked);
    btn_search_clear->setToolTip(TOOLTIPS.at(u"im_search_clear"));
    _main_toolbar->addWidget(btn_search_clear);

    // Has no parent yet; stack->addWidget(root) further down takes ownership, and with it that of
    // everything in its layouts.
    auto* root = new QWidget;
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);
    auto* top_row = new QHBoxLayout;
    outer->addLayout(top_row);
    lbl_root = new QLabel(QStringLiteral("Library root:"));
    txt_root = new QLineEdit(state.library_root);
    txt_root->setReadOnly(true);
    auto* btn_change = new QPushButton(QStringLiteral("Change…"));
    btn_change->setToolTip(TOOLTIPS.at(u"im_change_root"));
    connect(btn_change, &QPushButton::clicked, this, &ImageManagerWindow::pick_library_root);
    chk_include_subfolders = new QCheckBox(QStringLiteral("Include subfolders"));
    // Ticked and disabled, so it shows a fixed setting that the user can't change.
    chk_include_subfolders->setChecked(true);
    chk_include_subfolders->setEnabled(false);
    auto* lbl_thumb = new QLabel(QStringLiteral("Thumbs:"));
    lbl_thumb->setStyleSheet(QStringLiteral("color: %1;").arg(file_styles::muted_window_text(0.4).name()));
    sld_thumb = new QSlider(Qt::Horizontal);
    sld_thumb->setMinimum(90);
    sld_thumb->setMaximum(260);
    // Range and value are set before valueChanged is connected. on_thumb_size_changed uses
    // right_panel, which does not exist yet, so an earlier connection would call it too soon.
    sld_thumb->setValue(160);
    sld_thumb->setFixedWidth(180);
    connect(sld_thumb, &QSlider::valueChanged, this, &ImageManagerWindow::on_thumb_size_changed);
    lbl_status = new ElidedLabel(QStringLiteral("Tip: Click “Load Folders” (right side) when you’re ready."));
    lbl_status->setStyleSheet(QStringLiteral("color:%1;").arg(file_styles::muted_window_text(0.25).name()));
    // A status leads with what happened (a command's counts), details and
    // paths trail: the tail gives way, the whole text is in the tooltip.
    lbl_status->set_elide_mode(Qt::ElideRight);
    top_row->addWidget(lbl_root);
    top_row->addWidget(txt_root, 1);
    top_row->addWidget(btn_change);
    top_row->addSpacing(12);
    top_row->addWidget(chk_include_subfolders);
    top_row->addSpacing(12);
    top_row->addWidget(lbl_thumb);
    top_row->addWidget(sld_thumb);
    top_row->addSpacing(12);
    // Stretch 2 against 1 for the root field: of the spare width the status gets about two thirds.
    top_row->addWidget(lbl_status, 2);

    auto* splitter = new QSplitter(Qt::Horizontal);
    outer->addWidget(splitter, 1);

    left_panel = new LeftTreePanel;
    left_panel->set_noscan_paths(noscan);
    // Runs from the event loop, after the constructor has returned, so the slot finds the panels,
    // the viewer and the stack in place.
    QTimer::singleShot(0, this, &ImageManagerWindow::_seed_default_noscan_once);

    // The panel gets a function rather than a finished picture, so a placeholder can be drawn for
    // whatever size is asked for.
    right_panel = new RightStackPanel([](int size) { return imagemgr::detail::make_placeholder(size); });
    // The slider's starting value was set before its signal was connected, so it has to be handed
    // over by hand.
    right_panel->set_thumb_size(sld_thumb->value());
    _welcome_widget = _build_welcome_widget();
    _right_stack = new QStackedWidget;
    _right_stack->addWidget(right_panel);
    _right_stack->addWidget(_welcome_widget);
    // Page 1 is the welcome page, by the order of the two addWidget calls above. The panel's
    // feed_loaded signal is connected to _dismiss_welcome below.
    _right_stack->setCurrentIndex(1);
    splitter->addWidget(left_panel);
    splitter->addWidget(_right_stack);
    // These act as proportions, not fixed widths: a splitter 800 pixels wide gives the tree about
    // 213 and the right side about 587, as far as minimum sizes allow.
    splitter->setSizes({320, 880});

    connect(left_panel, &LeftTreePanel::open_in_ui, this, &ImageManagerWindow::open_folder_in_ui);
    connect(left_panel, &LeftTreePanel::open_in_explorer, this, &ImageManagerWindow::open_folder_in_explorer);
    connect(left_panel, &LeftTreePanel::request_back_to_feed, this, &ImageManagerWindow::show_feed);
    connect(left_panel, &LeftTreePanel::noscan_changed, this, &ImageManagerWindow::on_noscan_changed);
    connect(left_panel, &LeftTreePanel::status_message, this, &ImageManagerWindow::_set_status_text);
    connect(right_panel, &RightStackPanel::open_in_explorer, this, &ImageManagerWindow::open_folder_in_explorer);
    connect(right_panel, &RightStackPanel::open_viewer, this, &ImageManagerWindow::open_viewer);
    connect(right_panel, &RightStackPanel::open_folder_from_search, this,
            &ImageManagerWindow::open_folder_from_search);
    connect(right_panel, &RightStackPanel::folder_back_requested, this,
            &ImageManagerWindow::_back_to_search_or_default);
    connect(right_panel, &RightStackPanel::selectionChanged, this, &ImageManagerWindow::_update_selection_menus);
    connect(right_panel, &RightStackPanel::feed_loaded, this, &ImageManagerWindow::_dismiss_welcome);
    // Copying a path and showing properties need nothing from the window's state, so small lambdas
    // do them instead of slots.
    connect(right_panel->search_results, &SearchResultsPanel::copy_path, this,
            [](const QString& path) { QGuiApplication::clipboard()->setText(path); });
    connect(right_panel->search_results, &SearchResultsPanel::show_properties, this,
            [](const QString& path) { imagemgr::open_properties(path); });

    viewer = new PhotoViewer(this);
    connect(viewer, &PhotoViewer::backRequested, this, &ImageManagerWindow::_on_viewer_back_requested);
    // After each whole picture the Edit menu follows, once the show is done.
    connect(
        viewer, &PhotoViewer::pictureShown, this,
        [this](bool whole) {
            if (whole) _update_selection_menus();
        },
        Qt::QueuedConnection);
    // Saves of a large picture finish on the viewer's worker: its tile follows then.
    connect(viewer, &PhotoViewer::fileSaved, right_panel,
            [reload = static_cast<imagemgr::ThumbnailReload*>(right_panel)](const QString& path) {
                reload->_refresh_thumbnail_for_path(path);
            });

    stack = new QStackedWidget(this);
    stack->addWidget(root);
    stack->addWidget(viewer);
    setCentralWidget(stack);
    // These indices must match the order of the addWidget calls above: root first, viewer second.
    _library_index = 0;
    _viewer_index = 1;
    // Connected only after the pages are in: adding the first page moves the current index from -1
    // to 0 and emits currentChanged, which would call the slot during construction.
    connect(stack, &QStackedWidget::currentChanged, this, &ImageManagerWindow::_on_stack_changed);
    // Deferred like the seeding above, so the first refresh meets a fully built window.
    QTimer::singleShot(0, this, &ImageManagerWindow::refresh_all_staged_only);
}

// Defined here and not in the header because deleting what the unique_ptr members hold needs the
// complete types, which this file includes.
ImageManagerWindow::~ImageManagerWindow() = default;

// Aims for 1200 x 800 but leaves 100 pixels free each way on smaller screens: 1920 x 1040 gives
// 1200 x 800, 1280 x 720 gives 1180 x 620.
QSize ImageManagerWindow::initial_size(const QRect& available) {
    return QSize(std::min(1200, available.width() - 100), std::min(800, available.height() - 100));
}

QPixmap imagemgr::detail::make_placeholder(int size) {
    // Drawn in device pixels, as the thumbnails that replace it.
    thumbs::init();
    const double dpr = thumbs::device_pixel_ratio();
    // Rounded up so that the pixmap covers the full logical size: 90 at a ratio of 1.25 is 112.5,
    // so 113 device pixels.
    QPixmap pix(int(std::ceil(size * dpr)), int(std::ceil(size * dpr)));
    // From here on the painter works in logical units, which is why the drawing below uses size
    // and not the device width.
    pix.setDevicePixelRatio(dpr);
    pix.fill(QColor(QStringLiteral("#f2f2f2")));
    QPainter painter(&pix);
    painter.setPen(QPen(QColor(QStringLiteral("#c8c8c8")), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one past the given width, so size - 1 keeps the right and bottom
    // edges inside: for size 160 they fall on 159.
    painter.drawRect(0, 0, size - 1, size - 1);
    painter.drawLine(0, 0, size - 1, size - 1);
    painter.drawLine(size - 1, 0, 0, size - 1);
    // The painter must let go of the pixmap before it is returned.
    painter.end();
    return pix;
}

// The page is returned without a parent; the caller's QStackedWidget takes it over. Its button
// starts action_view_library, the way from here into the library.
QWidget* ImageManagerWindow::_build_welcome_widget() {
    auto* page = new QWidget;
    // The palette's field colour: white on a light desktop, dark on a dark one.
    page->setObjectName(QStringLiteral("welcomePage"));
    // The object name in the selector limits the background to the page itself; a bare rule would
    // also reach the labels and the button inside it.
    page->setStyleSheet(QStringLiteral("QWidget#welcomePage { background: palette(base); }"));
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(10);

    // A label without text serves as a coloured bar; its fixed size is what makes it visible. The
    // divider below works the same way.
    auto* accent = new QLabel;
    accent->setStyleSheet(QStringLiteral("background: #00838f; border-radius: 2px;"));
    accent->setFixedSize(80, 5);
    auto* title = new QLabel(QStringLiteral("Morel Image Tool"));
    QFont title_font(QStringLiteral("Segoe UI"), 28);
    title_font.setBold(true);
    title->setFont(title_font);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #00838f; letter-spacing: 1px;"));
    auto* subtitle = new QLabel(QStringLiteral("Image Manager"));
    subtitle->setFont(QFont(QStringLiteral("Segoe UI"), 16));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("color: %1; font-weight: 400; letter-spacing: 2px;")
                                .arg(file_styles::muted_base_text(0.3).name()));
    auto* divider = new QLabel;
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(file_styles::muted_base_text(0.85).name()));
    divider->setFixedSize(200, 1);
    auto* hint = new QLabel(QStringLiteral("Select a folder in the tree, then click  Load Folders  to begin."));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    // A wrapped label centred in a box layout gets no height for its second
    // line; wide enough, it needs none.
    hint->setMinimumWidth(440);
    hint->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(file_styles::muted_base_text(0.45).name()));
    auto* button = new QPushButton(QStringLiteral("  Load Folders"));
    button->setFixedSize(160, 36);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #00838f; color: white; border: none; border-radius: 6px;"
        " font-size: 13px; font-weight: 600; padding: 0 16px; }"
        "QPushButton:hover { background: #006b74; }"
        "QPushButton:pressed { background: #005860; }"));
    connect(button, &QPushButton::clicked, this, &ImageManagerWindow::action_view_library);

    // Spare height is split 2 to 3 with the stretch at the end, so the block sits a little above
    // the middle: 500 spare pixels give 200 above and 300 below.
    layout->addStretch(2);
    layout->addWidget(accent, 0, Qt::AlignCenter);
    layout->addSpacing(16);
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addWidget(subtitle, 0, Qt::AlignCenter);
    layout->addSpacing(16);
    layout->addWidget(divider, 0, Qt::AlignCenter);
    layout->addSpacing(16);
    layout->addWidget(hint, 0, Qt::AlignCenter);
    layout->addSpacing(12);
    layout->addWidget(button, 0, Qt::AlignCenter);
    layout->addStretch(3);
    return page;
}

// ---- status, refresh, cache, slider, closing ----------------------------------

void ImageManagerWindow::_set_status_text(const QString& text) {
    // The text goes to one place only: the label if there is one, otherwise standard output,
    // flushed so that it appears at once.
    if (lbl_status) {
        lbl_status->setText(text);
        return;
    }
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Keeps the feed, the search results and the remembered search in line with files that were
// removed or renamed, by editing their entries instead of scanning again. Each rename pair is old
// path, then new path.
void ImageManagerWindow::_paths_changed(const QStringList& removed,
                                        const QList<std::pair<QString, QString>>& renamed) {
    if (!right_panel) return;
    if (right_panel->feed) {
        // Removals go before renames. If a.jpg was removed and b.jpg then renamed to a.jpg, the
        // reverse order would forget the renamed file as well.
        right_panel->feed->forget_paths(removed);
        for (const auto& [from, to] : renamed) right_panel->feed->rename_path(from, to);
    }
    if (right_panel->search_results) {
        right_panel->search_results->forget_paths(removed);
        for (const auto& [from, to] : renamed) right_panel->search_results->rename_path(from, to);
    }
    // The last search is updated apart from the results page, so it follows even when that page
    // does not exist.
    right_panel->follow_paths_in_last_search(removed, renamed);
}

// Reopens the current folder. If none is set, or it is empty, the folder of the first selected
// image is used and remembered as current: with C:/pics/a.jpg selected that is C:/pics. Without a
// selection nothing happens.
void ImageManagerWindow::refresh_current_folder_view() {
    QString folder = current_folder.value_or(QString());
    if (folder.isEmpty()) {
        const QStringList selected = get_selected_image_paths();
        if (!selected.isEmpty()) {
            folder = QFileInfo(selected.first()).path();
            current_folder = folder;
        }
    }
    if (folder.isEmpty()) return;
    if (right_panel && right_panel->folder_view) {
        // Listed directly in the existing folder view; open_folder_in_ui is the way when there is
        // no such view.
        right_panel->folder_view->open_folder(folder);
        return;
    }
    open_folder_in_ui(folder);
}

void ImageManagerWindow::action_clear_thumbnail_cache() {
    if (!right_panel) return;
    // A folder view behind another page is listed anew before it shows again:
    // reloading it there would only take the pool from the page on screen.
    if (FolderViewPanel* fv = right_panel->folder_view) {
        // This is the stack inside right_panel. It is separate from _right_stack, which switches
        // between the panel and the welcome page, and from stack, which switches between library
        // and viewer.
        if (right_panel->stack->currentIndex() == RightStackPanel::VIEW_FOLDER) {
            fv->clear_thumbnail_cache();
        } else {
            // Requests still waiting are dropped before the cache is forgotten; neither call asks
            // for a reload here.
            fv->drop_pending_thumbnails();
            fv->forget_thumbnail_cache();
        }
    }
    if (right_panel->feed) right_panel->feed->clear_thumbnail_cache();
    lbl_status->setText(QStringLiteral("Thumbnail cache cleared."));
}

// Called for each value the slider reports, also while it is being dragged, with val in 90..260.
// The panel gets the new size before the feed rebuild is staged.
void ImageManagerWindow::on_thumb_size_changed(int val) {
    right_panel->set_thumb_size(val);
    stage_feed_rebuild();
    _update_selection_menus();
}

// Goes through QWidget::close(), so a close event is sent just as with the title bar's button.
void ImageManagerWindow::close_image_manager() { close(); }

// Only the pointer is stored; the main window is not reparented.
void ImageManagerWindow::set_morel_main_window(QWidget* main_window) { _morel_main_window = main_window; }

// Switches to no window: it writes a line to standard output and flushes it.
void ImageManagerWindow::go_morel_main() {
    std::printf("go_morel_main: the launcher's main window is a separate process\n");
    std::fflush(stdout);
}


namespace imagemgr {

// An ordinary function in this namespace, not the program's entry point. It can be called with or
// without an existing QApplication and creates one only if needed.
void main() {
    // Declared before the window so that it is destroyed after it: widgets must be gone before
    // their QApplication.
    std::unique_ptr<QApplication> owned;
    if (!QApplication::instance()) {
        // Static because QApplication keeps references to argc and argv for as long as it lives,
        // which is beyond this block. The list ends with a null pointer, as argv does by
        // convention.
        static int argc = 1;
        static char name[] = "morelimagetool";
        static char* argv[] = {name, nullptr};
        owned = std::make_unique<QApplication>(argc, argv);
    }
    ImageManagerWindow window;
    window.show();
    // Blocks until the event loop ends; the window is destroyed on return.
    QApplication::exec();
}

}  // namespace imagemgr
