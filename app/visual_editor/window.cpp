/*
 * Builds the editor's main window and keeps its parts in step. The tool column, property bar and
 * menus feed one tool settings record, the scene's undo stack or the window's commands, while
 * signals from the scene and canvas travel back to refresh the labels and the bar. Construction
 * runs in a fixed order, because menus need the scene and wiring needs both widgets and actions.
 * Long work holds the document through lock_document, and closing and autosaving check is_busy()
 * before they act. The destructor settles whatever still runs before the parts go.
 */
#include "app/visual_editor/window.h"
#include "app/ui/startup.h"

#include "app/ui/ui_seam.h"
#include "app/core/paths.h"
#include "app/visual_editor/autosave.h"
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/file_io.h"
#include "app/visual_editor/flatten_job.h"
#include "app/visual_editor/properties_bar.h"
#include "app/visual_editor/save_job.h"
#include "app/visual_editor/scene.h"
#include "app/visual_editor/styles.h"
#include "app/visual_editor/toolbar.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace visual_editor {

namespace {

// Serves the image label both at build time and after a load, so the two read alike: 800 and 600
// give "800 × 600".
QString size_text(int width, int height) {
    return QStringLiteral("%1 \u00D7 %2").arg(width).arg(height);
}

// Plain text is forced because a QLabel otherwise guesses the format, and a file name that
// contains tags would be drawn as markup. The label has no parent until the status bar takes it.
QLabel* status_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// Leaves 120 pixels of the screen free in each direction, but the floors of 900 and 700 win over
// that margin, and the default size caps the result. An available area of 1000 by 900 gives
// max(900, 880) = 900 and max(700, 780) = 780 before the caps.
QSize starting_window_size(const std::optional<QSize>& available) {
    if (!available) return {DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT};
    const int width = std::min(DEFAULT_WINDOW_WIDTH, std::max(900, available->width() - 120));
    const int height = std::min(DEFAULT_WINDOW_HEIGHT, std::max(700, available->height() - 120));
    return {width, height};
}

// The window has no parent, so its creator decides how long it lives. Without a primary screen
// `available` stays empty and the default size is used.
VisualEditorWindow::VisualEditorWindow() : QMainWindow(nullptr) {
    setWindowIcon(startup::app_icon());
    setObjectName(APP_OBJECT_NAME);
    setWindowTitle(APP_TITLE);
    std::optional<QSize> available;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry().size();
    resize(starting_window_size(available));
    // The program's one settings file, which the launcher writes too.
    _settings_file = paths::PREFS_FILE();
    // The order of these calls matters. The menus take their undo actions from the scene made here
    // and list the recent files, so the settings path must be set already. The wiring then
    // connects pointers that the first two calls filled in.
    _build_ui();
    _build_menu();
    _wire_signals();
    _build_shortcuts();
    _setup_autosave();
    setStyleSheet(build_stylesheet());
    // Runs once the panel, canvas and label exist, since it writes to all three; it brings them
    // and the settings record to the same tool.
    _set_active_tool(TOOL_SELECT);
    _update_status(STATUS_READY);
}

VisualEditorWindow::~VisualEditorWindow() {
    // The file is written whole even when the window goes without a close;
    // no one is told any more.
    disconnect(_save_job, nullptr, this, nullptr);
    // The finished signal is cut off above, so its handler cannot release the document and the
    // lock is undone here. The wait cursor belongs to the whole application and would otherwise
    // outlive the window.
    if (_save_job->busy()) {
        _save_job->finish();
        lock_document(false);
    }
    // A crop, turn or eraser stroke not yet made is no loss: the drawing
    // goes with the window.
    scene->set_eraser_flattener(nullptr);
    // A picture being read lands nowhere.
    if (is_opening()) {
        // Dropped before the unlock, so no picture can land on a scene that is being torn down.
        _open_lane.drop();
        lock_document(false);
    }
    // Unlike a save, a flattening leaves no file behind, so it is given up rather than finished.
    // Eraser strokes queued for its picture are dropped too, as that picture will not come.
    if (_flatten_job->busy()) {
        _flatten_job->abandon();
        scene->drop_queued_strokes();
        lock_document(false);
    }
    // The recent files given last reach the settings file.
    _settings_writer.wait();
}

// Lays out the property bar on top, then a row with the tool column at a fixed width and the
// canvas. Widgets made without a parent get one when their layout is attached or the central
// widget is set, so none needs deleting by hand.
void VisualEditorWindow::_build_ui() {
    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    props_bar = new PropertiesBar;
    outer->addWidget(props_bar);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tool_panel = new ToolBarPanel;
    tool_panel->setFixedWidth(TOOLBAR_W);
    row->addWidget(tool_panel);
    // The scene comes first because the canvas shows it and both jobs are built on it. Scene and
    // canvas each receive the window, which is also the ToolStateSource that hands out the current
    // tool settings.
    scene = new EditorScene(this);
    canvas = new EditorCanvas(this);
    canvas->setScene(scene);
    _save_job = new SaveJob(scene, this);
    _flatten_job = new FlattenJob(scene, this);
    // The callback holds a bare pointer to the window, which is why the destructor clears it
    // before anything else of the window goes.
    scene->set_eraser_flattener([this] { flatten_for_eraser(); });
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch of 1 gives the canvas all the width that the fixed tool column leaves; the body
    // below does the same for the height.
    row->addWidget(canvas, 1);
    outer->addWidget(body, 1);
    setCentralWidget(central);

    status = new QStatusBar;
    setStatusBar(status);
    status_tool = status_label(QStringLiteral("Tool: Select"));
    status_autosave = status_label(QString());
    status_selection = status_label(QString());
    status_image = status_label(size_text(DEFAULT_CANVAS_WIDTH, DEFAULT_CANVAS_HEIGHT));
    status_file = status_label(QStringLiteral("Untitled"));
    // Added as a normal widget, the tool label is hidden while a temporary message shows. The
    // permanent ones that follow sit at the right end and stay visible.
    status->addWidget(status_tool);
    for (QLabel* label : {status_autosave, status_selection, status_image, status_file}) {
        status->addPermanentWidget(label);
    }
}

// Needs the scene for its undo stack. Actions are kept in members because the wiring connects them
// later and the lock group switches many of them off together.
void VisualEditorWindow::_build_menu() {
    // The window is the parent of each action made here and so owns it. An empty key sequence
    // means the action has no shortcut.
    auto act = [this](const QString& label, const QKeySequence& shortcut = QKeySequence()) {
        auto* action = new QAction(label, this);
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));

