// Decoding for the photo viewer: Qt first; what Qt cannot read (HEIC/HEIF)
// through libvips, orientation applied. Kept apart so that libvips headers
// stay out of the viewer's header.
#include "app/imagemgr/photo_viewer.h"

#include "tools/image_io.h"

#include <QImageReader>

QImage PhotoViewer::_decode(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage img = reader.read();
    if (!img.isNull()) return img;
    // Qt refused it: give libvips a try, which reads the formats the library
    // lists beyond Qt's plugins. A file neither can read stays unreadable.
    try {
        const vips::VImage upright = image_io::to_rgba8(image_io::upright(image_io::load(path, 1, false)));
        const QByteArray bytes = image_io::pixels(upright);
        const int w = upright.width(), h = upright.height();
        if (bytes.size() < qsizetype(w) * h * 4) return {};
        QImage out(w, h, QImage::Format_RGBA8888);
        if (out.isNull()) return {};
        for (int y = 0; y < h; ++y) memcpy(out.scanLine(y), bytes.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}
