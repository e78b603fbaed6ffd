#include "app/visual_editor/flat_picture.h"

#include "app/platform/memory_pages.h"

#include <QPainter>

namespace visual_editor {

QImage compose(const FlatPicture& picture) {
    if (picture.size.isEmpty()) return {};
    // Painted as opaque RGB32 and relabelled ARGB32, as the scene's flattening.
    QImage image(picture.size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    {
        platform::PageMapper pages(image.bits(), std::size_t(image.sizeInBytes()));
        image.fill(QColor(QStringLiteral("#ffffff")));
    }
    QPainter painter(&image);
    for (const FlatLayer& layer : picture.layers) {
        painter.setTransform(layer.transform);
        painter.setOpacity(layer.opacity);
        painter.drawImage(layer.target, layer.image);
    }
    painter.end();
    image.convertTo(QImage::Format_ARGB32);
    return image;
}

}  // namespace visual_editor
