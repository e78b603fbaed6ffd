#include "app/visual_editor/flat_edits.h"

namespace visual_editor {

namespace {

bool has_translucent_pixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) return true;
        }
    }
    return false;
}

// The picture (ARGB32) in the format a pixmap keeps it in: an opaque one
// relabelled RGB32, a translucent one premultiplied, as QPixmap::fromImage
// decides after its own look at the alpha.
QImage pixmap_ready(QImage image) {
    if (image.isNull()) return image;
    if (has_translucent_pixel(image)) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    } else {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

}  // namespace

platform::Error flatten_failure() {
    return platform::Error::worded(QStringLiteral("Not enough memory to flatten the canvas."));
}

QImage as_flattened(QImage sheet) {
    // Painted as RGB32 (or premultiplied), relabelled or converted in place.
    sheet.convertTo(QImage::Format_ARGB32);
    return sheet;
}

FlatOutcome crop_flat(QImage flat, const QRectF& band) {
    if (flat.isNull()) return flatten_failure();
    const QRect area = band.toAlignedRect().intersected(flat.rect());
    if (area.isEmpty() || area.width() < 2 || area.height() < 2) return FlatPictures{};
    QImage after = flat.copy(area);
    if (after.isNull()) return flatten_failure();
    return FlatPictures{pixmap_ready(std::move(after)), pixmap_ready(std::move(flat))};
}

FlatOutcome turn_flat(QImage flat, const QTransform& transform) {
    if (flat.isNull()) return flatten_failure();
    QImage turned = flat.transformed(transform, Qt::SmoothTransformation);
    flat = QImage();
    if (turned.isNull()) return flatten_failure();
    return FlatPictures{pixmap_ready(std::move(turned)), {}};
}

QTransform quarter_turn(bool right) {
    return QTransform().rotate(right ? 90 : -90);
}

QTransform mirror(bool horizontal) {
    return horizontal ? QTransform::fromScale(-1, 1) : QTransform::fromScale(1, -1);
}

FlatOutcome whole_flat(QImage flat) {
    if (flat.isNull()) return flatten_failure();
    return FlatPictures{std::move(flat), {}};
}

FlatOutcome erase_flat(QImage flat) {
    if (flat.isNull()) return flatten_failure();
    // The flattened drawing is opaque: the pixels are unchanged.
    flat.convertTo(QImage::Format_RGB32);
    // Copied here, so that the first dab does not copy the picture.
    QImage before = flat.copy();
    if (before.isNull()) return flatten_failure();
    return FlatPictures{std::move(flat), std::move(before)};
}

QPixmap as_pixmap(QImage picture) {
    // The alpha has been looked at already.
    return QPixmap::fromImage(std::move(picture), Qt::NoOpaqueDetection);
}

}  // namespace visual_editor
