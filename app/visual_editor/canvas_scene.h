#pragma once
// What the canvas asks of its scene and its window. The editor scene and the
// editor window implement these; the canvas finds them by casting the view's
// scene and its top-level window each time, and does less when either is
// missing.
#include "app/visual_editor/tools.h"

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace visual_editor {

class EditableTextItem;

class CanvasScene {
public:
    virtual ~CanvasScene() = default;

    virtual QRectF canvas_rect() const = 0;

    virtual void clear_selection_rect() = 0;
    virtual void set_selection_rect(const std::optional<QRectF>& rect) = 0;

    virtual void show_line_preview(const QPointF& start, const QPointF& end, const QColor& color, int width) = 0;
    virtual void show_arrow_preview(const QPointF& start, const QPointF& end, const QColor& color, int width) = 0;
    virtual void show_rect_preview(const QPointF& start, const QPointF& end, const QColor& outline_color,
                                   int stroke_width, const std::optional<QColor>& fill_color) = 0;
    virtual void show_ellipse_preview(const QPointF& start, const QPointF& end, const QColor& outline_color,
                                      int stroke_width, const std::optional<QColor>& fill_color) = 0;
    virtual bool commit_line(const QPointF& start, const QPointF& end, const QColor& color, int width) = 0;
    virtual bool commit_arrow(const QPointF& start, const QPointF& end, const QColor& color, int width) = 0;
    virtual bool commit_rect(const QPointF& start, const QPointF& end, const QColor& outline_color, int stroke_width,
                             const std::optional<QColor>& fill_color) = 0;
    virtual bool commit_ellipse(const QPointF& start, const QPointF& end, const QColor& outline_color,
                                int stroke_width, const std::optional<QColor>& fill_color) = 0;
    // Removes (and frees) the drawing preview, if any.
    virtual void clear_preview_item() = 0;

    virtual void begin_pencil_stroke(const QPointF& pos, const QColor& color, int width) = 0;
    virtual void extend_pencil_stroke(const QPointF& pos) = 0;
    virtual bool commit_pencil_stroke() = 0;
    virtual void begin_eraser_stroke(const QPointF& pos, int radius) = 0;
    virtual void extend_eraser_stroke(const QPointF& pos) = 0;
    virtual void commit_eraser_stroke() = 0;

    virtual EditableTextItem* place_text(const QPointF& pos, const QColor& text_color, int font_size = 18) = 0;
    // Takes a text left empty off the canvas, keeping the history in step:
    // a new text goes with its "Add Text" step, an older one by a delete step.
    virtual void discard_text(EditableTextItem* text) = 0;

    virtual void place_floating_import(const QPointF& scene_pos) = 0;
    virtual void commit_pending_import() = 0;
    virtual void cancel_floating_import() = 0;

    // Records a finished handle drag of `item` (a rectangle or ellipse) as
    // one undo step; nothing when its rectangle is still `before`.
    virtual void commit_resize(QGraphicsItem* item, const QRectF& before) = 0;

    virtual void bring_to_front() = 0;
    virtual void send_to_back() = 0;
    virtual void delete_selected() = 0;
    virtual void duplicate_selected() = 0;

    // The sheet, the outline, the crop band, the preview and the current
    // import, those present: never targets of the item menu.
    virtual QList<QGraphicsItem*> fixed_items() const = 0;
};

// The window side: the tool settings record, or none.
class ToolStateSource {
public:
    virtual ~ToolStateSource() = default;
    virtual ToolState* tool_state() = 0;
};

}  // namespace visual_editor
