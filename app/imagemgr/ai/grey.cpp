/*
 * Turns an image file into one luma byte per pixel, stored row by row, for the scoring code.
 */
#include "app/imagemgr/ai/grey.h"

#include "app/imagemgr/ops/raster.h"
#include "app/imagemgr/pixel_ops.h"

namespace imagemgr::ai {

GreyImage load_grey(const QString& path) {
    try {
        const vips::VImage rgb = raster::to_rgb(raster::open(path).pixels);
        const QByteArray px = image_io::pixels(rgb);
        GreyImage g{QByteArray(qsizetype(rgb.width()) * rgb.height(), Qt::Uninitialized), rgb.width(), rgb.height()};
        const auto* s = reinterpret_cast<const unsigned char*>(px.constData());
        // Steps three bytes per pixel, so it depends on to_rgb giving exactly three 8-bit bands
        // without padding.
        for (qsizetype i = 0, n = g.levels.size(); i < n; ++i, s += 3)
            g.levels[i] = char(pixel_ops::luma(s[0], s[1], s[2]));
        return g;
    } catch (const vips::VError& e) {
        image_io::fail(path, e);
    }
}

}  // namespace imagemgr::ai
