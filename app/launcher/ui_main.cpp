/*
 * Builds the launcher's main window, sizes and places it on the screen, and winds down its
 * background work on closing. The constructor makes a scrolling page with two columns and lets one
 * builder per section append its widgets from top to bottom, keep them in members and connect them
 * to the window's slots. The start-up state and the minimum size come last, because they reach
 * into widgets that must all exist by then. Closing stores the window's placement, stops the jobs
 * and then releases the child processes, in that order.
 */
#include "app/launcher/ui_main.h"
#include "app/ui/startup.h"

#include "app/ui/modals.h"
#include "app/core/prefs.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "app/ui/ui_main_helpers/ui_main_styles.h"
#include "app/ui/ui_main_helpers/ui_main_text.h"
#include "app/launcher/ui_main_widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace ui_main_text;

namespace {

// Base button looks; ui_main_styles() follows and wins where both match alike.
const QString BASE_STYLES = QStringLiteral(
    "QPushButton { background-color: #2d89ef; color: white; border-radius: 6px; padding: 6px 12px; "
    "font-weight: 500; }\n"
    "QPushButton:hover { background-color: #1f6fd1; }\n"
    "QPushButton:pressed { background-color: #1557a6; }\n"
    "QPushButton:disabled { background-color: #9aa0a6; color: #e6e6e6; }\n"
    "QPushButton[secondary=\"true\"] { background-color: #5f6368; }\n"
    "QPushButton[secondary=\"true\"]:hover { background-color: #474b50; }\n"
    "QPushButton[secondary=\"true\"]:pressed { background-color: #33373b; }\n"
    "QPushButton[success=\"true\"] { background-color: #2e7d32; }\n"
    "QPushButton[success=\"true\"]:hover { background-color: #256628; }\n"
    "QPushButton[success=\"true\"]:pressed { background-color: #1b4f1d; }\n"
    // As specific as the role colours and after them: a disabled button of
    // either role still looks disabled.
    "QPushButton[secondary=\"true\"]:disabled, QPushButton[success=\"true\"]:disabled { background-color: #9aa0a6; "
    "color: #e6e6e6; }");

// Set on the button itself, where a widget's own style sheet wins over that of the window, so the
// blue of the base rules does not reach it.
const QString DONATE_STYLE = QStringLiteral(
    "QPushButton { background: #2563eb; color: #ffffff; border-radius: 6px; font-weight: 600; font-size: 12px; "
    "padding: 4px 8px; border: none; }QPushButton:hover { background: #1d4ed8; }QPushButton:pressed { background: "
    "#1e40af; }");

// Like the helpers after it, this returns an object without a parent. The layout it is added to
// passes it to the widget it lays out, which then owns it, so a result that is not added anywhere
// would leak. The object name is what style sheet rules select by.
QLabel* section_title(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("sectionTitle"));
    return label;
}

QFrame* card_frame() {
    auto* frame = new QFrame;
    // Several frames carry this name, which suits style rules but not findChild(), which returns a
    // single match.
    frame->setObjectName(QStringLiteral("card"));
    return frame;
}

