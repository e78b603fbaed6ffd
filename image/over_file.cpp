#include "image/over_file.h"

#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "image/image_turn.h"

#include <QFileInfo>

namespace image_io {

Carried carried_or_none(const QString& path) {
    if (!platform::is_regular_file(path)) return {};
    try {
        return carried_of(path);
    } catch (const Error&) {
        // An unreadable header, which a libvips failure of the blocks is not.
        return {};
    }
}

platform::Result<QByteArray> encode_over_file(const Image& image, const QString& path, const Carried& carried,
                                              int jpeg_quality) {
    const QString suffix = platform::file_suffix_lower(QFileInfo(path).fileName());
    const platform::Result<QByteArray> bytes =
        attempt(path, [&] { return encode_keeping(image, suffix, carried, jpeg_quality); });
    // Named by the file written, whatever part of the encoder failed.
    if (!bytes) return platform::Error(path, bytes.error().cause());
    return bytes;
}

platform::Result<QByteArray> try_turned_file(const QString& path, const std::vector<Turn>& steps, bool* refused) {
    try {
        return turned_file(path, steps);
    } catch (const TurnRefused& e) {
        if (refused) *refused = true;
        return e.error();
    } catch (...) {
        return error_at_edge(path);
    }
}

}  // namespace image_io
