/*
 * Opens the image, shrinks it and commits the encoded result under the same file name, whose
 * suffix decides the format.
 */
#include "app/imagemgr/commands/export/exporter.h"

#include "app/platform/file_names.h"
#include "image/image_encode.h"

#include <QDir>
#include <QFileInfo>

namespace imagemgr::exporter {

void export_resized(const QString& src, const QString& dest_folder, int size) {
    image_io::Image image = image_io::open(src);
    const QString name = QFileInfo(src).fileName();
    const QString dst = QDir(dest_folder).filePath(name);
    if (!QFileInfo(dest_folder).isDir())
        throw image_io::Error(dest_folder + QStringLiteral(": No such folder"), QStringLiteral("No such folder"));
    // libvips computes pixels lazily, so a read error may surface only while encoding; that is why
    // the encoding is inside the try too.
    try {
        // A size of 0 or less counts as 1. With a box of 1600, 4000 x 3000 becomes 1600 x 1200 and
        // 800 x 600 stays as it is.
        const int box = std::max(1, size);
        image.pixels = image.pixels.thumbnail_image(
            box, vips::VImage::option()->set("height", box)->set("size", VIPS_SIZE_DOWN)->set("no_rotate", true));
        image_io::commit(dst, image_io::encode_default(image, platform::file_suffix_lower(name), 90));
    } catch (const vips::VError& e) {
        image_io::fail(src, e);
    }
}

}  // namespace imagemgr::exporter
