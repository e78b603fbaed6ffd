// The scene's flattening and the operations built on it: the eraser, the
// crop, the rotations and the mirror.
#include "app/visual_editor/scene.h"

#include "app/visual_editor/constants.h"
#include "app/visual_editor/flat_edits.h"
#include "app/visual_editor/scene_commands.h"

#include <QCryptographicHash>
#include <QGraphicsEffect>
#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSignalBlocker>
#include <QTransform>

namespace visual_editor {

// Puts the scene into the state in which it is painted as a plain picture, for as long as the
// object lives, and puts it back in the destructor. What it changed is recorded in the members, so
// only that is undone. The scene must outlive it, since it holds a reference.
class EditorScene::PicturePose {
public:
    explicit PicturePose(EditorScene& scene, QGraphicsItem* left_out = nullptr) : _scene(scene) {
        // The sheet goes too: the picture starts as the sheet's white, and
        // the sheet's outline would otherwise draw a grey line along two edges.
        const std::initializer_list<QGraphicsItem*> overlays = {scene._selection_item, scene._preview_item,
                                                                scene._import_item, scene._border_item,
                                                                scene._background_item};
        // Only overlays that are visible now are recorded, so one that was already hidden stays
        // hidden when the pose ends. Null overlays are passed over.
        for (QGraphicsItem* item : overlays) {
            if (item && item->isVisible()) {
                item->setVisible(false);
                _hidden.push_back(item);
            }
        }
        // Selection frames and placeholder text are the editor's, not the
        // picture's. Texts are not hidden: hiding would take an edited text's
        // focus and end its editing.
        const QList<QGraphicsItem*> all = scene.items();
        for (QGraphicsItem* item : all) {
            if (auto* text = qgraphicsitem_cast<EditableTextItem*>(item)) {
                text->set_bare_paint(true);
                _texts.push_back(text);
            } else if (auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item)) {
                // A cache at full size would double the memory; the canvas
                // asks for it again when it next paints.
                picture->set_view_cache(false);
            }
        }
        _selected = scene.selectedItems();
        {
            // Without the blocker each deselection would emit selectionChanged, though for the
            // user the selection has not changed. The block ends with this scope, before the
            // left-out item is hidden.
            const QSignalBlocker quiet(&scene);
            for (QGraphicsItem* item : _selected) item->setSelected(false);
        }
        // After the selection: hiding a selected item would tell of its
        // deselection.
        if (left_out && left_out->isVisible()) {
            left_out->setVisible(false);
            _left_out = left_out;
        }
    }

    // Visibility comes back before the selection because Qt does not select an invisible item:
    // with the order reversed, a selected picture that was left out would lose its selection. The
    // signals are blocked again, so the round trip stays silent.
    ~PicturePose() {
        if (_left_out) _left_out->setVisible(true);
        for (QGraphicsItem* item : _hidden) item->setVisible(true);
        for (EditableTextItem* text : _texts) text->set_bare_paint(false);
        const QSignalBlocker quiet(&_scene);
        for (QGraphicsItem* item : _selected) item->setSelected(true);
    }

    // A copy would restore the same items a second time, possibly after they had changed again.
    PicturePose(const PicturePose&) = delete;
    PicturePose& operator=(const PicturePose&) = delete;

private:
    EditorScene& _scene;
    std::vector<QGraphicsItem*> _hidden;
    std::vector<EditableTextItem*> _texts;
    QList<QGraphicsItem*> _selected;
    QGraphicsItem* _left_out = nullptr;
};

// Draws in two steps: a sheet from a plan that names no base picture, then all visible content
// over it. A null sheet is not drawn on, as draw_over_sheet returns at once; flatten_or_report is
// the caller that turns a null result into a signal.
QImage EditorScene::render_to_image(bool keep_alpha) {
    // The whole drawing is drawn here, the lowest picture too.
    const SheetPlan plan = bare_sheet_plan(keep_alpha);
    QImage image = draw_sheet(plan);
    draw_over_sheet(image, plan);
    // Painted as opaque RGB32 (ARGB32 is painted many times slower) and
    // relabelled ARGB32 in place: the pixels are the same.
    return as_flattened(std::move(image));
}

