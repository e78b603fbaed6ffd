#pragma once
// The visual editor's document: a canvas sheet of a chosen size with its
// border, an optional base picture, the annotations, the crop band, the
// drawing preview, the import in progress and one undo history. It never
// reads input: the canvas and the window call its operations. It owns every
// item in it; items out of it are kept by the undo commands that name them.
// Interface thread only.
#include "app/visual_editor/canvas_scene.h"
#include "app/visual_editor/flat_picture.h"
#include "app/visual_editor/item_ownership.h"
#include "app/visual_editor/items.h"

#include <QFutureWatcher>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QUndoStack>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace visual_editor {

namespace detail {

// The canvas outline, drawn over everything.
class CanvasBorderItem : public QGraphicsRectItem {
public:
    enum { Type = CanvasBorderType };
    explicit CanvasBorderItem(const QRectF& rect);
    int type() const override { return Type; }
};

inline constexpr int DEFAULT_FONT_SIZE = 18;

}  // namespace detail

QPen _make_pen(const QColor& color, int width);
QPen _make_rect_pen(const QColor& color, int width);

class EditorScene : public QGraphicsScene, public CanvasScene {
    Q_OBJECT
public:
    explicit EditorScene(QObject* parent = nullptr);
    ~EditorScene() override;

    // The document's history; the window builds Undo and Redo from it.
    QUndoStack* const undo_stack;

    QRectF canvas_rect() const override { return _canvas_rect; }
    std::optional<QRectF> selection_rect() const { return _selection_rect; }
    void set_canvas_size(int width, int height);
    void clear_content_items();
    void load_base_pixmap(const QPixmap& pixmap);
    bool has_content() const;

    void delete_selected() override;
    void duplicate_selected() override;

    void show_line_preview(const QPointF& start, const QPointF& end, const QColor& color, int width) override;
    void show_arrow_preview(const QPointF& start, const QPointF& end, const QColor& color, int width) override;
    void show_rect_preview(const QPointF& start, const QPointF& end, const QColor& outline_color, int stroke_width,
                           const std::optional<QColor>& fill_color) override;
    void show_ellipse_preview(const QPointF& start, const QPointF& end, const QColor& outline_color,
                              int stroke_width, const std::optional<QColor>& fill_color) override;
    bool commit_line(const QPointF& start, const QPointF& end, const QColor& color, int width) override;
    bool commit_arrow(const QPointF& start, const QPointF& end, const QColor& color, int width) override;
    bool commit_rect(const QPointF& start, const QPointF& end, const QColor& outline_color, int stroke_width,
                     const std::optional<QColor>& fill_color) override;
    bool commit_ellipse(const QPointF& start, const QPointF& end, const QColor& outline_color, int stroke_width,
                        const std::optional<QColor>& fill_color) override;
    void clear_preview_item() override;

    void set_selection_rect(const std::optional<QRectF>& rect) override;
    void clear_selection_rect() override;
    EditablePixmapItem* add_pasted_pixmap(const QPixmap& pixmap, double x = 20, double y = 20);
    ImportedImageItem* start_floating_import(const QPixmap& pixmap);
    void place_floating_import(const QPointF& scene_pos) override;
    void commit_pending_import() override;
    void cancel_floating_import() override;

    void begin_pencil_stroke(const QPointF& pos, const QColor& color, int width) override;
    void extend_pencil_stroke(const QPointF& pos) override;
    bool commit_pencil_stroke() override;
    EditableTextItem* place_text(const QPointF& pos, const QColor& text_color,
                                 int font_size = detail::DEFAULT_FONT_SIZE) override;
    void discard_text(EditableTextItem* text) override;
    void commit_resize(QGraphicsItem* item, const QRectF& before) override;
    void bring_to_front() override;
    void send_to_back() override;

    // An eraser stroke works on the drawing flattened into one opaque
    // picture, which the scene makes at the stroke's press unless a
    // flattener is set: then the press asks it to have the drawing flattened
    // elsewhere and the stroke, with any that follow meanwhile, waits in a
    // queue until the pictures come (erase_queued_stroke) or none can be
    // made (drop_queued_strokes).
    void begin_eraser_stroke(const QPointF& pos, int radius) override;
    void extend_eraser_stroke(const QPointF& pos) override;
    void commit_eraser_stroke() override;
    void set_eraser_flattener(std::function<void()> flatten) { _eraser_flattener = std::move(flatten); }
    // Whether a stroke waits for its flattened picture.
    bool eraser_waiting() const { return !_queued_strokes.empty(); }
    // The first waiting stroke drawn onto `live`, the flattened drawing that
    // erase_flat made, with `before` as its undo picture; committed when its
    // release came already. The flattener is asked again for the next one.
    void erase_queued_stroke(const QPixmap& before, QImage live);
    void drop_queued_strokes() { _queued_strokes.clear(); }