    act_new_canvas = act(QStringLiteral("New Canvas"), QKeySequence(QKeySequence::New));
    act_open = act(QStringLiteral("Open Image..."), QKeySequence(QKeySequence::Open));
    act_import_image = act(QStringLiteral("Import Image..."), QKeySequence(QStringLiteral("Ctrl+I")));
    act_paste = act(QStringLiteral("Paste"), QKeySequence(QKeySequence::Paste));
    act_save = act(QStringLiteral("Save"), QKeySequence(QKeySequence::Save));
    act_save_as = act(QStringLiteral("Save As..."), QKeySequence(QKeySequence::SaveAs));
    act_copy_canvas = act(QStringLiteral("Copy Canvas to Clipboard"));
    act_close_project = act(QStringLiteral("Close Project"), QKeySequence(QStringLiteral("Ctrl+W")));
    act_exit = act(QStringLiteral("Exit"), QKeySequence(QKeySequence::Quit));
    file->addAction(act_new_canvas);
    file->addSeparator();
    file->addAction(act_open);
    file->addAction(act_import_image);
    file->addAction(act_paste);
    file->addSeparator();
    file->addAction(act_save);
    file->addAction(act_save_as);
    file->addAction(act_copy_canvas);
    file->addSeparator();
    file->addAction(act_close_project);
    file->addSeparator();
    recent_menu = new QMenu(QStringLiteral("Recent Files"), this);
    file->addMenu(recent_menu);
    // Fills the submenu that was just created, so it must not move above that line; this is also
    // where the recent files can first be read from the settings.
    _rebuild_recent_menu();
    file->addSeparator();
    file->addAction(act_exit);

