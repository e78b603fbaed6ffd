#pragma once
// The drawing as layers that can be flattened on any thread: the pictures
// (shared with the scene, not copied) and each annotation, painted on the
// interface thread into an image only as large as the area it covers. Taking one is cheap however large the canvas; composing it costs what
// a flattening costs, away from the interface thread.
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QTransform>

#include <optional>
#include <vector>

class QGraphicsItem;

namespace visual_editor {

struct FlatLayer {
    QImage image;
    // Where the image goes: drawn into `target` (in the layer's own
    // coordinates) under `transform` (layer to canvas pixels).
    QRectF target;
    QTransform transform;
    double opacity = 1.0;
};

struct FlatPicture {
    QSize size;
    // Lowest first.
    std::vector<FlatLayer> layers;
};

// The picture the layers make on the sheet's white, as EditorScene's
// render_to_image gives it (ARGB32, opaque). Null when it cannot be
// allocated. Any thread.
QImage compose(const FlatPicture& picture);

// The lowest picture of a drawing, as the scene paints its item.
struct SheetPicture {
    QImage image;  // shared with the item's pixmap
    QPointF offset;
    // Item to picture pixels.
    QTransform transform;
    double opacity = 1.0;
    bool smooth = false;
    // The item, which the scene leaves out when it draws the rest.
    const QGraphicsItem* item = nullptr;
};

// The start of the scene's own flattening (render_to_image) that needs no
// scene: the picture's memory, the sheet's white (or transparency) and the
// lowest picture when nothing lies under it. The scene draws the rest over it
// (EditorScene::draw_over_sheet); the pixels are render_to_image's.
struct SheetPlan {
    QSize size;
    bool transparent = false;
    std::optional<SheetPicture> base;
};

// The sheet of the plan, in the format render_to_image paints in (RGB32, or
// ARGB32_Premultiplied when transparent), with the base picture drawn. Null
// when it cannot be allocated. Any thread.
QImage draw_sheet(const SheetPlan& plan);

}  // namespace visual_editor
