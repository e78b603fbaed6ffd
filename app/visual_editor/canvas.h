#pragma once
// The editor's view of its scene: turns the active tool's mouse, key and wheel
// input into calls on the scene and on the items, shows each tool's cursor
// and owns the zoom. It keeps no pointer to the scene or the window: it asks
// for them (CanvasScene, ToolStateSource) at each use. Interface thread only.
#include "app/visual_editor/canvas_scene.h"
#include "app/visual_editor/item_ownership.h"
#include "app/visual_editor/items.h"

#include <QGraphicsView>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>

class QMenu;

namespace visual_editor {

namespace detail {
// The tools that draw by press, drag and release with a live preview.
const QStringList& DRAG_DRAW_TOOLS();
// Tool letter -> tool id.
const QHash<int, QString>& KEY_TOOL_MAP();
// While a text is edited, a press within this band of its edge moves it.
inline constexpr double EDGE = 14.0;
}  // namespace detail

class EditorCanvas : public QGraphicsView {
    Q_OBJECT
public:
    // Runs the item menu at a screen position and returns the chosen action
    // (or none). Tests replace it so that no menu blocks.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& global_pos)>;

    explicit EditorCanvas(QWidget* parent = nullptr);

    double zoom_factor() const { return _zoom; }
    QString active_tool() const { return _active_tool; }
    void set_active_tool(const QString& tool_id);

    void set_zoom_factor(double value);
    void zoom_in();
    void zoom_out();
    void zoom_reset();
    void fit_canvas();

    void begin_floating_import(ImportedImageItem* item);
    ImportedImageItem* import_item() const { return _import_item; }

    void set_menu_runner(MenuRunner runner) { _menu_runner = std::move(runner); }

    // While locked (the window saves), the user's mouse, key, wheel, drop
    // and menu input is swallowed, so that nothing in the scene changes; the
    // view still paints, and shortcuts still reach the window's actions.
    // With `erasing_passes`, the eraser's strokes (its left-button presses,
    // the moves and the releases) still reach the scene, which holds them
    // back until it can erase.
    void set_input_locked(bool locked, bool erasing_passes = false) {
        _input_locked = locked;
        _erasing_passes = locked && erasing_passes;
    }
    bool input_locked() const { return _input_locked; }

Q_SIGNALS:
    void zoomChanged(double factor);
    void selectionDragged(const QRectF& rect);
    void floatingImportCancelled();
    void toolChangeRequested(const QString& tool_id);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Draw settings: outline colour, stroke width, fill colour (no outline
    // without the settings record).
    std::tuple<std::optional<QColor>, int, std::optional<QColor>> _get_draw_params() const;
    // The topmost text item under the point; the text being edited.
    EditableTextItem* _text_item_at(const QPointF& sp) const;
    EditableTextItem* _active_text_editing_item() const;
    // The floating import layer dropped, or its pending placement stamped.
    void _cancel_import();
    void _commit_pending();

    // True when the event is the user's input and a save holds the canvas:
    // it is swallowed, passed on only where it must be.
    bool swallowed_while_locked(QEvent* event) const;
    // A left-button press or release, or a move, with the eraser active.
    bool is_eraser_stroke(const QEvent* event) const;
    CanvasScene* editor_scene() const;
    ToolState* tool_settings() const;
    QPointF scene_point(const QMouseEvent* event) const;
    void set_tool_cursor();
    // Forgets an import layer the scene dropped behind the canvas's back.
    void drop_stale_import();
    void clear_text_gestures();
    int eraser_radius() const;
    // A text item under the point, or a selected or edited one whose frame
    // or handle squares are under it.
    EditableTextItem* text_target_at(const QPointF& sp) const;

    // Starts a drag of a handle of a selected rectangle or ellipse under the
    // point; false when there is none.
    bool press_handle(const QPointF& sp);
    void end_handle_drag();
    // Whether anything but the sheet, the base picture and the editor's own
    // marks lies under the point.
    bool annotation_at(const QPointF& sp) const;
    bool press_floating_import(QMouseEvent* event, const QPointF& sp);
    void press_pending_import(QMouseEvent* event, const QPointF& sp);
    void press_text_tool(QMouseEvent* event, const QPointF& sp);
    void move_shape_preview(const QPointF& sp);
    void release_shape(const QPointF& sp);
    bool move_text_tool(QMouseEvent* event, const QPointF& sp);
    void hover_text_tool(const QPointF& sp);

    double _zoom = 1.0;
    QString _active_tool;
    std::optional<QPointF> _drag_origin_scene;
    bool _is_dragging_select = false;
    bool _is_drawing = false;
    bool _is_pencil = false;
    bool _is_erasing = false;
    QPointer<ImportedImageItem> _import_item;
    // Whether a layer was handed over, so that a layer destroyed behind the
    // canvas's back still gets its cursor put back.
    bool _import_held = false;
    // The rectangle or ellipse whose handle is being dragged.
    ItemRef _handle_item;
    QPointer<EditableTextItem> _text_drag_item;
    std::optional<QPointF> _text_drag_start_scene;
    std::optional<QPointF> _text_drag_start_pos;
    QPointer<EditableTextItem> _text_resize_item;
    std::optional<QString> _text_resize_handle;
    std::optional<QPointF> _text_resize_start_scene;
    double _text_resize_start_w = 0.0;
    double _text_resize_start_x = 0.0;
    double _text_resize_start_h = 0.0;
    double _text_resize_start_y = 0.0;

    MenuRunner _menu_runner;
    bool _input_locked = false;
    bool _erasing_passes = false;
};

}  // namespace visual_editor
