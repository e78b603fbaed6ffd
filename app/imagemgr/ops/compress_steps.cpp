/*
 * Holds the steps that take a decoded picture to its compressed file: cap the size, strip the
 * metadata, choose the output path, encode and write. The picture steps return a new image and
 * leave their argument as it was, so they can be chained. Each _save function passes the result of
 * its _bytes counterpart to raster::commit().
 */
#include "app/imagemgr/ops/compress_steps.h"

#include "app/platform/file_names.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using vips::VImage;

namespace imagemgr::ops {

// Only shrinks, and a limit of 0 or less means none. 4000 x 3000 with limit 1000 scales by 0.25 to
// 1000 x 750; 10000 x 3 would round to a height of 0, so each side is kept at 1 or more.
image_io::Size _capped_size(image_io::Size size, int limit_px) {
    const int longest = std::max(size.w, size.h);
    if (limit_px <= 0 || longest <= limit_px) return size;
    const double scale = double(limit_px) / double(longest);
    return {std::max(1, static_cast<int>(std::nearbyint(size.w * scale))),
            std::max(1, static_cast<int>(std::nearbyint(size.h * scale)))};
}

raster::Image _maybe_resize(const raster::Image& im, int limit_px) {
    const image_io::Size size{im.pixels.width(), im.pixels.height()};
    const image_io::Size target = _capped_size(size, limit_px);
    return target == size ? im : raster::resized(im, target.w, target.h);
}

// Re-encodes the pixels and decodes them again. RGBA goes through PNG because JPEG has no alpha;
// the other modes take a lossy pass at quality 95.
raster::Image _strip_exif(const raster::Image& im) {
    const raster::Mode mode = raster::mode_of(im);
    const bool keep_mode = mode == raster::Mode::RGB || mode == raster::Mode::RGBA || mode == raster::Mode::L;
    VImage pixels = raster::without_metadata(keep_mode ? im.pixels : raster::to_rgb(im.pixels));
    try {
        QByteArray bytes = mode == raster::Mode::RGBA ? raster::encode_png({pixels, false})
                                                      : raster::encode_jpeg(pixels, 95);
        // libvips reads the buffer lazily and does not copy it, so the pixels are decoded into
        // memory before `bytes` goes out of scope.
        VImage decoded = VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "").copy_memory();
        // Stripped again because decoding attaches fields of its own.
        return {raster::without_metadata(decoded), false};
    } catch (const vips::VError& e) {
        throw image_io::Error(QStringLiteral("metadata strip: ") + image_io::cause_of(e), image_io::cause_of(e));
    }
}

QString _compute_output_path(const QString& src, const QString& subfolder, bool convert_png_to_jpeg) {
    const QString name = QFileInfo(src).fileName();
    if (convert_png_to_jpeg && _PNG_EXTS.contains(platform::file_suffix_lower(name)))
        return QDir(subfolder).filePath(platform::file_stem(name) + QStringLiteral(".jpg"));
    return QDir(subfolder).filePath(name);
}

// Modes that can carry transparency are laid on white; what is neither these nor RGB, gray
// included, is converted to RGB.
QByteArray _jpeg_bytes(const raster::Image& im, int quality) {
    const raster::Mode mode = raster::mode_of(im);
    VImage pixels = im.pixels;
    if (mode == raster::Mode::RGBA || mode == raster::Mode::LA || mode == raster::Mode::P)
        pixels = raster::flatten_on_white(pixels);
    else if (mode != raster::Mode::RGB)
        pixels = raster::to_rgb(pixels);
    return raster::encode_jpeg(pixels, quality);
}

QByteArray _png_bytes(const raster::Image& im) { return raster::encode_png(im); }

QByteArray _other_bytes(const raster::Image& im, const QString& dst) {
    return raster::encode_default(im, platform::file_suffix_lower(QFileInfo(dst).fileName()));
}

void _save_jpeg(const raster::Image& im, const QString& dst, int quality) {
    // Encoding is finished before commit() is entered, so an exception from it leaves `dst`
    // untouched.
    raster::commit(dst, _jpeg_bytes(im, quality));
}

void _save_png(const raster::Image& im, const QString& dst) { raster::commit(dst, _png_bytes(im)); }

void _save_other(const raster::Image& im, const QString& dst) { raster::commit(dst, _other_bytes(im, dst)); }

}  // namespace imagemgr::ops
