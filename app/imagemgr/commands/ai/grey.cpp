/*
 * Turns an image file into one luma byte per pixel, working down the image in strips so that only
 * one strip's RGB bytes are copied out at a time.
 */
#include "app/imagemgr/commands/ai/grey.h"

#include "app/imagemgr/viewer/pixel_ops.h"
#include "image/image_io.h"

#include <algorithm>

namespace imagemgr::ai {

namespace {

// Rows turned into RGB at a time: a few megabytes however large the image.
constexpr int kStripRows = 128;

}  // namespace

GreyImage load_grey(const QString& path) {
    try {
        const vips::VImage rgb = image_io::to_rgb8(image_io::open(path).pixels);
        const int w = rgb.width();
        const int h = rgb.height();
        GreyImage g{QByteArray(qsizetype(w) * h, Qt::Uninitialized), w, h};
        char* out = g.levels.data();
        for (int y = 0; y < h; y += kStripRows) {
            // The last strip may be shorter, as extract_area rejects an area reaching past the
            // image: 300 rows go as 128, 128 and 44.
            const int rows = std::min(kStripRows, h - y);
            const QByteArray px = image_io::pixels(rgb.extract_area(0, y, w, rows));
            const auto* s = reinterpret_cast<const unsigned char*>(px.constData());
            for (qsizetype i = 0, n = qsizetype(w) * rows; i < n; ++i, s += 3)
                *out++ = char(pixel_ops::luma(s[0], s[1], s[2]));
        }
        return g;
    } catch (const vips::VError& e) {
        image_io::fail(path, e);
    }
}

}  // namespace imagemgr::ai