    // The canvas flattened into an opaque picture of its size, without the
    // crop band, the preview, the import in progress, the outline, selection
    // frames and unfinished placeholder text. Null when the canvas has no
    // area or the picture cannot be allocated. With `keep_alpha`, a document
    // whose base picture has transparency is drawn onto transparency instead
    // of the sheet's white.
    QImage render_to_image(bool keep_alpha = false);
    // render_to_image in two parts, so that the costly one can run on
    // another thread: sheet_plan says what draw_sheet (flat_picture.h, any
    // thread) draws first, then draw_over_sheet draws the rest of the
    // drawing onto that sheet here. Converted to ARGB32, the picture is the
    // one render_to_image gives. The scene must not change in between.
    SheetPlan sheet_plan(bool keep_alpha = false) const;
    void draw_over_sheet(QImage& sheet, const SheetPlan& plan);
    // The drawing as layers to flatten on another thread (see flat_picture):
    // as render_to_image draws it, without copying the pictures. None during
    // an eraser stroke or when the canvas has no area.
    std::optional<FlatPicture> flat_picture();
    // The pixels of the document's pictures, and of those its history keeps,
    // shared: a command that replaces them can let the last share go on
    // another thread, as freeing a picture of hundreds of megapixels holds
    // the thread for a tenth of a second.
    std::vector<QImage> held_pictures() const;
    // Changes whenever anything that render_to_image draws changes.
    QByteArray content_fingerprint() const;
    // Whether the base picture has an alpha channel.
    bool has_transparency() const { return _base_alpha; }
    bool crop_to_selection();
    bool rotate_left();
    bool rotate_right();
    bool flip(bool horizontal = true);
    // The last parts of the crop and of the turns, given the pictures that
    // crop_flat and turn_flat (flat_edits.h) made of the flattened drawing:
    // the new base picture loaded, the band gone; the crop is one undo step.
    void apply_crop(const QPixmap& before, const QPixmap& after);
    void load_turned(const QPixmap& turned);

    QList<QGraphicsItem*> fixed_items() const override;
    QGraphicsItem* preview_item() const { return _preview_item; }
    ImportedImageItem* import_item() const { return _import_item; }
    CanvasBackgroundItem* background_item() const { return _background_item; }
    QGraphicsItem* border_item() const { return _border_item; }
    int next_shape_z() const { return _next_shape_z; }
    int next_text_z() const { return _next_text_z; }

    // Undo and redo of a crop or eraser step: loads the picture but keeps
    // the history.
    void replay_base_pixmap(const QPixmap& pixmap);

Q_SIGNALS:
    void imageLoaded(int width, int height);
    void sceneChangedForExport();
    // The crop band's rectangle (QRectF, clipped to the canvas) or a null
    // QVariant when there is none.
    void selectionChangedRect(const QVariant& rect);
    // The canvas could not be flattened (no area, or too large for memory);
    // the operation that needed it changed nothing.
    void flattenFailed();

private:
    // The scene as the flattening draws it while this lives: the overlays
    // hidden, texts bare, nothing selected, pictures without the view's
    // cache, and `left_out` (drawn elsewhere) hidden too.
    class PicturePose;
    // The plan's size and transparency, no picture drawn first.
    SheetPlan bare_sheet_plan(bool keep_alpha) const;

    // Adds the item on its layer ("shape" or "text") as one undo step.
    void _push_item(QGraphicsItem* item, const QString& label, const QString& z_layer = QStringLiteral("shape"));
    // One dab of the eraser stroke under way.
    void _erase_circle(const QPointF& pos);
    bool is_canvas_item(const QGraphicsItem* item) const;
    void set_scene_rect_from_canvas();
    void drop(QGraphicsItem* item);
    bool load_transformed(const QTransform& transform);
    void set_preview(QGraphicsItem* item);
    static QGraphicsItem* make_box(bool ellipse, const QPointF& start, const QPointF& end, const QColor& outline_color,
                                   int stroke_width, const std::optional<QColor>& fill_color);
    bool commit_box(bool ellipse, const QPointF& start, const QPointF& end, const QColor& outline_color,
                    int stroke_width, const std::optional<QColor>& fill_color);
    std::optional<QImage> flatten_or_report(bool keep_alpha);
    // Replaces the content with the flattened drawing `before` and starts a
    // stroke that paints into `live`, a picture of the same pixels.
    void start_live_stroke(const QPixmap& before, QImage live, int radius);
    void commit_live_stroke();

    QRectF _canvas_rect;
    CanvasBackgroundItem* _background_item = nullptr;
    QGraphicsRectItem* _border_item = nullptr;
    SelectionRectItem* _selection_item = nullptr;
    std::optional<QRectF> _selection_rect;
    QGraphicsItem* _preview_item = nullptr;
    ImportedImageItem* _import_item = nullptr;
    int _next_shape_z;
    int _next_text_z;
    bool _replaying = false;
    bool _base_alpha = false;

    QPainterPath _pencil_path;
    std::vector<QPointF> _pencil_points;

    // A stroke that waits for its picture: its dabs so far, and whether its
    // release came.
    struct QueuedStroke {
        int radius = 0;
        std::vector<QPointF> dabs;
        bool ended = false;
    };
    std::function<void()> _eraser_flattener;
    std::deque<QueuedStroke> _queued_strokes;
    std::optional<QPixmap> _eraser_before;
    int _eraser_radius = 0;
    // Held during a stroke, so the working item outlives anything that
    // takes it out of the scene meanwhile.
    ItemRef _eraser_base_item;
};

// The sheet a worker drew for `plan`, taken out of `sheet` (so drawing onto
// it copies nothing) with the rest of `scene`'s drawing drawn over it; null
// when the scene is gone. Leaves the watcher and the plan empty.
QImage take_drawn_sheet(QFutureWatcher<QImage>& sheet, EditorScene* scene, SheetPlan& plan);
// The same for a sheet already taken (held nowhere else).
QImage take_drawn_sheet(QImage sheet, EditorScene* scene, SheetPlan& plan);

}  // namespace visual_editor
