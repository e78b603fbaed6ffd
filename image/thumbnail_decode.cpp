#include "image/thumbnail_decode.h"

#include "app/platform/error.h"
#include "app/platform/file_kind.h"
#include "image/colour.h"
#include "image/exif_block.h"
#include "image/image_io.h"
#include "image/jpeg_markers.h"
#include "image/jpeg_rows.h"
#include "image/jpeg_shrink.h"
#include "image/qt_read.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace thumbnail_decode {

QSize fit_size(QSize size, int box) {
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w <= 0 || h <= 0 || box <= 0) return {};
    const qint64 r = box * w / h;
    if (r <= box) return QSize(static_cast<int>(r), box);
    return QSize(box, static_cast<int>(box * h / w));
}

namespace {

// A picture so elongated that one side fits to 0 still gets a tile of one
// pixel's line rather than the placeholder of a file that cannot be read.
QSize at_least_one_pixel(QSize fitted) {
    return fitted.isValid() && fitted != QSize(0, 0) ? fitted.expandedTo(QSize(1, 1)) : fitted;
}

// RGB, or RGBA when the picture has alpha (grey pictures too), in sRGB.
QImage colour_qimage(const vips::VImage& picture) {
    const vips::VImage img = colour::to_srgb(picture);
    return image_io::to_qimage(img.has_alpha() ? image_io::to_rgba8(img) : image_io::to_rgb8(img));
}

// `shown`, made from what Qt decoded as `decoded`, in sRGB through the
// profile Qt found in that.
QImage in_srgb(const QImage& shown, const QImage& decoded) {
    return colour::for_display(shown, colour::DisplayTransform::for_profile(decoded.colorSpace().iccProfile()).get());
}

int exif_orientation(const vips::VImage& img) {
    if (img.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
    const int o = img.get_int(VIPS_META_ORIENTATION);
    return o >= 1 && o <= 8 ? o : 1;
}

// What a decode of a `w` x `h` picture held whole takes: 32 bits a pixel.
qint64 whole_bytes(qint64 w, qint64 h) { return std::max<qint64>(0, w) * std::max<qint64>(0, h) * 4; }

std::shared_ptr<void> hold(const Reserve& reserve, qint64 bytes) {
    return reserve ? reserve(bytes) : std::shared_ptr<void>();
}

// A JPEG decoded at the largest DCT scale (1/8, 1/4, 1/2) that still covers
// `target`, turned upright, then scaled smoothly by Qt: the same result as
// Qt's own scaled read, at a fraction of a full decode. libvips' resampling
// runs without its vector code in this program, which made it the slower part.
QImage jpeg_tile(const vips::VSource& source, const QString& path, const vips::VImage& head, QSize target,
                 const Reserve& reserve) {
    const image_io::Size up = image_io::upright_size(head);
    const bool turned = up.w != head.width();
    const QSize need = turned ? target.transposed() : target;
    // libvips' loader decodes here; a side that rounds to 0 is no picture.
    const int shrink = jpeg_shrink::largest_covering(QSize(head.width(), head.height()), need,
                                                     jpeg_shrink::Decoder::libvips);
    image_io::require_decodable(path, head, shrink);
    // A picture stored upright streams from the decoder into the one buffer;
    // one to turn is decoded whole first, then turned into another.
    const bool stored_upright = exif_orientation(head) == 1;
    const QSize decoded =
        jpeg_shrink::scaled_size(QSize(head.width(), head.height()), shrink, jpeg_shrink::Decoder::libjpeg);
    const std::shared_ptr<void> held =
        hold(reserve, whole_bytes(decoded.width(), decoded.height()) * (stored_upright ? 1 : 2) +
                          whole_bytes(target.width(), target.height()));
    // Strict, as every other decode of the program: a header that claims
    // more than the file holds fails at its first missing row, instead of
    // decoding whole to a made-up grey picture of the claimed size.
    vips::VImage small = vips::VImage::new_from_source(
        source, "",
        vips::VImage::option()
            ->set("shrink", shrink)
            ->set("fail_on", VIPS_FAIL_ON_WARNING)
            ->set("access", stored_upright ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM));
    const QImage upright = colour_qimage(image_io::upright(small));
    if (upright.isNull() || upright.size() == target) return upright;
    return upright.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Where the markers of a JPEG up to its first scan are looked for: EXIF
// blocks stop at 64 KB, and a file whose headers run longer goes to libvips.
constexpr qint64 kJpegHeadBytes = 256 * 1024;

// The payload of `segment` in `bytes` (after its marker and length).
QByteArray payload(const QByteArray& bytes, const jpeg_markers::Segment& segment) {
    return segment.length < 2 ? QByteArray() : bytes.mid(segment.offset + 4, segment.length - 2);
}

// A JPEG as this program and most cameras' software write it, decoded
// straight from libjpeg without libvips' loader: baseline (or extended) in
// one scan, three components, 8 bits, stored upright and with no colour
// profile. Such a file is decoded at the largest DCT scale that covers
// `box` and scaled smoothly by Qt, with the pixels and the failures of
// libvips' loader (any decoder warning fails) and without its per-file cost
// (the loader search, two header reads, the EXIF parse, a pipeline with a
// thread of its own), which is most of a small picture's time. Nothing when
// the file is not such a JPEG: the general path decodes it.
std::optional<platform::Result<QImage>> plain_jpeg_tile(const QString& path, int box, const Reserve& reserve) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.read(kJpegHeadBytes);
    file.close();
    if (!head.startsWith("\xff\xd8\xff")) return std::nullopt;
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(head);
    if (!m) return std::nullopt;
    const jpeg_markers::Frame& frame = m->frame;
    const bool sequential = frame.marker == 0xC0 || frame.marker == 0xC1;
    if (!sequential || frame.precision != 8 || frame.components.size() != 3 ||
        m->scan.components.size() != frame.components.size() || frame.width <= 0 || frame.height <= 0)
        return std::nullopt;
    for (const jpeg_markers::Segment& segment : m->segments) {
        const QByteArray data = segment.marker == 0xE1 || segment.marker == 0xE2 ? payload(head, segment) : QByteArray();
        // A colour profile is the general path's to apply.
        if (segment.marker == 0xE2 && data.startsWith(QByteArrayLiteral("ICC_PROFILE\0"))) return std::nullopt;
        // A picture to turn upright too.
        if (segment.marker == 0xE1 && exif_block::has_prefix(data) &&
            image_io::exif_orientation(data) != 1)
            return std::nullopt;
    }
    const QSize full(frame.width, frame.height);
    const QSize target = at_least_one_pixel(fit_size(full, box));
    if (target.isEmpty()) return std::nullopt;
    const int shrink = jpeg_shrink::largest_covering(full, target, jpeg_shrink::Decoder::libvips);
    const QSize decoded = jpeg_shrink::scaled_size(full, shrink, jpeg_shrink::Decoder::libvips);
    // One scan of a sequential file: libjpeg holds only rows of the reduced
    // size, so that size is what the limit weighs (as require_decodable does).
    const QSize held_size = jpeg_shrink::scaled_size(full, shrink, jpeg_shrink::Decoder::libjpeg);
    if (image_io::exceeds_pixel_limit(held_size.width(), held_size.height()))
        return platform::Result<QImage>(platform::Error(path, image_io::too_large_cause(full.width(), full.height())));
    const std::shared_ptr<void> held =
        hold(reserve, whole_bytes(held_size.width(), held_size.height()) + whole_bytes(target.width(), target.height()));
    try {
        const std::unique_ptr<jpeg_rows::Reader> reader =
            jpeg_rows::Reader::open(path, shrink, decoded.width(), decoded.height());
        if (!reader) return std::nullopt;
        QImage img(decoded, QImage::Format_RGB888);
        if (img.isNull()) return platform::Result<QImage>(platform::Error(path, QStringLiteral("not enough memory for the thumbnail")));
        std::vector<unsigned char*> rows(static_cast<size_t>(decoded.height()));
        for (int y = 0; y < decoded.height(); ++y) rows[static_cast<size_t>(y)] = img.scanLine(y);
        reader->read(rows.data(), decoded.height());
        if (img.size() == target) return platform::Result<QImage>(std::move(img));
        return platform::Result<QImage>(img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } catch (const image_io::Error& e) {
        return platform::Result<QImage>(e.error());
    }
}

platform::Result<QImage> vips_tile(const vips::VSource& source, const QString& path, int box,
                                   const Reserve& reserve) {
    try {
        // The header alone, from the source already open.
        const vips::VImage head = vips::VImage::new_from_source(
            source, "", vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const image_io::Size up = image_io::upright_size(head);
        const QSize target = at_least_one_pixel(fit_size(QSize(up.w, up.h), box));
        if (target.isEmpty())
            return platform::Error::worded(QStringLiteral("no picture fits a %1 pixel box").arg(box), path);
        if (image_io::is_jpeg(head)) return jpeg_tile(source, path, head, target, reserve);
        // Whole: no other loader here decodes at a reduced scale that bounds
        // what it holds (a GIF's frame, a PNG's rows at their full width).
        image_io::require_decodable(path, head);
        const std::shared_ptr<void> held = hold(reserve, whole_bytes(head.width(), head.height()) +
                                                             whole_bytes(target.width(), target.height()));
        // Any decoder warning fails the thumbnail, as it fails the viewer: a
        // header that claims more than the file holds would otherwise decode
        // to a made-up black picture. From a source, only the option string
        // reaches the loader.
        vips::VImage thumb = vips::VImage::thumbnail_source(source, target.width(),
                                                            vips::VImage::option()
                                                                ->set("height", target.height())
                                                                ->set("size", VIPS_SIZE_FORCE)
                                                                ->set("option_string", "fail_on=warning")
                                                                ->set("fail_on", VIPS_FAIL_ON_WARNING));
        if (thumb.width() != target.width() || thumb.height() != target.height())
            thumb = image_io::resize_exact(thumb, {target.width(), target.height()});
        return colour_qimage(thumb);
    } catch (const vips::VError& e) {
        return platform::Error(path, image_io::cause_of(e));
    } catch (const image_io::Error& e) {
        return e.error();
    }
}

platform::Result<QImage> qt_tile(const QString& path, int box, const Reserve& reserve) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Qt's reader words its failures whole.
    const auto unread = [&] { return platform::Error::worded(reader.errorString(), path); };
    if (!reader.canRead()) return unread();
    const QSize size = reader.size();
    // Qt's readers here decode whole before they scale.
    if (size.isValid() && image_io::exceeds_pixel_limit(size.width(), size.height()))
        return platform::Error(path, image_io::too_large_cause(size.width(), size.height()));
    // Decoded whole before it is scaled; a size Qt cannot tell beforehand
    // is held at the limit's worth.
    const std::shared_ptr<void> held =
        hold(reserve, size.isValid() ? whole_bytes(size.width(), size.height()) + whole_bytes(box, box)
                                     : whole_bytes(image_io::kMaxPixels, 1));
    QSize target;
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        target = at_least_one_pixel(fit_size(size, box));
        if (target.isEmpty()) return platform::Error(path, QStringLiteral("no thumbnail could be made"));
    }
    // Read with what Qt's readers get wrong put right; a file that is not
    // whole gets no picture.
    const qt_read::Picture read = qt_read::read(path, target);
    if (!read.damaged.isEmpty()) return platform::Error(path, read.damaged);
    if (read.image.isNull()) return platform::Error::worded(read.error, path);
    if (target.isValid()) return in_srgb(read.image, read.image);
    return in_srgb(read.image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation), read.image);
}

}  // namespace

