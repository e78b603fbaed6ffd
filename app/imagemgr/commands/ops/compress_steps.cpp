/*
 * Turns a decoded picture into the bytes of its compressed copy and puts them at the output path.
 * A still passes through the longest-side cap, the optional metadata strip and then a saver, which
 * encodes and commits. A picture of several frames goes another way: what it carries is read
 * first, then its frames are scaled inside one encode. The functions keep no state between calls,
 * so the caller sets the order.
 */
#include "app/imagemgr/commands/ops/compress_steps.h"

#include "app/platform/file_names.h"
#include "image/image_encode.h"
#include "image/over_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using vips::VImage;

namespace imagemgr::ops {

image_io::Image _maybe_resize(const image_io::Image& im, int limit_px) {
    const image_io::Size size{im.pixels.width(), im.pixels.height()};
    const image_io::Size target = image_io::resize_target(size, limit_px);
    // An image already within the cap comes back as it is, with no resampling: at a limit of 2000,
    // 4000x3000 becomes 2000x1500 while 1600x1200 is untouched.
    return target == size ? im : image_io::resized(im, target.w, target.h);
}

image_io::Image _strip_exif(const image_io::Image& im) {
    const image_io::Mode mode = image_io::mode_of(im);
    const bool keep_mode = mode == image_io::Mode::RGB || mode == image_io::Mode::RGBA || mode == image_io::Mode::L;
    VImage pixels = image_io::without_metadata(keep_mode ? im.pixels : image_io::to_rgb8(im.pixels));
    try {
        // JPEG has no alpha channel, so RGBA needs the lossless PNG path to keep its transparency.
        QByteArray bytes = mode == image_io::Mode::RGBA ? image_io::encode_png({pixels, false})
                                                      : image_io::encode_jpeg(pixels, 95, true);
        // libvips reads the buffer lazily and does not copy it, so the pixels must be in memory
        // before `bytes` goes out of scope.
        VImage decoded = VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "").copy_memory();
        return {image_io::without_metadata(decoded), false};
    } catch (const vips::VError& e) {
        throw image_io::Error(platform::Error::worded(QStringLiteral("metadata strip: ") + image_io::cause_of(e), {}, image_io::cause_of(e)));
    }
}

QString _compute_output_path(const QString& src, const QString& subfolder, bool convert_png_to_jpeg) {
    const QString name = QFileInfo(src).fileName();
    if (convert_png_to_jpeg && _PNG_EXTS.contains(platform::file_suffix_lower(name)))
        return QDir(subfolder).filePath(platform::file_stem(name) + QStringLiteral(".jpg"));
    return QDir(subfolder).filePath(name);
}

QByteArray _jpeg_bytes(const image_io::Image& im, int quality, const image_io::Carried* kept) {
    const image_io::Mode mode = image_io::mode_of(im);
    VImage pixels = im.pixels;
    // Transparency is blended here, before encoding; the RGB conversion below is left for modes
    // such as L.
    if (mode == image_io::Mode::RGBA || mode == image_io::Mode::LA || mode == image_io::Mode::P)
        pixels = image_io::flatten_on_white(pixels);
    else if (mode != image_io::Mode::RGB)
        pixels = image_io::to_rgb8(pixels);
    if (kept) return image_io::encode_keeping({pixels, false}, QStringLiteral(".jpg"), *kept, quality);
    return image_io::encode_jpeg(pixels, quality, true);
}

QByteArray _png_bytes(const image_io::Image& im, const image_io::Carried* kept) {
    if (kept) return image_io::encode_keeping(im, QStringLiteral(".png"), *kept);
    return image_io::encode_png(im);
}

QByteArray _other_bytes(const image_io::Image& im, const QString& dst, const image_io::Carried* kept) {
    // The format follows the output's name, not the source's.
    const QString suffix = platform::file_suffix_lower(QFileInfo(dst).fileName());
    if (kept) return image_io::encode_keeping(im, suffix, *kept);
    return image_io::encode_default(im, suffix);
}

image_io::Carried _carried_of(const QString& src) { return image_io::carried_or_none(src); }

void _save_jpeg(const image_io::Image& im, const QString& dst, int quality, const image_io::Carried* kept) {
    // The encode finishes before commit is called, so one that throws leaves `dst` untouched.
    image_io::commit(dst, _jpeg_bytes(im, quality, kept));
}

void _save_png(const image_io::Image& im, const QString& dst, const image_io::Carried* kept) {
    image_io::commit(dst, _png_bytes(im, kept));
}

void _save_other(const image_io::Image& im, const QString& dst, const image_io::Carried* kept) {
    image_io::commit(dst, _other_bytes(im, dst, kept));
}

image_io::Carried _frames_carried(const QString& path, bool strip) {
    const image_io::Carried carried = image_io::carried_of(path);
    if (!strip) return carried;
    // Starts empty and copies only what is wanted, so a field added to Carried later is dropped by
    // a strip unless it is listed here.
    image_io::Carried bare;
    bare.webp_lossless = carried.webp_lossless;
    bare.pages = carried.pages;
    return bare;
}

QByteArray _frames_bytes(const QString& path, const QString& suffix_out, const image_io::Carried& carried,
                         const std::function<image_io::Size(image_io::Size)>& target_of, bool flatten) {
    return image_io::frames_through(path, suffix_out, carried, [&](const VImage& frame) {
        VImage out = frame;
        const image_io::Size size{frame.width(), frame.height()};
        // Asked for each frame, since pages may differ in size: at a cap of 1500, a 3000x2000 page
        // becomes 1500x1000 and an 800x600 one stays.
        if (const image_io::Size target = target_of(size); target != size) out = image_io::resize_exact(out, target);
        if (flatten && out.has_alpha()) out = image_io::flatten_on_white(out);
        return out;
    });
}

}  // namespace imagemgr::ops