// Fractions of the canvas size are cut off, so 800.9 by 600 gives 800 by 600. If either side comes
// out below 1 the plan is returned as it was made, and sheet_plan recognises that by its empty
// size.
SheetPlan EditorScene::bare_sheet_plan(bool keep_alpha) const {
    SheetPlan plan;
    const int width = static_cast<int>(_canvas_rect.width());
    const int height = static_cast<int>(_canvas_rect.height());
    if (width <= 0 || height <= 0) return plan;
    plan.size = QSize(width, height);
    // Only a transparent picture that is to stay so is painted with alpha.
    plan.transparent = keep_alpha && _base_alpha;
    return plan;
}

// Adds to the bare plan the one picture that may be painted along with the sheet, ahead of the
// other items. A plan without a base is still valid: draw_over_sheet then paints everything.
SheetPlan EditorScene::sheet_plan(bool keep_alpha) const {
    SheetPlan plan = bare_sheet_plan(keep_alpha);
    if (plan.size.isEmpty()) return plan;
    // The scene's render paints its background, then the items from the
    // lowest up: a picture that is the lowest thing drawn can be drawn first
    // anywhere. A picture being erased changes under the stroke.
    if (backgroundBrush().style() != Qt::NoBrush) return plan;
    // The first visible item that is not a canvas item decides: it becomes the base or ends the
    // search. Going on to a higher picture would be wrong, because painting that one first would
    // put it beneath items it should cover.
    for (QGraphicsItem* item : items(Qt::AscendingOrder)) {
        if (is_canvas_item(item) || !item->isVisible()) continue;
        auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item);
        // The plan carries pixels, offset, transform and opacity, but neither an effect nor
        // children, so a picture with either is left to the scene's own render.
        if (!picture || picture->is_live() || picture->graphicsEffect() || !picture->childItems().isEmpty()) break;
        // The added translation makes the canvas corner the image's origin: with the canvas at
        // (10, 20), a point at (15, 30) in the scene lands on (5, 10). The item pointer goes along
        // so that draw_over_sheet can find the picture again and leave it out.
        plan.base = SheetPicture{picture->pixmap().toImage(), picture->offset(),
                                 item->sceneTransform() * QTransform::fromTranslate(-_canvas_rect.x(), -_canvas_rect.y()),
                                 item->effectiveOpacity(), picture->transformationMode() == Qt::SmoothTransformation,
                                 item};
        break;
    }
    return plan;
}

// Takes the image out of the watcher's future, waiting if it is not finished, so the watcher must
// hold a valid future. The result can be taken only once, which is why the watcher is then given
// an empty future.
QImage take_drawn_sheet(QFutureWatcher<QImage>& sheet, EditorScene* scene, SheetPlan& plan) {
    QImage picture = sheet.future().takeResult();
    sheet.setFuture(QFuture<QImage>());
    return take_drawn_sheet(std::move(picture), scene, plan);
}

// Finishes a sheet that was drawn from the plan. With no scene left the result is a null image.
// The plan is cleared in both cases, so it cannot be used for a second sheet and keeps no item
// pointer.
QImage take_drawn_sheet(QImage picture, EditorScene* scene, SheetPlan& plan) {
    if (scene) scene->draw_over_sheet(picture, plan);
    else picture = QImage();
    plan = SheetPlan();
    return picture;
}

void EditorScene::draw_over_sheet(QImage& sheet, const SheetPlan& plan) {
    if (sheet.isNull()) return;
    QGraphicsItem* base = nullptr;
    if (plan.base) {
        // The item may have been deleted since the plan was made, so its pointer is only compared
        // with the items now in the scene and not followed. If it is not found, nothing is left
        // out.
        for (QGraphicsItem* item : items()) {
            if (item == plan.base->item) base = item;
        }
    }
    // The base is already in the sheet; painting it again would blend a translucent picture twice.
    // The pose has to last until the render is done.
    const PicturePose pose(*this, base);
    QPainter painter(&sheet);
    render(&painter, QRectF(sheet.rect()), _canvas_rect);
    painter.end();
}

