#pragma once
// The visual editor's main window: owns the scene, the canvas, the tool
// settings record, the property bar, the tool column, the status bar, the
// menus and the autosave timer, and wires them together. Dialogs and boxes go
// through the desktop seam; the New Canvas dialog through a replaceable hook.
#include "app/visual_editor/canvas_scene.h"
#include "app/core/jobs.h"
#include "app/visual_editor/flat_edits.h"
#include "app/platform/opened_file.h"
#include "app/visual_editor/tools.h"
#include "app/ui/worker_lane.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QSize>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class TestWindow;

namespace visual_editor {

class Autosaver;
class EditorCanvas;
class EditorScene;
class FlattenJob;
class PropertiesBar;
class SaveJob;
class ToolBarPanel;

inline constexpr int TOOLBAR_W = 104;
inline constexpr int MAX_RECENT = 8;
inline constexpr int AUTOSAVE_MS = 120000;

// The starting size for a screen's available area (none: no screen).
QSize starting_window_size(const std::optional<QSize>& available);

class VisualEditorWindow : public QMainWindow, public ToolStateSource {
    Q_OBJECT
public:
    using NewCanvasHook = std::function<std::optional<std::pair<int, int>>(QWidget* parent)>;

    VisualEditorWindow();
    // A save under way is finished first; a flattening command under way is
    // dropped.
    ~VisualEditorWindow() override;

    ToolState* tool_state() override { return &_tool_state; }
    void set_new_canvas_hook(NewCanvasHook hook) { _new_canvas_hook = std::move(hook); }

    std::optional<QString> current_file_path;
    std::optional<QString> autosave_path() const;
    Autosaver* autosaver() const { return _autosaver; }
    // Whether a save runs: the file is written away from the interface
    // thread, and meanwhile the window refuses edits, other saves and
    // closing (a close waits for the save's end).
    bool is_saving() const;
    // Whether a save or a command that flattens the drawing (crop, rotate,
    // flip, Copy Canvas to Clipboard, an eraser stroke's start) runs; the
    // window holds still for none. Meanwhile it refuses edits, saves and
    // those commands (eraser strokes wait for the flattening), and a close
    // waits for the end.
    bool is_busy() const;
    // Whether a picture chosen in Open Image, Import Image or Recent Files
    // is being read on the worker; meanwhile the window refuses edits and
    // commands, and a close waits for the end (the picture then lands
    // nowhere).
    bool is_opening() const;

    PropertiesBar* props_bar = nullptr;
    ToolBarPanel* tool_panel = nullptr;
    EditorScene* scene = nullptr;
    EditorCanvas* canvas = nullptr;
    QStatusBar* status = nullptr;
    QLabel* status_tool = nullptr;
    QLabel* status_image = nullptr;
    QLabel* status_file = nullptr;
    QLabel* status_selection = nullptr;
    QLabel* status_autosave = nullptr;
    QAction* act_new_canvas = nullptr;
    QAction* act_open = nullptr;
    QAction* act_import_image = nullptr;
    QAction* act_paste = nullptr;
    QAction* act_close_project = nullptr;
    QAction* act_save = nullptr;
    QAction* act_save_as = nullptr;
    QAction* act_copy_canvas = nullptr;
    QAction* act_exit = nullptr;
    QMenu* recent_menu = nullptr;
    QAction* act_undo = nullptr;
    QAction* act_redo = nullptr;
    QAction* act_delete = nullptr;
    QAction* act_duplicate = nullptr;
    QAction* act_crop_selection = nullptr;
    QAction* act_rotate_left = nullptr;
    QAction* act_rotate_right = nullptr;
    QAction* act_flip_h = nullptr;
    QAction* act_flip_v = nullptr;
    QAction* act_zoom_in = nullptr;
    QAction* act_zoom_out = nullptr;
    QAction* act_zoom_reset = nullptr;
    QAction* act_fit = nullptr;
    QAction* act_about = nullptr;

    // The commands of the menus and the tool column.
    void new_canvas();
    void close_project();
    void open_image();
    void import_image();
    void paste_image();
    void crop_to_selection();
    void rotate_left();
    void rotate_right();
    void flip_horizontal();
    void flip_vertical();
    void save_image();
    void save_image_as();
    void copy_canvas_to_clipboard();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The tests seed the recent files and run the autosave's tick, which no
    // public path reaches but opening files and the two-minute timer.
    friend class ::TestWindow;

