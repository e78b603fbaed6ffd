#include "image/image_turn.h"

#include "image/exif_block.h"
#include "image/image_encode.h"
#include "image/image_io.h"
#include "image/jpeg_transform.h"

#include "app/platform/file_names.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

using vips::VImage;

namespace image_io {

namespace {

jpeg_transform::Op op_of(Turn turn) {
    switch (turn) {
    case Turn::Left: return jpeg_transform::Op::Rot270;
    case Turn::Right: return jpeg_transform::Op::Rot90;
    case Turn::FlipH: return jpeg_transform::Op::FlipH;
    case Turn::FlipV: return jpeg_transform::Op::FlipV;
    }
    return jpeg_transform::Op::None;
}

jpeg_transform::Op op_of(const std::vector<Turn>& steps) {
    jpeg_transform::Op op = jpeg_transform::Op::None;
    for (const Turn turn : steps) op = jpeg_transform::then(op, op_of(turn));
    return op;
}

VImage turned(const VImage& img, Turn turn) {
    switch (turn) {
    case Turn::Left: return img.rot(VIPS_ANGLE_D270);
    case Turn::Right: return img.rot(VIPS_ANGLE_D90);
    case Turn::FlipH: return img.flip(VIPS_DIRECTION_HORIZONTAL);
    case Turn::FlipV: return img.flip(VIPS_DIRECTION_VERTICAL);
    }
    return img;
}

VImage turned(VImage img, const std::vector<Turn>& steps) {
    for (const Turn turn : steps) img = turned(img, turn);
    return img;
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(path, file.errorString());
    return bytes;
}

// The coefficients moved; nothing when the picture has partial blocks (or
// is not a plain JPEG), so the caller re-encodes.
// `bytes` is the file, read once: what is checked is what is turned.
std::optional<QByteArray> lossless(const QString& path, const QByteArray& bytes, const VImage& head,
                                   const Carried& carried, const std::vector<Turn>& steps) {
    // Strict first: the transform would carry damage over as it is.
    require_clean_jpeg(path, bytes);
    const int orientation = vips_image_get_typeof(head.get_image(), VIPS_META_ORIENTATION)
                                ? head.get_int(VIPS_META_ORIENTATION)
                                : 1;
    const jpeg_transform::Op op =
        jpeg_transform::then(jpeg_transform::upright_op(orientation < 1 || orientation > 8 ? 1 : orientation),
                             op_of(steps));
    // Only partial blocks make a re-encode the way: a transform refused for
    // any other cause refuses the turn, never a reason to encode the picture.
    if (!jpeg_transform::whole_blocks(bytes, op)) return std::nullopt;
    QString why;
    std::optional<QByteArray> out = jpeg_transform::transformed(bytes, op, &why);
    if (!out) throw TurnRefused(path, QStringLiteral("the lossless turn was refused (%1)").arg(why));
    const bool swaps = jpeg_transform::swaps_sides(op);
    const int w = swaps ? head.height() : head.width();
    const int h = swaps ? head.width() : head.height();
    // The markers were copied as they were: the EXIF block must now say
    // upright, at the new size, without the old thumbnail (or go, when it
    // cannot be read: its orientation would turn the picture again).
    const QByteArray exif = carried.exif.isEmpty() ? QByteArray() : exif_for_upright(carried.exif, w, h);
    if (!carried.exif.isEmpty() || orientation != 1) out = jpeg_transform::with_exif(*out, exif);
    if (!out) throw Error(path, QStringLiteral("its EXIF block cannot be set upright in the turned file"));
    return jpeg_transform::with_upright_xmp(*std::move(out));
}

}  // namespace

bool holds_frames(const QString& suffix_lower) {
    return suffix_lower == QLatin1String(".gif") || suffix_lower == QLatin1String(".webp") ||
           suffix_lower == QLatin1String(".tif") || suffix_lower == QLatin1String(".tiff");
}

int frame_count(const QString& path) {
    init_untrusted_blocked();
    try {
        const VImage head = open_header(path);
        return vips_image_get_typeof(head.get_image(), VIPS_META_N_PAGES) ? std::max(1, head.get_int(VIPS_META_N_PAGES))
                                                                           : 1;
    } catch (const Error&) {
        return 1;  // a BMP, or a file whose own decode says what is wrong
    }
}

QByteArray frames_through(const QString& path, const QString& suffix_out, const Carried& carried,
                          const std::function<VImage(const VImage&)>& per_frame) {
    if (!holds_frames(suffix_out))
        throw Error(path, QStringLiteral("it holds %1 frames, and a \"%2\" file holds only one").arg(carried.pages).arg(suffix_out));
    VImage all;
    try {
        vips::VSource source = vips::VSource::new_from_file(QFile::encodeName(path).constData());
        all = VImage::new_from_source(source, "",
                                      VImage::option()->set("n", -1)->set("fail_on", VIPS_FAIL_ON_WARNING));
        require_within_pixel_limit(path, all.width(), all.height());
        all = all.copy_memory();
        if (opaque_gif_alpha(all)) all = drop_alpha(all);
    } catch (const vips::VError& e) {
        fail(path, e);
    }
    try {
        const int pages = vips_image_get_typeof(all.get_image(), VIPS_META_N_PAGES) ? all.get_int(VIPS_META_N_PAGES)
                                                                                     : carried.pages;
        const int page_h = vips_image_get_typeof(all.get_image(), VIPS_META_PAGE_HEIGHT)
                               ? all.get_int(VIPS_META_PAGE_HEIGHT)
                               : all.height() / std::max(1, pages);
        if (page_h <= 0 || all.height() % page_h != 0)
            throw Error(path, QStringLiteral("the frames of the animation are of different sizes"));
        std::vector<VImage> frames;
        for (int y = 0; y < all.height(); y += page_h) {
            frames.push_back(per_frame(all.crop(0, y, all.width(), page_h)));
            if (frames.back().width() != frames.front().width() || frames.back().height() != frames.front().height())
                throw Error(path, QStringLiteral("its frames would come out of different sizes"));
        }
        VImage joined = VImage::arrayjoin(frames, VImage::option()->set("across", 1)).copy();
        joined.set(VIPS_META_PAGE_HEIGHT, frames.front().height());
        return encode_animation(joined, suffix_out, carried);
    } catch (const vips::VError& e) {
        fail(path, e);
    }
}

QByteArray turned_file(const QString& path, Turn turn) { return turned_file(path, std::vector<Turn>{turn}); }

QByteArray turned_file(const QString& path, const std::vector<Turn>& steps) {
    init_untrusted_blocked();
    require_nonempty_regular_file(path);
    const QString suffix = platform::file_suffix_lower(QFileInfo(path).fileName());
    if (suffix.isEmpty())
        throw Error(path, QStringLiteral("the file name has no extension"));
    std::optional<VImage> head;
    Carried carried;
    // A JPEG that may be turned without loss is read once, here, and its
    // markers, its check and its transform all take these bytes.
    std::optional<QByteArray> jpeg;
    try {
        head = open_header(path);
    } catch (const Error&) {
        // A BMP: the library reads it through its own checks below.
    }
    if (head && is_jpeg(*head) && (suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg")))
        jpeg = read_all(path);
    try {
        if (head) carried = jpeg ? carried_of(path, *jpeg) : carried_of(path);
    } catch (const Error&) {
        // Nothing carried: the decode below says what is wrong with the file.
    }
    if (carried.pages > 1) {
        if (!holds_frames(suffix)) {
            const QString cause = QStringLiteral("it holds %1 pages, and only one could be turned").arg(carried.pages);
            throw Error(path, cause);
        }
        return frames_through(path, suffix, carried, [&](const VImage& frame) { return turned(frame, steps); });
    }
    if (jpeg) {
        if (std::optional<QByteArray> out = lossless(path, *jpeg, *head, carried, steps)) return *std::move(out);
    }
    Image image = open_upright(path);
    try {
        image.pixels = turned(image.pixels, steps);
        return encode_keeping(image, suffix, carried);
    } catch (const vips::VError& e) {
        fail(path, e);
    }
}

}  // namespace image_io