namespace {

// An annotation painted alone, at full strength, into a transparent image
// over the part of the canvas it covers; none when it covers none of it. The
// layer fades it as a whole, as the scene draws a translucent item from its
// cache.
std::optional<FlatLayer> paint_annotation(QGraphicsItem* item, const QRectF& canvas) {
    // The area is rounded outwards so that partly covered edge pixels are kept: edges at 10.4 and
    // 20.2 become 10 and 21, a width of 11.
    const QRect area = item->sceneBoundingRect().intersected(canvas).toAlignedRect();
    if (area.isEmpty()) return std::nullopt;
    QImage alone(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (alone.isNull()) return std::nullopt;
    alone.fill(Qt::transparent);
    // Outside a scene render nobody fills in the style option, so the exposed area is set by hand
    // to the whole item.
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->boundingRect();
    option.rect = option.exposedRect.toAlignedRect();
    QPainter painter(&alone);
    // Shifts the area's corner to the small image's origin. The layer returned below carries the
    // opposite shift, so the two cancel and the annotation lands where it was in the scene.
    painter.setTransform(item->sceneTransform() * QTransform::fromTranslate(-area.x(), -area.y()));
    item->paint(&painter, &option, nullptr);
    painter.end();
    return FlatLayer{std::move(alone), QRectF(QPointF(0, 0), QSizeF(area.size())),
                     QTransform::fromTranslate(area.x(), area.y()), item->effectiveOpacity()};
}

}  // namespace

// Lists the content as separate layers, lowest first, instead of painting it into one image. There
// is no result for a canvas without a whole pixel or while a picture is being erased.
std::optional<FlatPicture> EditorScene::flat_picture() {
    const int width = static_cast<int>(_canvas_rect.width());
    const int height = static_cast<int>(_canvas_rect.height());
    if (width <= 0 || height <= 0) return std::nullopt;
    const QList<QGraphicsItem*> all = items(Qt::AscendingOrder);
    // Checked before texts and selection are touched, so this early return has nothing to restore.
    for (QGraphicsItem* item : all) {
        auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item);
        if (picture && picture->is_live()) return std::nullopt;
    }
    // Drawn as the flattening draws them: no selection frames, texts bare.
    std::vector<EditableTextItem*> texts;
    for (QGraphicsItem* item : all) {
        if (auto* text = qgraphicsitem_cast<EditableTextItem*>(item)) {
            text->set_bare_paint(true);
            texts.push_back(text);
        }
    }
    // The selection is dropped silently and set again below. Overlays need no hiding here, since
    // the loop skips canvas items rather than rendering the scene.
    const QList<QGraphicsItem*> selected = selectedItems();
    {
        const QSignalBlocker quiet(this);
        for (QGraphicsItem* item : selected) item->setSelected(false);
    }
    FlatPicture out;
    out.size = QSize(width, height);
    for (QGraphicsItem* item : all) {
        if (is_canvas_item(item) || !item->isVisible()) continue;
        if (auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item)) {
            // The pixmap's own pixels, shared rather than copied.
            const QPixmap pixmap = picture->pixmap();
            out.layers.push_back({pixmap.toImage(), QRectF(picture->offset(), QSizeF(pixmap.size())),
                                  item->sceneTransform(), item->effectiveOpacity()});
        } else if (auto* imported = qgraphicsitem_cast<ImportedImageItem*>(item)) {
            // The target is the display size rounded to whole pixels, so 100.4 by 50.6 is drawn as
            // 100 by 51. The image itself stays at its own size.
            out.layers.push_back({imported->pixmap().toImage(), QRectF(QRectF(QPointF(), imported->display_size()).toRect()),
                                  item->sceneTransform(), item->effectiveOpacity()});
        } else if (std::optional<FlatLayer> layer = paint_annotation(item, _canvas_rect)) {
            out.layers.push_back(std::move(*layer));
        }
    }
    for (EditableTextItem* text : texts) text->set_bare_paint(false);
    {
        const QSignalBlocker quiet(this);
        for (QGraphicsItem* item : selected) item->setSelected(true);
    }
    return out;
}

// Collects the pictures held by the scene's items and by the crop and eraser steps. The same
// picture can appear more than once, for instance as the canvas picture and as the last step's
// result.
std::vector<QImage> EditorScene::held_pictures() const {
    std::vector<QImage> held;
    for (QGraphicsItem* item : items()) {
        if (auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item)) {
            held.push_back(picture->pixmap().toImage());
        } else if (auto* imported = qgraphicsitem_cast<ImportedImageItem*>(item)) {
            held.push_back(imported->pixmap().toImage());
        }
    }
    // count() includes undone steps that can still be redone, so their pictures are listed too.
    for (int i = 0; i < undo_stack->count(); ++i) {
        if (const auto* step = dynamic_cast<const scene_commands::CropCommand*>(undo_stack->command(i))) {
            held.push_back(step->before().toImage());
            held.push_back(step->after().toImage());
        }
    }
    return held;
}

