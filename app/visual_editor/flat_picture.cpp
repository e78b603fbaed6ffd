#include "app/visual_editor/flat_picture.h"

#include "app/platform/memory_pages.h"

#include <QPainter>

namespace visual_editor {

QImage compose(const FlatPicture& picture) {
    // Painted as opaque RGB32 and relabelled ARGB32, as the scene's flattening.
    QImage image = draw_sheet(SheetPlan{picture.size, false, std::nullopt});
    if (image.isNull()) return {};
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

QImage draw_sheet(const SheetPlan& plan) {
    if (plan.size.isEmpty()) return {};
    QImage image(plan.size, plan.transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return {};  // too large to allocate
    {
        // Mapping the fresh pages would otherwise cost as much as the painting.
        platform::PageMapper pages(image.bits(), std::size_t(image.sizeInBytes()));
        image.fill(plan.transparent ? QColor(Qt::transparent) : QColor(QStringLiteral("#ffffff")));
    }
    if (!plan.base) return image;
    // The painter as the scene's render hands it to the item: clipped to the
    // picture, the item's transform, its opacity and its smoothing.
    const SheetPicture& base = *plan.base;
    QPainter painter(&image);
    painter.setClipRect(QRectF(image.rect()), Qt::IntersectClip);
    painter.setWorldTransform(base.transform);
    painter.setOpacity(base.opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, base.smooth);
    painter.drawImage(base.offset, base.image);
    painter.end();
    return image;
}

}  // namespace visual_editor
