#pragma once
// The drawing as layers that can be flattened on any thread: the pictures
// (shared with the scene, not copied) and each annotation, painted on the
// interface thread into an image only as large as the area it covers. Taking one is cheap however large the canvas; composing it costs what
// a flattening costs, away from the interface thread.
#include <QImage>
#include <QSize>
#include <QTransform>

#include <vector>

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

}  // namespace visual_editor
