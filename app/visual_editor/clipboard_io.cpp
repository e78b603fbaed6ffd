/*
 * Moves images between the editor and the system clipboard through Qt. Reading tries the
 * ready-made image, then the pixmap, then the raw mime data, and stops at the first that is not
 * null. The presence test decodes nothing when the mime data already claims an image, so a caller
 * must still handle an empty read.
 */
#include "app/visual_editor/clipboard_io.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace visual_editor {

bool clipboard_has_image() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard->mimeData();
    if (!mime) return false;
    if (mime->hasImage()) return true;
    return !clipboard->pixmap().isNull();
}

std::optional<QImage> get_clipboard_image() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QImage image = clipboard->image();
    if (!image.isNull()) return image;
    const QPixmap pixmap = clipboard->pixmap();
    if (!pixmap.isNull()) return pixmap.toImage();
    const QMimeData* mime = clipboard->mimeData();
    if (mime && mime->hasImage()) {
        const QVariant data = mime->imageData();
        // The exact type is compared because a pixmap may also count as convertible to an image;
        // it belongs to the branch below.
        if (data.canConvert<QImage>() && data.metaType().id() == QMetaType::QImage) {
            const QImage from_mime = data.value<QImage>();
            if (!from_mime.isNull()) return from_mime;
        } else if (data.metaType().id() == QMetaType::QPixmap) {
            const QPixmap from_mime = data.value<QPixmap>();
            if (!from_mime.isNull()) return from_mime.toImage();
        }
    }
    return std::nullopt;
}

void set_clipboard_pixmap(const QPixmap& pixmap) {
    QGuiApplication::clipboard()->setPixmap(pixmap);
}

}  // namespace visual_editor