QHBoxLayout* tight_row(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QLabel* centred_label(const QString& text, const QString& object_name) {
    auto* label = new QLabel(text);
    label->setObjectName(object_name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

MainWindow::MainWindow() : QMainWindow(nullptr) {
    setWindowIcon(startup::app_icon());
    setWindowTitle(WINDOW_TITLE);
    // Needs only the screen, not the content, so it can come first. The minimum size has to wait
    // until the page can be measured.
    _set_initial_size();

    _image_manager_proc = nullptr;
    _visual_editor_proc = nullptr;
    setStyleSheet(BASE_STYLES + QStringLiteral("\n") + ui_main_styles::ui_main_styles(palette()));

    // No project is chosen yet, in step with the root label's first text and with the buttons that
    // _apply_startup_state() disables.
    project_root.clear();
    folders.reset();

    // Page frame: a content column of at most 1400 px, centred in the window,
    // inside a scroll area: where the page cannot fit the screen (a small
    // screen with the error table open) it scrolls instead of growing the
    // window past the screen.
    auto* root = new QWidget;
    setCentralWidget(root);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page_scroll = new QScrollArea;
    page_scroll->setObjectName(QStringLiteral("pageScroll"));
    page_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the width of the view. Without it the page would keep the size of its
    // hint, and the column could not grow with the window.
    page_scroll->setWidgetResizable(true);
    layout->addWidget(page_scroll);
    auto* center_wrapper = new QWidget;
    center_wrapper->setObjectName(QStringLiteral("pageContent"));
    auto* center_layout = new QHBoxLayout(center_wrapper);
    center_layout->setContentsMargins(20, 10, 20, 10);
    auto* content_container = new QWidget;
    content_container->setObjectName(QStringLiteral("contentContainer"));
    // In a page 1600 px wide the margins leave 1560 px: the column takes 1400 and each side gets
    // 80.
    content_container->setMaximumWidth(1400);
    // The column takes the width up to its maximum; only beyond that do the
    // two side stretches share the free width, equally.
    center_layout->addStretch(0);
    center_layout->addWidget(content_container, 1);
    center_layout->addStretch(0);
    auto* content_layout = new QVBoxLayout(content_container);
    content_layout->setSpacing(12);

    auto* middle_row = new QHBoxLayout;
    middle_row->setSpacing(18);
    auto* left_col = new QVBoxLayout;
    left_col->setSpacing(6);
    auto* right_col = new QVBoxLayout;
    right_col->setContentsMargins(0, 0, 0, 0);
    right_col->setSpacing(6);
    right_col->setAlignment(Qt::AlignTop);

    // This button is not a member. The builder hands it out through the pointer so that
    // _apply_startup_state() can give it a tooltip.
    QPushButton* btn_root = nullptr;
    // The three builders for the left column append to the same layout, so the order of the calls
    // is the order on the screen.
    _build_project_setup(left_col, &btn_root);
    _build_lower_split(left_col);
    _build_run_controls(left_col);
    _build_right_column(right_col);

    // Equal stretch factors share the width evenly for as long as the minimum widths of both
    // columns allow it.
    middle_row->addLayout(left_col, 3);
    middle_row->addLayout(right_col, 3);
    content_layout->addLayout(middle_row);

    progress = new QProgressBar;
    status = new QLabel(STATUS_READY);
    status->setObjectName(QStringLiteral("statusLabel"));
    progress->setTextVisible(true);
    progress->setFormat(QStringLiteral("%p%"));
    // The ignored width policy and the zero minimum take the text's length out of the layout's
    // sums, so a long message is cut off at the edge instead of widening the window.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status->setMinimumWidth(0);
    status->setWordWrap(false);
    // Left to detect the format, the label could take a message holding a name with "<" in it for
    // rich text and show it altered.
    status->setTextFormat(Qt::PlainText);
    content_layout->addWidget(progress);
    content_layout->addWidget(status);

    // The error table: hidden until a run fails. It sits at the foot of the
    // right column, in the height the left column's
    // sections leave free there: showing or hiding it moves no control and,
    // for a run's failure, makes the page no taller, so a 1366 x 768 screen
    // shows it whole without scrolling.
    err = new QTableWidget(0, 3);
    err->setObjectName(QStringLiteral("errorTable"));
    err->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Stage"), QStringLiteral("Error")});
    err->horizontalHeader()->setStretchLastSection(true);
    err->setEditTriggers(QAbstractItemView::NoEditTriggers);
    err->verticalHeader()->hide();
    // Every cell is wrapped over as many lines as it takes (a long name
    // anywhere in it), in a column as narrow as the right one: cut short,
    // a cause could not be read.
    err->setWordWrap(true);
    err->setTextElideMode(Qt::ElideNone);
    err->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    err->verticalHeader()->setDefaultSectionSize(err->verticalHeader()->minimumSectionSize() + 8);
    // A wider or narrower table wraps its texts anew, once the header has
    // settled the error column's width (fitting sets the other two, which
    // resizes it again; the second fit changes nothing).
    connect(err->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        // With three columns this is section 2, the stretched one, which takes up any change in
        // the table's width. The other two are sized by the fit itself, so reacting to them would
        // only start it again.
        if (section == err->columnCount() - 1)
            QMetaObject::invokeMethod(this, [this] { _fit_error_table_height(); }, Qt::QueuedConnection);
    });
    _fit_error_table_height();
    err->hide();
    err->setAccessibleName(QStringLiteral("Error Queue"));
    // Goes in after the stretch that ends _build_right_column(); that stretch pushes the table
    // down to the foot of the column. Added before it, the table would sit directly under the
    // links.
    right_col->addWidget(err);
    // Takes the height left over in a tall window, so that the rows above stay together at the
    // top.
    content_layout->addStretch(1);

    // The page had no parent until here; the scroll area now owns it. page_minimum() can find it
    // by name only from this point on.
    page_scroll->setWidget(center_wrapper);
    // Comes before the measuring so that the minimum is taken from the finished page. The error
    // table is already hidden by then, and a hidden widget adds nothing to a layout's minimum.
    _apply_startup_state(btn_root);
    _apply_minimum_size();
}

MainWindow::~MainWindow() {
    // closeEvent() makes the same call, so _release_children() has to bear being called twice.
    // This one covers a window that is destroyed without having been closed.
    _release_children();
}

// ---- sections ----

void MainWindow::_build_project_setup(QVBoxLayout* left_col, QPushButton** btn_root_out) {
    left_col->addWidget(section_title(SECTION_PROJECT_SETUP));

    auto* card = card_frame();
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(18, 14, 18, 14);
    card_layout->setSpacing(12);

    auto* root_row = tight_row(12);
    // A long project path elides in the middle; it never widens the window.
    lbl_root = new ElidedLabel(LABEL_PROJECT_ROOT + QStringLiteral(" ") + TEXT_PROJECT_ROOT_NOT_SELECTED);
    auto* btn_root = new QPushButton(BTN_SELECT_ROOT_FOLDER);
    // The stretch gives the label all the spare width, while the button beside it keeps its own.
    root_row->addWidget(lbl_root, 1);
    root_row->addWidget(btn_root);
    card_layout->addLayout(root_row);

    auto* size_row = tight_row(12);
    quality = new QComboBox;
    quality->addItems({QStringLiteral("Select or Type"), QStringLiteral("1600 px (Standard Default)"),
                       QStringLiteral("2000 px (High Quality)"), QStringLiteral("1200 px (Small / Faster)")});
    // A size can be typed as well as picked. NoInsert keeps typed text from joining the list when
    // Enter is pressed.
    quality->setEditable(true);
    quality->setInsertPolicy(QComboBox::NoInsert);
    // Index 1 is the 1600 px entry; index 0 is just a prompt and names no size. Reordering the
    // entries means changing this number too.
    quality->setCurrentIndex(1);
    // Its longest entry must not set the card's width: the list pops up wider.
    quality->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width is reckoned from 12 characters, where the longest entry has 26.
    quality->setMinimumContentsLength(12);
    spin_crop_pad = new QSpinBox;
    // The range comes before the value because setValue() clamps to the range in force: a default
    // raised above 99 would be cut to Qt's own initial maximum if the lines were swapped. The step
    // of 2 applies to the arrows; odd values can still be typed.
    spin_crop_pad->setRange(0, 300);
    spin_crop_pad->setValue(24);
    spin_crop_pad->setSingleStep(2);
    size_row->addWidget(new QLabel(QStringLiteral("Long Edge Size")));
    size_row->addWidget(quality, 1);
    size_row->addWidget(new QLabel(LABEL_CROP_PAD));
    size_row->addWidget(spin_crop_pad);
    size_row->addWidget(new QLabel(QStringLiteral("px")));
    card_layout->addLayout(size_row);
    left_col->addWidget(card);

    lbl_counts = new QLabel(QStringLiteral("Input: 0 | RenamedResized: 0 | Cropped: 0 | Logs: 0"));
    lbl_counts->setObjectName(QStringLiteral("statusCounts"));
    // Large counts wrap rather than widen the column.
    lbl_counts->setWordWrap(true);
    left_col->addWidget(lbl_counts);

    left_col->addWidget(section_title(QStringLiteral("Add Images")));
    auto* drop_zone = new QFrame;
    drop_zone->setObjectName(QStringLiteral("dropZone"));
    // The height is fixed, so the zone neither grows with the window nor gives way when the
    // sections around it need room.
    drop_zone->setFixedHeight(160);
    drop_zone->setMaximumWidth(900);
    auto* drop_layout = new QVBoxLayout(drop_zone);
    drop_layout->setContentsMargins(14, 12, 14, 12);
    drop_layout->setSpacing(6);
    drop_layout->addStretch(0);
    drop_layout->addWidget(centred_label(QStringLiteral("\u2192 Drag & drop images or folders here"),
                                         QStringLiteral("dropZoneText")));
    drop_layout->addWidget(centred_label(QStringLiteral("or"), QStringLiteral("dropZoneOrText")));
    auto* button_row = tight_row(10);
    btn_add_files = new QPushButton(BTN_SELECT_FILES);
    btn_add_folder = new QPushButton(BTN_SELECT_FOLDER);
    // This stretch and its twin after the buttons share the free width equally, which centres the
    // pair.
    button_row->addStretch(1);
    button_row->addWidget(btn_add_files);
    button_row->addWidget(btn_add_folder);
    button_row->addStretch(1);
    drop_layout->addLayout(button_row);
    drop_layout->addWidget(centred_label(QStringLiteral("(All files are copied into ProjectRoot/input/)"),
                                         QStringLiteral("dropZoneNote")));
    // Serves as the handler of drops rather than as a visible list, hence the height of one pixel.
    // What is dropped comes out of its files_dropped signal and goes on to handle_drop().
    list = new DropList;
    list->setObjectName(QStringLiteral("dropZoneHitArea"));
    list->setFixedHeight(1);
    list->setContentsMargins(0, 0, 0, 0);
    drop_layout->addWidget(list);
    drop_layout->addStretch(0);
    // The whole dashed frame takes drops, by the list's rules; its labels and
    // buttons pass drags on to it.
    drop_zone->setAcceptDrops(true);
    // The filter sees the frame's events before the frame does. It depends on the frame accepting
    // drops, since Qt sends no drag events to a widget that does not.
    drop_zone->installEventFilter(list);
    left_col->addWidget(drop_zone);

    connect(btn_root, &QPushButton::clicked, this, &MainWindow::select_root);
    connect(btn_add_files, &QPushButton::clicked, this, &MainWindow::add_files_clicked);
    connect(btn_add_folder, &QPushButton::clicked, this, &MainWindow::add_folder_clicked);
    connect(list, &DropList::files_dropped, this, &MainWindow::handle_drop);
    *btn_root_out = btn_root;
}

void MainWindow::_build_lower_split(QVBoxLayout* left_col) {
    auto* split = tight_row(8);
    split->setAlignment(Qt::AlignTop);
    auto* folder_col = new QVBoxLayout;
    folder_col->setContentsMargins(0, 0, 0, 0);
    folder_col->setSpacing(2);
    folder_col->setAlignment(Qt::AlignTop);
    auto* options_col = new QVBoxLayout;
    options_col->setContentsMargins(0, 0, 0, 0);
    options_col->setSpacing(2);
    options_col->setAlignment(Qt::AlignTop);

    // Project folders card.
    auto* folders_card = card_frame();
    auto* folders_layout = new QVBoxLayout(folders_card);
    folders_layout->setContentsMargins(10, 8, 10, 8);
    folders_layout->setSpacing(6);
    folders_layout->addWidget(section_title(QStringLiteral("Project Folders")));
    // The seven buttons of this card are named again in _set_open_buttons_enabled() and in the
    // lists of _apply_startup_state(). A button added here has to join those lists as well, or it
    // misses the shared enabling, the grey look or its tooltip.
    btn_open_input = new QPushButton(BTN_OPEN_INPUT);
    btn_open_renamed_resized = new QPushButton(BTN_OPEN_RENAMED_RESIZED);
    btn_open_resized = new QPushButton(BTN_OPEN_RESIZED);
    btn_open_renamed_only = new QPushButton(BTN_OPEN_RENAMED_ONLY);
    btn_open_logs = new QPushButton(BTN_OPEN_LOGS);
    btn_view_last_log = new QPushButton(BTN_VIEW_LAST_LOG);
    btn_clear_logs = new QPushButton(BTN_CLEAR_LOGS);
    // Three short rows keep the card narrow enough for a 900 px window.
    auto* first_row = tight_row(4);
    first_row->addWidget(btn_open_input);
    first_row->addWidget(btn_open_renamed_resized);
    auto* second_row = tight_row(4);
    second_row->addWidget(btn_open_resized);
    second_row->addWidget(btn_open_renamed_only);
    auto* third_row = tight_row(4);
    third_row->addWidget(btn_open_logs);
    third_row->addWidget(btn_view_last_log);
    third_row->addWidget(btn_clear_logs);
    folders_layout->addLayout(first_row);
    folders_layout->addLayout(second_row);
    folders_layout->addLayout(third_row);
    folder_col->addWidget(folders_card);

    // Background tools: "Remove BG" beside the section title, the Crop2 row
    // under it, so the folder field keeps a useful width in a 900 px window.
    btn_remove_bg = new QPushButton(QStringLiteral("Remove BG"));
    btn_remove_bg->setToolTip(QStringLiteral("Opens Morel Image Tool online background removal service"));
    auto* tools_title_row = tight_row(8);
    tools_title_row->addWidget(section_title(SECTION_BACKGROUND_TOOLS));
    tools_title_row->addWidget(btn_remove_bg);
    tools_title_row->addStretch(1);
    folder_col->addLayout(tools_title_row);
    txt_crop2_folder = new QLineEdit;
    // Read-only, so the user cannot type a path into it; Browse... is the way offered to choose a
    // folder.
    txt_crop2_folder->setReadOnly(true);
    txt_crop2_folder->setPlaceholderText(QStringLiteral("Select folder with BG-removed images (PNG or JPG)..."));
    txt_crop2_folder->setMinimumWidth(120);
    btn_crop2_browse = new QPushButton(QStringLiteral("Browse..."));
    btn_crop2 = new QPushButton(QStringLiteral("Crop2"));
    btn_crop2->setToolTip(QStringLiteral("Alpha-crop BG-removed PNGs into cropped_png/ and cropped_jpg/ subfolders"));
    auto* tools_row = tight_row(6);
    tools_row->addWidget(txt_crop2_folder, 1);
    tools_row->addWidget(btn_crop2_browse);
    tools_row->addWidget(btn_crop2);
    folder_col->addLayout(tools_row);

    // Processing options card.
    auto* options_card = card_frame();
    auto* options_layout = new QVBoxLayout(options_card);
    options_layout->setContentsMargins(10, 8, 10, 8);
    options_layout->setSpacing(6);
    options_layout->addWidget(section_title(QStringLiteral("Processing Options")));
    // A new check box starts unchecked in Qt, and nothing in this builder changes that, so the
    // page opens with no step ticked.
    cb_rename_only = new QCheckBox(CHK_RENAME_ONLY);
    cb_resize_only = new QCheckBox(CHK_RESIZE_ONLY);
    cb_rename_resize = new QCheckBox(CHK_RENAME_RESIZE);
    cb_crop = new QCheckBox(CHK_CROP);
    chk_skip_existing = new QCheckBox(CHK_SKIP_EXISTING);
    for (QCheckBox* box : {cb_rename_only, cb_resize_only, cb_rename_resize, cb_crop, chk_skip_existing})
        options_layout->addWidget(box);
    options_col->addWidget(options_card);

    // Of a width of 600 px the gap takes 8, and the remaining 592 are shared 3 to 2: about 355 for
    // the folders and 237 for the options, unless a minimum width asks for more.
    split->addLayout(folder_col, 3);
    split->addLayout(options_col, 2);
    left_col->addLayout(split);

    connect(btn_view_last_log, &QPushButton::clicked, this, &MainWindow::view_last_log);
    connect(btn_clear_logs, &QPushButton::clicked, this, &MainWindow::clear_logs);
    // Ties each button to the key that open_folder_key() receives. The keys are plain text that
    // the compiler cannot check, so a new one must be a key that function knows.
    const std::pair<QPushButton*, QString> open_buttons[] = {
        {btn_open_input, QStringLiteral("input")},
        {btn_open_renamed_resized, QStringLiteral("renamed_resized")},
        {btn_open_resized, QStringLiteral("resized")},
        {btn_open_renamed_only, QStringLiteral("renamed_only")},
        {btn_open_logs, QStringLiteral("logs")},
    };
    for (const auto& [button, key] : open_buttons) {
        // The capture makes its own copy of the key. The array ends with this builder, long before
        // a click, so a reference into it would dangle.
        connect(button, &QPushButton::clicked, this, [this, key = key] { open_folder_key(key); });
    }
    connect(btn_remove_bg, &QPushButton::clicked, this, &MainWindow::on_remove_bg_clicked);
    connect(btn_crop2_browse, &QPushButton::clicked, this, &MainWindow::on_crop2_browse_clicked);
    connect(btn_crop2, &QPushButton::clicked, this, &MainWindow::on_crop2_clicked);
    // The one box that gets a reaction of its own here; the builder connects nothing to the other
    // four.
    connect(cb_rename_resize, &QCheckBox::toggled, this, &MainWindow::on_toggle_rename_resize);
}

void MainWindow::_build_run_controls(QVBoxLayout* left_col) {
    left_col->addWidget(section_title(QStringLiteral("Run Processing")));
    btn_run_selected = new QPushButton(BTN_RUN_SELECTED_STEPS);
    btn_stop = new QPushButton(BTN_STOP);
    // Nothing is running when the window opens, so there is nothing to stop.
    btn_stop->setEnabled(false);
    btn_retry_failed = new QPushButton(BTN_RESUME_PREVIOUS_RUN);
    auto* run_row = tight_row(6);
    run_row->addWidget(btn_run_selected);
    run_row->addWidget(btn_stop);
    run_row->addWidget(btn_retry_failed);
    // The buttons keep their own width, so nothing that changes the page's
    // width (a scroll bar appearing) moves them.
    run_row->addStretch(1);
    left_col->addLayout(run_row);

    connect(btn_run_selected, &QPushButton::clicked, this, &MainWindow::run_selected_steps);
    connect(btn_stop, &QPushButton::clicked, this, &MainWindow::stop_pipeline);
    // Resuming enters the same slot as a fresh run, so a change to run_selected_steps() affects
    // both buttons.
    connect(btn_retry_failed, &QPushButton::clicked, this, &MainWindow::run_selected_steps);
}

void MainWindow::_build_right_column(QVBoxLayout* right_col) {
    right_col->addWidget(section_title(SECTION_ADVANCED_TOOLS));
    // The callbacks of the cards and links capture the window. Once added to the column they are
    // its descendants and cannot outlive it, so the pointer stays valid whenever one is clicked.
    btn_adv_rename = create_tool_card(QStringLiteral("Advanced Rename"), QStringLiteral("Rename files using advanced rules"),
                                      [this] { open_advanced_rename(); });
    btn_dir_printer = create_tool_card(QStringLiteral("Directory Printer"),
                                       QStringLiteral("Print directory details, files and folders"),
                                       [this] { open_dir_printer(); });
    btn_image_manager = create_tool_card(QStringLiteral("Image Manager/Editor"),
                                         QStringLiteral("Browse, organize and edit your images, with AI tools"),
                                         [this] { open_image_manager(); });
    btn_visual_editor = create_tool_card(QStringLiteral("Visual Editor"),
                                         QStringLiteral("A simple drawing tool for marking up an image."),
                                         [this] { open_visual_editor(); });
    // The order of this list is the order of the cards in the column.
    for (ToolCard* card : {btn_adv_rename, btn_dir_printer, btn_image_manager, btn_visual_editor})
        right_col->addWidget(card);

    right_col->addWidget(section_title(QStringLiteral("Instructions & Tutorials")));
    btn_help_index = create_help_link(QStringLiteral("Instructions & Tutorials"), [this] { open_help_index(); });
    auto* tutorial_links_layout = new QVBoxLayout;
    tutorial_links_layout->setSpacing(1);
    tutorial_links_layout->setContentsMargins(0, 0, 0, 0);
    tutorial_links_layout->addWidget(btn_help_index);
    right_col->addLayout(tutorial_links_layout);
    right_col->addSpacing(1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
    right_col->addWidget(divider);
    right_col->addSpacing(1);

    right_col->addWidget(section_title(QStringLiteral("About & Legal")));
    btn_legal_about = create_help_link(QStringLiteral("About"), [this] { open_legal_about(); });
    btn_legal_license = create_help_link(QStringLiteral("License"), [this] { open_legal_license(); });
    btn_legal_terms = create_help_link(QStringLiteral("Terms of Use"), [this] { open_legal_terms(); });
    btn_check_updates = create_help_link(QStringLiteral("Check Updates"), [this] { open_check_updates(); });
    btn_contact_support =
        create_help_link(QStringLiteral("Support"), [this] { _open_web_page(QStringLiteral("/support")); });
    btn_donate = create_help_link(QStringLiteral("\u2764  Support & Donate"),
                                  [this] { _open_web_page(QStringLiteral("/donate")); });
    btn_donate->setObjectName(QStringLiteral("donateLink"));
    btn_donate->setStyleSheet(DONATE_STYLE);
    auto* legal_links_layout = new QVBoxLayout;
    legal_links_layout->setSpacing(1);
    legal_links_layout->setContentsMargins(0, 0, 0, 0);
    // The donate button is left out of the list, because it goes into the column by itself, below
    // a gap of 8 px.
    for (QPushButton* link : {btn_legal_about, btn_legal_license, btn_legal_terms, btn_check_updates,
                              btn_contact_support})
        legal_links_layout->addWidget(link);
    right_col->addLayout(legal_links_layout);
    right_col->addSpacing(8);
    btn_donate->setFixedHeight(32);
    btn_donate->setFlat(false);
    right_col->addWidget(btn_donate);
    right_col->addStretch(1);
}

// ---- start-up tail ----

void MainWindow::_apply_startup_state(QPushButton* btn_root) {
    // A timer of zero runs once the event loop turns, hence after the constructor has returned;
    // called directly, the welcome would come up over a window still being built. With the window
    // as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [] { modals::show_welcome_at_start(); });
    // With no project there is no folder to open and nowhere to copy images to, so these buttons
    // start disabled.
    _set_open_buttons_enabled(false);
    btn_add_files->setEnabled(false);
    btn_add_folder->setEnabled(false);
    btn_remove_bg->setEnabled(false);
    // Put off until the window has been shown: before that the title bar and borders are not
    // known, and the window would be centred without them.
    QTimer::singleShot(0, this, &MainWindow::_center_on_screen);

    // The properties feed the selectors in BASE_STYLES, where the value true is matched as the
    // text "true": secondary gives the grey look and success the green one.
    for (QPushButton* button : {btn_open_input, btn_open_renamed_resized, btn_open_resized, btn_open_renamed_only,
                                btn_open_logs, btn_view_last_log, btn_clear_logs})
        button->setProperty("secondary", true);
    btn_run_selected->setProperty("success", true);
    btn_retry_failed->setProperty("success", true);
    // The style sheet matched the buttons before they had these properties:
    // matched again, or they keep the plain blue once enabled.
    for (QPushButton* button : {btn_open_input, btn_open_renamed_resized, btn_open_resized, btn_open_renamed_only,
                                btn_open_logs, btn_view_last_log, btn_clear_logs, btn_run_selected, btn_retry_failed}) {
        // Qt does not match a style sheet again when a property changes. Unpolishing drops the
        // rules matched earlier, and polishing picks them anew.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }

    const std::pair<QWidget*, const char16_t*> tips[] = {
        {btn_root, u"select_root_folder"},
        {btn_add_files, u"select_files"},
        {btn_add_folder, u"select_folder"},
        {btn_open_input, u"open_input"},
        {btn_open_renamed_resized, u"open_renamed_resized"},
        {btn_open_resized, u"open_resized"},
        {btn_open_renamed_only, u"open_renamed_only"},
        {btn_open_logs, u"open_logs"},
        {btn_view_last_log, u"view_last_log"},
        {btn_clear_logs, u"clear_logs"},
        {btn_remove_bg, u"remove_bg"},
        {btn_crop2_browse, u"crop2_browse"},
        {btn_crop2, u"crop2"},
        {btn_run_selected, u"run_selected_steps"},
        {btn_stop, u"stop"},
        {btn_retry_failed, u"resume_previous_run"},
        {btn_adv_rename, u"advanced_rename"},
        {btn_dir_printer, u"directory_printer"},
        {btn_image_manager, u"image_manager"},
        {btn_visual_editor, u"visual_editor"},
    };
    // at() is the checked lookup: a key missing from TOOLTIPS throws instead of leaving an empty
    // tip. The exception would leave the constructor, and run_launcher() would report it and
    // return 1, so each key above needs its entry in that table.
    for (const auto& [widget, key] : tips) widget->setToolTip(tooltips::TOOLTIPS.at(QStringView(key)));
}

void MainWindow::_set_open_buttons_enabled(bool enabled) {
    // Covers viewing and clearing the logs too, not just the buttons that open a folder.
    for (QPushButton* button : {btn_open_input, btn_open_renamed_resized, btn_open_resized, btn_open_renamed_only,
                                btn_open_logs, btn_view_last_log, btn_clear_logs})
        button->setEnabled(enabled);
}

// ---- size, placement, closing ----

std::optional<QSize> MainWindow::initial_size(const QRect& available) {
    // Below 900 px of usable height there is no fixed size, and _set_initial_size() maximises the
    // window instead. At 1920 by 1040 the result is 900 by 780; at 950 by 1000 the width drops to
    // 850, which leaves 100 px of the screen free.
    if (available.height() < 900) return std::nullopt;
    return QSize(std::min(900, available.width() - 100), std::min(780, available.height() - 100));
}

QSize MainWindow::minimum_size(const QSize& content_min, const QRect& available) {
    // Room for the window's title bar and borders, which the minimum leaves out.
    const QSize room = (available.size() - QSize(FRAME_ALLOWANCE_W, FRAME_ALLOWANCE_H)).expandedTo(QSize(0, 0));
    // Takes the smaller value in each direction. A page that needs 880 by 700 where there is room
    // for 1350 by 690 gives 880 by 690, and the page scrolls to show the rest. The room is held at
    // zero or more, so a tiny screen cannot give a negative size.
    return content_min.boundedTo(room);
}

QSize MainWindow::page_minimum() const {
    // Both lookups go by the object names set in the constructor and are used without a null test.
    // The names must therefore stay as they are, and the call must come after the page has been
    // put into the scroll area.
    const auto* content = findChild<QWidget*>(QStringLiteral("pageContent"));
    const auto* scroll = findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    // The width of the vertical scroll bar is added in advance, so that when the bar appears it
    // does not take away width the page needs.
    return content->minimumSizeHint() + QSize(scroll->verticalScrollBar()->sizeHint().width(), 0);
}

void MainWindow::_apply_minimum_size() {
    const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen the minimum is worked out for an area of 900 by 780, which still gives the
    // page some room.
    const QRect available = scr ? scr->availableGeometry() : QRect(0, 0, 900, 780);
    setMinimumSize(minimum_size(page_minimum(), available));
}

void MainWindow::_set_initial_size() {
    const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen the empty rectangle has a height of 0, which falls under the limit in
    // initial_size() and leads to the maximised window.
    const QRect available = scr ? scr->availableGeometry() : QRect();
    if (const auto size = initial_size(available)) {
        resize(*size);
    } else {
        showMaximized();
    }
}

void MainWindow::_center_on_screen() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen there is nothing to centre on, and the window stays where it is.
    if (!primary) return;
    QRect frame = frameGeometry();
    // This moves a copy of the frame's rectangle; the window itself moves with the next line.
    // move() places the frame's top left corner, which is why the frame is centred and not the
    // area inside it.
    frame.moveCenter(primary->availableGeometry().center());
    move(frame.topLeft());
}

// Runs on the interface thread and blocks it while the workers are given time to stop: 3000 ms for
// each of the three kinds, so about 9 seconds at the most if all of them are running and slow.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Only the fact is stored for a maximised window, because geometry() would then give the
    // maximised size instead of one the user chose.
    if (isMaximized()) {
        prefs().set_window_maximized(true);
    } else {
        prefs().set_window_geometry(geometry());
    }
    // A worker still running after its wait is left to finish on its own; it
    // deletes itself when its thread ends.
    _jobs.stop_all(3000);
    // The image manager and the visual editor are the user's own windows:
    // closing the launcher leaves them open.
    _release_children();
    // Closing is not refused, whatever is still running after the waits.
    event->accept();
}