    // Handlers of the tool column, the property bar, the canvas and the scene.
    void _update_status(const QString& text);
    void _set_active_tool(const QString& tool_id);
    void _set_stroke_width(int width);
    void _set_outline_color(const QColor& color);
    void _set_fill_color(const QColor& color);
    void _set_fill_enabled(bool enabled);
    void _on_font_size_changed(int size);
    void _on_text_color_changed(const QColor& color);
    void _on_opacity_changed(int percent);
    void _on_image_loaded(int width, int height);
    void _on_selection_rect_changed(const QVariant& rect);
    void _sync_zoom_label();
    void _on_scene_selection_changed();

    bool _confirm_discard();
    void _start_floating_import(const QPixmap& pixmap);
    void _show_about();

    // The recent files as the File menu lists them (read on first use).
    QStringList _recent_files() const;
    void _add_recent_file(const QString& path);
    void _rebuild_recent_menu();
    // The list becomes `list` here at once, and in the settings file on a
    // worker.
    void _store_recent(const QStringList& list);
    void _open_recent(const QString& path);
    void _clear_recent();

    void _do_autosave();

    void _build_ui();
    void _build_menu();
    void _wire_signals();
    void _build_shortcuts();
    void _setup_autosave();
    void show_file_name(const QString& path);
    // What a picture being opened becomes: the document (Open Image, Recent
    // Files, which names its own failure) or, onto a drawing, a floating
    // layer (Import Image).
    enum class OpenAs { Document, Import, Recent };
    struct Opened {
        QImage image;
        QString error;  // "<file>: <cause>" when the image is null
        std::optional<platform::FileStamp> stamp;  // taken before the read
    };
    static Opened read_opened(const QString& path);
    // Reads `path` (a large picture on the worker, the window busy) and
    // lands it as `how` says, or names the file and the cause.
    void open_file(const QString& path, OpenAs how);
    void land_opened(const QString& path, OpenAs how, Opened opened);
    void save_through_dialog(const QString& suggestion);
    // Starts writing the drawing to `path`; `names_file`: on success the
    // path becomes the document's (a save through the dialog).
    void start_save(const QString& path, bool names_file);
    void on_save_finished(const QString& path, bool saved, const QString& error);
    // Whether a save may write over the document's own file at `path`:
    // when something else wrote it since the editor read or wrote it, the
    // user is asked first.
    bool may_write_over(const QString& path);
    // What a flattening is for: a command (transparency kept, all input
    // refused meanwhile) or the eraser (the opaque drawing, the eraser's
    // strokes still taken meanwhile: they wait for the picture).
    enum class FlattenFor { Command, Eraser };
    // Runs `work` on the flattened drawing on a worker, then `done` here,
    // the window locked in between. False, with nothing started, while
    // another runs.
    bool flatten_for(FlattenFor purpose, std::function<FlatOutcome(QImage)> work,
                     std::function<void(FlatOutcome)> done);
    // Flattens the drawing for the eraser stroke that waits for it.
    void flatten_for_eraser();
    // Rotate and flip: the drawing under `transform` becomes the picture.
    void turn_drawing(const QTransform& transform, bool refit, const QString& message);
    void lock_document(bool locked, bool erasing_passes = false);
    // The end of a save or a flattening command: the document unlocked, and
    // whether a close waited for it (close_later then closes the window).
    bool end_work();
    void close_later();
    void warn_flatten_failed();

    ToolState _tool_state;
    // The settings file (settings.json) that keeps the recent files.
    QString _settings_file;
    // The recent files as last read or set here (read on first use).
    mutable std::optional<QStringList> _recent;
    // Writes the settings file, in order (one thread); waited for (queued
    // writes included) when the window goes.
    jobs::Pool _settings_writer{QStringLiteral("editor settings writer"), 1};
    Autosaver* _autosaver = nullptr;
    QTimer* _autosave_timer = nullptr;
    NewCanvasHook _new_canvas_hook;
    SaveJob* _save_job = nullptr;
    FlattenJob* _flatten_job = nullptr;
    // What a save or a flattening command leaves unusable while it runs.
    QActionGroup* _document_actions = nullptr;
    // The document's file as last opened or saved here.
    platform::OpenedFile _opened_file;
    // The photo the document was opened from (empty for a new sheet or a
    // paste): a save over it keeps its first state and what it carries.
    QString _opened_source;
    bool _save_names_file = false;
    bool _close_after_work = false;
    // Reads pictures being opened; declared last, so it ends (and lands
    // nothing) before the rest of the window goes.
    WorkerLane _open_lane;
};

}  // namespace visual_editor

// The component's one name at the top level.
using VisualEditorWindow = visual_editor::VisualEditorWindow;
