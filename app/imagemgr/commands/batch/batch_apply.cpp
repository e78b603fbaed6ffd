/*
 * Decodes each listed file, passes it through the caller's edit and writes the encoded result back
 * to the same path. The new bytes are complete before the commit, so a failure in decoding,
 * editing or encoding leaves that file as it was. The first exception ends the loop.
 */
#include "app/imagemgr/commands/batch/batch_apply.h"

#include "app/platform/file_names.h"
#include "image/image_encode.h"

#include <QFileInfo>

namespace imagemgr::batch {

namespace {

bool names_jpeg(const QString& suffix) {
    return suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg") || suffix == QLatin1String(".jpe") ||
           suffix == QLatin1String(".jfif");
}

void apply_one(const QString& path, const EditFunction& edit_func) {
    const QString suffix = platform::file_suffix_lower(QFileInfo(path).fileName());
    const QImage decoded = image_io::to_qimage(image_io::open(path).pixels);
    const QImage edited = edit_func(decoded);
    if (edited.isNull()) throw image_io::Error(path + QStringLiteral(": the edit returned no image"));
    // This looks at the pixel format, not the pixels: a fully opaque ARGB32 result is refused for
    // a JPEG name too.
    if (edited.hasAlphaChannel() && names_jpeg(suffix))
        throw image_io::Error(path + QStringLiteral(": JPEG cannot hold an image with an alpha channel"));
    const QByteArray bytes = image_io::encode_default({image_io::from_qimage(edited), false}, suffix);
    image_io::commit(path, bytes);
}

}  // namespace

void batch_apply(const QStringList& paths, const EditFunction& edit_func) {
    image_io::init_untrusted_blocked();
    for (const QString& path : paths) {
        try {
            apply_one(path, edit_func);
        } catch (const vips::VError& e) {
            image_io::fail(path, e);
        }
    }
}

}  // namespace imagemgr::batch