    // The stack itself switches these two actions on and off as steps come and go and adds the
    // step's text to the label, so no handler here has to track it.
    act_undo = scene->undo_stack->createUndoAction(this, QStringLiteral("Undo"));
    act_undo->setShortcut(QKeySequence(QKeySequence::Undo));
    act_redo = scene->undo_stack->createRedoAction(this, QStringLiteral("Redo"));
    // The platform's first Redo binding, and Ctrl+Y, which the tool tip and
    // the About text promise.
    QList<QKeySequence> redo_keys{QKeySequence(QKeySequence::Redo)};
    // Where the platform's first binding is Ctrl+Shift+Z, the list ends up with both keys. Where
    // it is Ctrl+Y already, the check keeps the key from being listed twice, which Qt could treat
    // as ambiguous.
    const QKeySequence ctrl_y(QStringLiteral("Ctrl+Y"));
    if (!redo_keys.contains(ctrl_y)) redo_keys.append(ctrl_y);
    // A platform with no Redo binding yields an empty sequence, which is taken out so that only
    // real keys are set.
    redo_keys.removeAll(QKeySequence());
    act_redo->setShortcuts(redo_keys);
    act_delete = act(QStringLiteral("Delete Selected"), QKeySequence(QKeySequence::Delete));
    act_duplicate = act(QStringLiteral("Duplicate"), QKeySequence(QStringLiteral("Ctrl+D")));
    act_crop_selection = act(QStringLiteral("Crop to Selection"), QKeySequence(QStringLiteral("Ctrl+Shift+X")));
    act_rotate_left = act(QStringLiteral("Rotate Left"), QKeySequence(QStringLiteral("Ctrl+L")));
    act_rotate_right = act(QStringLiteral("Rotate Right"), QKeySequence(QStringLiteral("Ctrl+R")));
    act_flip_h = act(QStringLiteral("Flip Horizontal"), QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    act_flip_v = act(QStringLiteral("Flip Vertical"), QKeySequence(QStringLiteral("Ctrl+Shift+J")));
    edit->addAction(act_undo);
    edit->addAction(act_redo);
    edit->addSeparator();
    edit->addAction(act_delete);
    edit->addAction(act_duplicate);
    edit->addSeparator();
    edit->addAction(act_crop_selection);
    edit->addSeparator();
    for (QAction* a : {act_rotate_left, act_rotate_right, act_flip_h, act_flip_v}) edit->addAction(a);

    act_zoom_in = act(QStringLiteral("Zoom In"), QKeySequence(QKeySequence::ZoomIn));
    act_zoom_out = act(QStringLiteral("Zoom Out"), QKeySequence(QKeySequence::ZoomOut));
    // Has no key of its own here; Ctrl+0 reaches the same canvas slot through _build_shortcuts.
    act_zoom_reset = act(QStringLiteral("Actual Size"));
    act_fit = act(QStringLiteral("Fit to Window"));
    for (QAction* a : {act_zoom_in, act_zoom_out, act_zoom_reset, act_fit}) view->addAction(a);
    act_about = act(QStringLiteral("About Morel Visual Editor"));
    help->addAction(act_about);

    // What changes the drawing or the document, or flattens or writes it:
    // none of it while a save or a flattening command runs. The group keeps
    // each action's own state (Undo without a step stays off).
    _document_actions = new QActionGroup(this);
    _document_actions->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // Exit, the zoom actions and About stay out of the group, so they work during a save; Exit
    // then only books a close for later. Recent Files joins through its menu action, which shuts
    // the whole submenu with one switch. A new action that edits or writes the document belongs in
    // this list.
    for (QAction* a : {act_new_canvas, act_open, act_import_image, act_paste, act_save, act_save_as,
                       act_copy_canvas, act_close_project, recent_menu->menuAction(), act_undo, act_redo,
                       act_delete, act_duplicate, act_crop_selection, act_rotate_left, act_rotate_right, act_flip_h,
                       act_flip_v}) {
        _document_actions->addAction(a);
    }
}

// Connects parts that all exist by now. Settings and commands pass through the window, whereas
// plain zooming goes straight to the canvas.
void VisualEditorWindow::_wire_signals() {
    connect(tool_panel, &ToolBarPanel::toolSelected, this, &VisualEditorWindow::_set_active_tool);
    connect(tool_panel, &ToolBarPanel::openRequested, this, &VisualEditorWindow::open_image);
    connect(tool_panel, &ToolBarPanel::importImageRequested, this, &VisualEditorWindow::import_image);
    connect(tool_panel, &ToolBarPanel::pasteRequested, this, &VisualEditorWindow::paste_image);
    connect(tool_panel, &ToolBarPanel::closeRequested, this, &VisualEditorWindow::close_project);
    connect(tool_panel, &ToolBarPanel::cropRequested, this, &VisualEditorWindow::crop_to_selection);
    // These bypass the Undo and Redo actions and their enabled state. During a lock they are held
    // back because lock_document disables the whole panel.
    connect(tool_panel, &ToolBarPanel::undoRequested, scene->undo_stack, &QUndoStack::undo);
    connect(tool_panel, &ToolBarPanel::redoRequested, scene->undo_stack, &QUndoStack::redo);

    connect(props_bar, &PropertiesBar::strokeWidthChanged, this, &VisualEditorWindow::_set_stroke_width);
    connect(props_bar, &PropertiesBar::fontSizeChanged, this, &VisualEditorWindow::_on_font_size_changed);
    connect(props_bar, &PropertiesBar::outlineColorChanged, this, &VisualEditorWindow::_set_outline_color);
    connect(props_bar, &PropertiesBar::fillColorChanged, this, &VisualEditorWindow::_set_fill_color);
    connect(props_bar, &PropertiesBar::textColorChanged, this, &VisualEditorWindow::_on_text_color_changed);
    connect(props_bar, &PropertiesBar::fillEnabledChanged, this, &VisualEditorWindow::_set_fill_enabled);
    connect(props_bar, &PropertiesBar::opacityChanged, this, &VisualEditorWindow::_on_opacity_changed);
    connect(props_bar, &PropertiesBar::zoomInRequested, canvas, &EditorCanvas::zoom_in);
    connect(props_bar, &PropertiesBar::zoomOutRequested, canvas, &EditorCanvas::zoom_out);
    connect(props_bar, &PropertiesBar::fitRequested, canvas, &EditorCanvas::fit_canvas);
    connect(props_bar, &PropertiesBar::resetZoomRequested, canvas, &EditorCanvas::zoom_reset);

    connect(canvas, &EditorCanvas::zoomChanged, props_bar, &PropertiesBar::set_zoom_label);
    connect(canvas, &EditorCanvas::toolChangeRequested, this, &VisualEditorWindow::_set_active_tool);
    connect(scene, &EditorScene::imageLoaded, this, &VisualEditorWindow::_on_image_loaded);
    connect(scene, &EditorScene::selectionChangedRect, this, &VisualEditorWindow::_on_selection_rect_changed);
    connect(scene, &EditorScene::sceneChangedForExport, this, &VisualEditorWindow::_sync_zoom_label);
    connect(scene, &QGraphicsScene::selectionChanged, this, &VisualEditorWindow::_on_scene_selection_changed);
    connect(scene, &EditorScene::flattenFailed, this, &VisualEditorWindow::warn_flatten_failed);

    // Pairs each action with a command that takes no arguments, so a new menu command needs just
    // one more row.
    const std::pair<QAction*, void (VisualEditorWindow::*)()> commands[] = {
        {act_new_canvas, &VisualEditorWindow::new_canvas},
        {act_open, &VisualEditorWindow::open_image},
        {act_import_image, &VisualEditorWindow::import_image},
        {act_paste, &VisualEditorWindow::paste_image},
        {act_save, &VisualEditorWindow::save_image},
        {act_save_as, &VisualEditorWindow::save_image_as},
        {act_copy_canvas, &VisualEditorWindow::copy_canvas_to_clipboard},
        {act_close_project, &VisualEditorWindow::close_project},
        {act_crop_selection, &VisualEditorWindow::crop_to_selection},
        {act_rotate_left, &VisualEditorWindow::rotate_left},
        {act_rotate_right, &VisualEditorWindow::rotate_right},
        {act_flip_h, &VisualEditorWindow::flip_horizontal},
        {act_flip_v, &VisualEditorWindow::flip_vertical},
        {act_about, &VisualEditorWindow::_show_about},
    };
    for (const auto& [action, command] : commands) {
        // The lambda swallows the checked flag that triggered carries. The command is copied under
        // its own name because C++17 does not let a lambda capture a structured binding directly.
        connect(action, &QAction::triggered, this, [this, command = command] { (this->*command)(); });
    }
    // Goes through close() instead of quitting, so that closeEvent can still wait for running work
    // or ask about unsaved changes.
    connect(act_exit, &QAction::triggered, this, &QWidget::close);
    connect(_save_job, &SaveJob::finished, this, &VisualEditorWindow::on_save_finished);
    // The scene is the context object of this connection, so the lambda can no longer be called
    // once the scene is gone.
    connect(act_delete, &QAction::triggered, scene, [this] { scene->delete_selected(); });
    connect(act_duplicate, &QAction::triggered, scene, [this] { scene->duplicate_selected(); });
    connect(act_zoom_in, &QAction::triggered, canvas, &EditorCanvas::zoom_in);
    connect(act_zoom_out, &QAction::triggered, canvas, &EditorCanvas::zoom_out);
    connect(act_zoom_reset, &QAction::triggered, canvas, &EditorCanvas::zoom_reset);
    connect(act_fit, &QAction::triggered, canvas, &EditorCanvas::fit_canvas);
}

void VisualEditorWindow::_build_shortcuts() {
    auto* reset = new QShortcut(QKeySequence(QStringLiteral("Ctrl+0")), this);
    connect(reset, &QShortcut::activated, canvas, &EditorCanvas::zoom_reset);
}

void VisualEditorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A message posted before the window was visible does not hide the tool
    // label, and the status bar ignores the same message posted again:
    // taking it away and posting it anew hides the label now.
    const QString message = status->currentMessage();
    // The constructor posts its ready message before the window is shown, so this branch runs on
    // the first show and gives the message a fresh three seconds.
    if (!message.isEmpty()) {
        status->clearMessage();
        status->showMessage(message, 3000);
    }
    // Fitting waits for the show because the constructor runs before the layout has given the
    // canvas its size. A later show event fits it again.
    canvas->fit_canvas();
}