// Hashes the canvas and each content item in stacking order, so moving, restyling or restacking an
// item gives another value. Selection is not written.
QByteArray EditorScene::content_fingerprint() const {
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out << _canvas_rect;
    for (QGraphicsItem* item : items(Qt::AscendingOrder)) {
        if (is_canvas_item(item)) continue;
        out << item->type() << item->isVisible() << item->pos() << item->zValue() << item->opacity()
            << item->transform() << item->boundingRect();
        if (auto* picture = qgraphicsitem_cast<EditablePixmapItem*>(item)) {
            // The cache key stands in for the pixels, which would be slow to hash. Equal pixels in
            // separately made pixmaps have different keys, and keys mean nothing in another run,
            // so compare fingerprints within one run only.
            out << picture->pixmap().cacheKey() << picture->is_live() << picture->offset();
        } else if (auto* imported = qgraphicsitem_cast<ImportedImageItem*>(item)) {
            out << imported->pixmap().cacheKey() << imported->display_size() << imported->state();
        } else if (auto* text = qgraphicsitem_cast<EditableTextItem*>(item)) {
            // A text without a fixed height writes -1, which keeps the field present in the
            // stream.
            out << text->toHtml() << text->textWidth() << text->fixed_height().value_or(-1.0);
        } else if (auto* shape = dynamic_cast<QAbstractGraphicsShapeItem*>(item)) {
            out << shape->pen() << shape->brush();
            if (auto* path = dynamic_cast<QGraphicsPathItem*>(item)) out << path->path();
            if (auto* rect = dynamic_cast<QGraphicsRectItem*>(item)) out << rect->rect();
            if (auto* ellipse = dynamic_cast<QGraphicsEllipseItem*>(item)) out << ellipse->rect();
        } else if (auto* line = qgraphicsitem_cast<EditableLineItem*>(item)) {
            out << line->line() << line->pen();
        }
    }
    return QCryptographicHash::hash(state, QCryptographicHash::Sha1);
}

std::optional<QImage> EditorScene::flatten_or_report(bool keep_alpha) {
    QImage image = render_to_image(keep_alpha);
    if (image.isNull()) {
        Q_EMIT flattenFailed();
        return std::nullopt;
    }
    return image;
}

// Returns false in three cases, but only a failed cut emits flattenFailed; a missing selection and
// a cut that yields no picture are silent.
bool EditorScene::crop_to_selection() {
    if (!_selection_rect) return false;
    FlatOutcome cut = crop_flat(render_to_image(true), *_selection_rect);
    if (!cut) {
        Q_EMIT flattenFailed();
        return false;
    }
    FlatPictures& pictures = cut.value();
    if (pictures.picture.isNull()) return false;
    apply_crop(as_pixmap(std::move(pictures.before)), as_pixmap(std::move(pictures.picture)));
    return true;
}

// The result is loaded before the push because QUndoStack::push calls redo at once, and
// CropCommand's first redo does nothing.
void EditorScene::apply_crop(const QPixmap& before, const QPixmap& after) {
    load_base_pixmap(after);
    clear_selection_rect();
    undo_stack->push(new scene_commands::CropCommand(this, before, after));
}

// Shared by the rotations and the mirror: the drawing is flattened with its transparency kept,
// turned, then loaded as the new base. Unlike apply_crop, no undo command is pushed here.
bool EditorScene::load_transformed(const QTransform& transform) {
    FlatOutcome turned = turn_flat(render_to_image(true), transform);
    if (!turned) {
        Q_EMIT flattenFailed();
        return false;
    }
    load_turned(as_pixmap(std::move(turned.value().picture)));
    return true;
}

void EditorScene::load_turned(const QPixmap& turned) {
    load_base_pixmap(turned);
    clear_selection_rect();
}

bool EditorScene::rotate_left() {
    return load_transformed(quarter_turn(false));
}

bool EditorScene::rotate_right() {
    return load_transformed(quarter_turn(true));
}

bool EditorScene::flip(bool horizontal) {
    return load_transformed(mirror(horizontal));
}

// ---- eraser ----