platform::Result<QImage> tile(const QString& path, int box, const Reserve& reserve) {
    try {
        // Many thumbnails decode at once; init gives each one libvips thread.
        image_io::init(QCoreApplication::applicationFilePath());
        // A FIFO or a device would block the open (or never end).
        if (!platform::is_regular_file(path)) return platform::Error(path, platform::not_regular_cause(path));
        if (std::optional<platform::Result<QImage>> plain = plain_jpeg_tile(path, box, reserve)) return *plain;
        // The file is opened once: the loader test, the header and the
        // reduced-scale decode all read the same source.
        std::optional<vips::VSource> source;
        try {
            source = vips::VSource::new_from_file(QFile::encodeName(path).constData());
        } catch (const vips::VError& e) {
            return platform::Error(path, image_io::cause_of(e));
        }
        image_io::forget_warnings();
        // BMP and the like go through Qt (ImageMagick's loader and blocked
        // ones count as none).
        if (image_io::library_reads(*source)) return vips_tile(*source, path, box, reserve);
        source.reset();
        return qt_tile(path, box, reserve);
    } catch (const std::exception& e) {
        // Out of memory, say: worded as the library words it.
        return platform::Error::worded(QString::fromUtf8(e.what()), path);
    }
}

platform::Result<QImage> row(const QString& path, int box) {
    image_io::init(QString());
    const auto refuse = [&](const QString& cause) { return platform::Error(path, cause); };
    // A FIFO or a device (a link to /dev/zero, say) would block the open or
    // never end: regular files only, checked before anything opens it.
    if (!platform::is_regular_file(path)) return refuse(platform::not_regular_cause(path));
    // The loader that open_header would use; ImageMagick's and blocked ones
    // count as none, and the file goes to Qt.
    if (image_io::library_reads(path)) {
        // Decoded small by the image library; a damaged file gives no picture.
        try {
            const image_io::Thumbnail t = image_io::thumbnail(path, box);
            QImage img = image_io::qimage_of_packed(t.rgba, t.size.w, t.size.h, QImage::Format_RGBA8888);
            if (img.isNull()) return refuse(QStringLiteral("not enough memory for the thumbnail"));
            // An image smaller than the box is enlarged the way Qt does it.
            if (std::max(img.width(), img.height()) != box)
                img = img.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } catch (const image_io::Error& e) {
            return e.error();
        }
    }
    // A format only Qt reads, decoded whole: refused from its header when
    // it is over the limit.
    const QSize size = QImageReader(path).size();
    if (size.isValid() && image_io::exceeds_pixel_limit(size.width(), size.height()))
        return refuse(image_io::too_large_cause(size.width(), size.height()));
    const qt_read::Picture read = qt_read::read(path);
    if (!read.damaged.isEmpty()) return refuse(read.damaged);
    if (read.image.isNull()) return refuse(read.error);
    return in_srgb(read.image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation), read.image);
}

}  // namespace thumbnail_decode