// A close has three outcomes: put off while work runs, refused when the user keeps the document,
// or accepted. The autosave file is removed only in the last case, so a refused close leaves it in
// place.
void VisualEditorWindow::closeEvent(QCloseEvent* event) {
    if (is_busy()) {
        // The file is written whole, or the command ends, first; the window
        // closes after.
        _close_after_work = true;
        // Ignoring the event keeps the window open; the flag set above is what lets the end of the
        // work close it.
        event->ignore();
        return;
    }
    if (!_confirm_discard()) {
        event->ignore();
        return;
    }
    // A write under way finishes first, so that nothing comes back after.
    _autosaver->remove_file();
    QMainWindow::closeEvent(event);
}

void VisualEditorWindow::warn_flatten_failed() {
    ui_seam::ui().warning(this, QStringLiteral("Visual Editor"), flatten_failure().text());
}

// Calls must come in pairs. Qt keeps override cursors on a stack, so two locks followed by one
// unlock would leave the wait cursor showing although the controls work again. `erasing_passes`
// concerns only the canvas, which may go on taking eraser strokes; the menus, bar and panel are
// shut either way.
void VisualEditorWindow::lock_document(bool locked, bool erasing_passes) {
    _document_actions->setEnabled(!locked);
    props_bar->setEnabled(!locked);
    tool_panel->setEnabled(!locked);
    canvas->set_input_locked(locked, erasing_passes);
    if (locked) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

// ---- autosave ----

void VisualEditorWindow::_setup_autosave() {
    // The autosaver must exist before the timer starts and before autosave_path() or a close can
    // use it.
    _autosaver = new Autosaver(this);
    // The label shows the time at which the autosaver reports success, not the time of the tick,
    // so an attempt that reports nothing leaves the earlier time standing.
    connect(_autosaver, &Autosaver::saved, this, [this] {
        status_autosave->setText(QStringLiteral("\u27F3 Auto-saved ") +
                                 QTime::currentTime().toString(QStringLiteral("HH:mm")));
    });
    _autosave_timer = new QTimer(this);
    _autosave_timer->setInterval(AUTOSAVE_MS);
    // The timer repeats, so a tick skipped or failed is followed by another after AUTOSAVE_MS,
    // 120000 ms or two minutes.
    _autosave_timer->setSingleShot(false);
    connect(_autosave_timer, &QTimer::timeout, this, &VisualEditorWindow::_do_autosave);
    _autosave_timer->start();
}

void VisualEditorWindow::_do_autosave() {
    // The save or command under way holds the drawing already, and a second
    // picture of its size meanwhile would double the memory.
    if (is_busy()) return;
    // A tick that returned early above is not made up for when the work ends; the next one comes a
    // full interval later.
    _autosaver->tick(*scene);
}

std::optional<QString> VisualEditorWindow::autosave_path() const {
    return _autosaver->path();
}

// ---- tool, property, status and selection handlers ----

void VisualEditorWindow::_update_status(const QString& text) {
    // Shows for 3000 ms and covers the tool label meanwhile.
    status->showMessage(text, 3000);
}

// Both the tool column and the canvas ask for tools through here, so the record, the panel, the
// canvas and the label cannot drift apart.
void VisualEditorWindow::_set_active_tool(const QString& tool_id) {
    QString id = tool_id;
    // Choosing Text while Text is active switches back to Select, so the Text button works as a
    // toggle. Choosing any other active tool again simply keeps it.
    if (id == TOOL_TEXT && _tool_state.active_tool == TOOL_TEXT) id = TOOL_SELECT;
    // The record changes before the panel and canvas are told, so whatever reads tool_state()
    // during those calls already finds the new tool.
    _tool_state.active_tool = id;
    tool_panel->set_active_tool(id);
    canvas->set_active_tool(id);
    // The status label follows the tool, so the user sees what a drag will do.
    status_tool->setText(QStringLiteral("Tool: ") + id.left(1).toUpper() + id.mid(1));
}

// Like the outline and fill setters below, this changes only the record; selected items keep the
// look they have.
void VisualEditorWindow::_set_stroke_width(int width) {
    _tool_state.stroke_width = width;
}

void VisualEditorWindow::_set_outline_color(const QColor& color) {
    _tool_state.outline_color = color;
}

void VisualEditorWindow::_set_fill_color(const QColor& color) {
    _tool_state.fill_color = color;
}

void VisualEditorWindow::_set_fill_enabled(bool enabled) {
    _tool_state.fill_enabled = enabled;
}

// Sets the size in the record and also applies it to the text items now selected. The cast gives
// null for other kinds of item, so a mixed selection is fine.
void VisualEditorWindow::_on_font_size_changed(int size) {
    _tool_state.font_size = size;
    for (QGraphicsItem* item : scene->selectedItems()) {
        if (auto* text = qgraphicsitem_cast<EditableTextItem*>(item)) text->apply_font_size(size);
    }
}

void VisualEditorWindow::_on_text_color_changed(const QColor& color) {
    _tool_state.text_color = color;
    for (QGraphicsItem* item : scene->selectedItems()) {
        if (auto* text = qgraphicsitem_cast<EditableTextItem*>(item)) text->apply_color(color);
    }
}

// Opacity belongs to the selected items and has no place in the tool record: 35 percent becomes
// 0.35 on each of them, and with nothing selected the call has no effect.
void VisualEditorWindow::_on_opacity_changed(int percent) {
    const double opacity = percent / 100.0;
    for (QGraphicsItem* item : scene->selectedItems()) item->setOpacity(opacity);
}

// Shows the first selected item's values in the bar. They go in through the silent setters,
// because an opacityChanged signal at this point would give the whole selection the first item's
// opacity.
void VisualEditorWindow::_on_scene_selection_changed() {
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    if (selected.isEmpty()) {
        // With nothing selected the bar returns to full opacity instead of keeping the last item's
        // value.
        props_bar->set_opacity_silent(100);
        return;
    }
    QGraphicsItem* first = selected.first();
    // Rounding is needed because 0.29 * 100.0 comes out just under 29, and a bare cast would show
    // 28.
    props_bar->set_opacity_silent(static_cast<int>(std::nearbyint(first->opacity() * 100.0)));
    if (auto* text = qgraphicsitem_cast<EditableTextItem*>(first)) {
        // A font sized in pixels reports a point size of -1, which the bar must not show.
        if (text->font().pointSize() > 0) props_bar->set_font_size_silent(text->font().pointSize());
    }
}

// A new picture can have another size, so the label is renewed and the view fitted to it.
void VisualEditorWindow::_on_image_loaded(int width, int height) {
    status_image->setText(size_text(width, height));
    canvas->fit_canvas();
}

// A null variant stands for no selection and empties the label.
void VisualEditorWindow::_on_selection_rect_changed(const QVariant& rect) {
    if (rect.isNull()) {
        status_selection->setText(QString());
        return;
    }
    const QRectF r = rect.toRectF();
    // Each number is rounded on its own, with halves going to the even neighbour. A rectangle at
    // 10.4, 20.6 of size 99.5 by 50 reads "Sel 10,21  100×50".
    auto whole = [](double v) { return QString::number(static_cast<long long>(std::nearbyint(v))); };
    status_selection->setText(QStringLiteral("Sel ") + whole(r.x()) + QLatin1Char(',') + whole(r.y()) +
                              QStringLiteral("  ") + whole(r.width()) + QStringLiteral("\u00D7") + whole(r.height()));
}

// Reads the factor back from the canvas when the scene reports a change, in addition to the
// canvas's own zoomChanged signal.
void VisualEditorWindow::_sync_zoom_label() {
    props_bar->set_zoom_label(canvas->zoom_factor());
}

}  // namespace visual_editor