void EditorScene::begin_eraser_stroke(const QPointF& pos, int radius) {
    // With a flattener set, the stroke is only queued here and painted later by
    // erase_queued_stroke; otherwise the picture is flattened on the spot. The radius is stored
    // with the stroke, so a later change of setting does not alter it.
    if (_eraser_flattener) {
        _queued_strokes.push_back({radius, {pos}, false});
        // Later strokes wait for the one before them.
        if (_queued_strokes.size() == 1) _eraser_flattener();
        return;
    }
    // The eraser paints the sheet's white: it works on the opaque picture.
    std::optional<QImage> flat = flatten_or_report(false);
    if (!flat) return;
    // Dabs paint fast on opaque RGB32; the pixels are unchanged.
    flat->convertTo(QImage::Format_RGB32);
    // Must be made before the image is moved into the live stroke on the next line.
    const QPixmap before = QPixmap::fromImage(*flat);
    start_live_stroke(before, std::move(*flat), radius);
    _erase_circle(pos);
}

// Starts the oldest queued stroke on its flattened picture and replays the dabs gathered
// meanwhile. A stroke not yet ended stays live, and extend_eraser_stroke then paints straight into
// it.
void EditorScene::erase_queued_stroke(const QPixmap& before, QImage live) {
    if (_queued_strokes.empty()) return;
    const QueuedStroke stroke = std::move(_queued_strokes.front());
    _queued_strokes.pop_front();
    start_live_stroke(before, std::move(live), stroke.radius);
    for (const QPointF& pos : stroke.dabs) _erase_circle(pos);
    if (stroke.ended) commit_live_stroke();
    // Asked for only after the commit above, so that the next stroke's picture contains this one.
    if (!_queued_strokes.empty() && _eraser_flattener) _eraser_flattener();
}

// Replaces the content with a single flat picture and opens it for painting. From here until the
// commit, a set `_eraser_before` marks the stroke as running.
void EditorScene::start_live_stroke(const QPixmap& before, QImage live, int radius) {
    clear_content_items();
    set_canvas_size(live.width(), live.height());
    auto* base = new EditablePixmapItem(before);
    base->setPos(0, 0);
    base->setZValue(Z_BASE_IMAGE);
    base->setFlags(base->flags() & ~QGraphicsItem::ItemIsMovable);
    addItem(base);
    // Dabs paint into the working picture in place, while `before` stays
    // untouched for the undo step.
    base->begin_live_edit(std::move(live));
    _eraser_before = before;
    _eraser_radius = radius;
    _eraser_base_item = ItemRef(base, this);
}

void EditorScene::_erase_circle(const QPointF& pos) {
    auto* base = static_cast<EditablePixmapItem*>(_eraser_base_item.get());
    if (!_eraser_before || !base) return;
    const int r = _eraser_radius;
    // The corner is cut to whole pixels: position (50.6, 40.2) with radius 10 gives a 20 by 20
    // square at (40, 30).
    const QRect dab(static_cast<int>(pos.x() - r), static_cast<int>(pos.y() - r), 2 * r, 2 * r);
    // The second argument is the area touched, one pixel wider on each side because antialiasing
    // can colour pixels just beyond the dab.
    base->paint_live(
        [&dab](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(QStringLiteral("#ffffff")));
            painter.drawEllipse(dab);
        },
        dab.adjusted(-1, -1, 1, 1));
}

void EditorScene::extend_eraser_stroke(const QPointF& pos) {
    // While strokes are queued, movement belongs to the newest one. Positions that arrive after it
    // has ended are dropped.
    if (!_queued_strokes.empty()) {
        if (!_queued_strokes.back().ended) _queued_strokes.back().dabs.push_back(pos);
        return;
    }
    _erase_circle(pos);
}

// A queued stroke is only marked as ended; erase_queued_stroke commits it once its dabs are
// painted.
void EditorScene::commit_eraser_stroke() {
    if (!_queued_strokes.empty()) {
        _queued_strokes.back().ended = true;
        return;
    }
    commit_live_stroke();
}

// Does nothing when no stroke is running, so a second call adds no second undo step. The before
// picture is copied out first, as the reset empties the member.
void EditorScene::commit_live_stroke() {
    if (!_eraser_before) return;
    const QPixmap before = *_eraser_before;
    _eraser_before.reset();
    auto* base = static_cast<EditablePixmapItem*>(_eraser_base_item.get());
    const QPixmap after = base ? base->end_live_edit() : before;
    _eraser_base_item = ItemRef();
    // The item already shows the result, which suits the command's idle first redo. The signal
    // follows the push, so its receivers find the step on the stack.
    undo_stack->push(new scene_commands::CropCommand(this, before, after));
    Q_EMIT sceneChangedForExport();
}

}  // namespace visual_editor
