#include "image/viewer_decode.h"
#include "image/colour.h"
#include "image/jpeg_shrink.h"

#include "image/jpeg_parallel_decode.h"
#include "image/jpeg_stripes.h"
#include "image/image_io.h"
#include "image/qt_read.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <new>

namespace viewer_decode {

namespace {

// Enough stripes to hide the serial entropy decode without crowding the cores.
constexpr int kStripeThreads = 8;
// Cutting the data blindly pays up to more threads (measured).
constexpr int kParallelThreads = 16;

bool starts_as_bmp(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "BM";
}

// The header as the image library reads it; false when it cannot read it,
// with the cause when that is damage: a file it has no loader for (none, a
// blocked one, or ImageMagick's) is left to Qt with no cause. A BMP counts as
// read: the library decodes it through its own checks of the file's length.
bool library_header(const QString& path, QSize* stored, QSize* upright, bool* jpeg, QString* cause) {
    image_io::init(QCoreApplication::applicationFilePath());
    const auto as_bmp = [&] {
        if (!starts_as_bmp(path)) return false;
        const QSize size = QImageReader(path, "bmp").size();
        if (!size.isValid()) return false;
        *stored = *upright = size;
        *jpeg = false;
        return true;
    };
    if (!image_io::library_reads(path)) return as_bmp();
    try {
        const vips::VImage img = image_io::open_header(path);
        *stored = QSize(img.width(), img.height());
        const image_io::Size u = image_io::upright_size(img);
        *upright = QSize(u.w, u.h);
        *jpeg = image_io::is_jpeg(img);
        return true;
    } catch (const image_io::Error& e) {
        if (as_bmp()) return true;
        *cause = e.cause();
        return false;
    }
}

// RGB copy (RGBA where the picture has alpha) that keeps the stored colour of
// every pixel (no compositing).
QImage rgb_copy(const QImage& img) {
    if (img.format() == QImage::Format_RGB888 || img.format() == QImage::Format_RGBA8888) return img;
    // Transparency is kept for the edit session, straight (not premultiplied).
    return img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_RGBA8888)
                                 : img.convertToFormat(QImage::Format_RGB888);
}

// What shows `img`'s numbers in sRGB: its embedded RGB profile's transform,
// or none when they are sRGB already (CMYK, and grey with a profile of its
// own, leave the decoder in sRGB).
std::shared_ptr<const colour::DisplayTransform> screen_colours(const vips::VImage& img) {
    const int colours = img.bands() - (img.has_alpha() ? 1 : 0);
    if (colours != 3 || img.interpretation() == VIPS_INTERPRETATION_CMYK || !colour::needs_srgb(img)) return nullptr;
    return colour::DisplayTransform::for_profile(colour::profile_of(img));
}

// The strict decode through the image library: RGBA when the file has alpha,
// else RGB. The edit session keeps the file's numbers; what is shown is in sRGB.
void strict_decode(const QString& path, Picture* out) {
    const vips::VImage img = image_io::open_upright(path).pixels;
    out->colours = screen_colours(img);
    if (img.has_alpha()) {
        const QImage rgba = image_io::to_qimage(image_io::to_rgba8(img));
        out->display = display_form(rgba, out->colours.get());
        out->rgb = rgb_copy(rgba);
    } else {
        const QImage rgb = image_io::to_qimage(image_io::to_rgb8(img));
        out->display = display_form(rgb, out->colours.get());
        out->rgb = rgb;
    }
}

// Qt's decode, which fills what is missing instead of failing; `damaged`
// gets the cause where the file is seen not to be whole, `colours` the
// profile Qt found in it.
QImage lenient_decode(const QString& path, QString* error, QString* damaged,
                      std::shared_ptr<const colour::DisplayTransform>* colours) {
    const qt_read::Picture read = qt_read::read(path);
    if (read.image.isNull()) *error = platform::Error(path, read.error).text();
    *damaged = read.damaged;
    if (!read.image.isNull()) *colours = colour::DisplayTransform::for_profile(read.image.colorSpace().iccProfile());
    return read.image;
}

}  // namespace

namespace {

// read_header, with the cause of a refusal apart from the file's name.
Header header_of(const QString& path, QString* refusal) {
    Header h;
    const auto refuse = [&](const QString& cause) {
        *refusal = cause;
        h.error = platform::Error(path, cause).text();
        return h;
    };
    // Not a regular file, or an empty one: said plainly, where the decoders
    // would only say they know no such format.
    try {
        image_io::require_nonempty_regular_file(path);
    } catch (const image_io::Error& e) {
        return refuse(e.cause());
    }
    // A file that may not be read: its own cause, where the decoders would
    // say only that they found no file.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
    }
    QSize stored;
    h.strict = library_header(path, &stored, &h.size, &h.jpeg, &h.library_cause);
    if (!h.strict) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // Neither decoder knows it: nothing to decode. The image library's
        // cause names the fault; Qt's says only that it could not read.
        if (!reader.canRead()) return refuse(h.library_cause.isEmpty() ? reader.errorString() : h.library_cause);
        stored = reader.size();
        h.size = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                                           : stored;
    }
    if (stored.isValid() && image_io::exceeds_pixel_limit(stored.width(), stored.height()))
        return refuse(image_io::too_large_cause(stored.width(), stored.height()));
    return h;
}

}  // namespace

Header read_header(const QString& path) {
    QString refusal;
    return header_of(path, &refusal);
}

platform::Result<QImage> decode_whole(const QString& path) {
    QString refusal;
    const Header h = header_of(path, &refusal);
    if (!refusal.isEmpty()) return platform::Error(path, refusal);
    // "damaged image: <cause>", unless the cause says so itself.
    const auto damaged = [&](const QString& cause) {
        return platform::Error(path, cause.startsWith(QLatin1String("damaged image"))
                                         ? cause
                                         : QStringLiteral("damaged image: ") + cause);
    };
    const platform::Error no_memory(path, QStringLiteral("not enough memory to decode the image"));
    if (h.strict) {
        try {
            QImage image = image_io::to_qimage_rgb32(image_io::open_upright(path).pixels);
            if (image.isNull()) return no_memory;
            return image;
        } catch (const image_io::Error& e) {
            // The header read, the pixels did not: the file is damaged.
            return damaged(e.cause());
        } catch (const vips::VError& e) {
            return damaged(image_io::cause_of(e));
        } catch (const std::bad_alloc&) {
            return no_memory;
        }
    }
    const qt_read::Picture read = qt_read::read(path);
    // The image library has a loader for the file and its header failed, or
    // Qt's read is seen not to be whole: damaged either way.
    if (!h.library_cause.isEmpty() && !read.image.isNull()) return damaged(h.library_cause);
    if (!read.damaged.isEmpty()) return damaged(read.damaged);
    if (read.image.isNull()) return platform::Error(path, h.library_cause.isEmpty() ? read.error : h.library_cause);
    return read.image;
}

int reduced_scale(QSize full, QSize fit) {
    // Qt's reader and the striped and parallel decoders size as libjpeg does.
    return jpeg_shrink::largest_covering(full, fit, jpeg_shrink::Decoder::libjpeg);
}

QImage display_form(const QImage& img) {
    if (img.isNull()) return img;
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QImage display_form(const QImage& img, const colour::DisplayTransform* colours) {
    return display_form(colour::for_display(img, colours));
}

Picture first_look(const QString& path, int scale, QSize full_size) {
    Picture p;
    p.full_size = full_size;
    p.scale = scale;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        p.error = platform::Error(path, file.errorString()).text();
        return p;
    }
    QByteArray bytes = file.readAll();
    file.close();
    p.colours = colour::DisplayTransform::for_profile(colour::jpeg_profile(bytes));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Qt's JPEG reader scales in the DCT and hands the rows over in the
    // screen's form with no further copy.
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // A file with restart markers is decoded in stripes on several cores;
        // one without, by cutting its entropy-coded data anywhere and finding
        // where the decodes of the pieces fall into step.
        const int cores = QThread::idealThreadCount();
        const int orientation = int(reader.transformation());
        QImage quick = jpeg_stripes::decode(bytes, scale, orientation, std::clamp(cores, 1, kStripeThreads));
        if (quick.isNull())
            quick = jpeg_parallel::decode(bytes, scale, orientation, std::clamp(cores, 1, kParallelThreads));
        if (!quick.isNull()) {
            p.display = display_form(quick, p.colours.get());
            return p;
        }
        // Below 50 the reader scales in the DCT instead of decoding whole and
        // then scaling.
        reader.setQuality(49);
        reader.setScaledSize(jpeg_shrink::scaled_size(stored, scale, jpeg_shrink::Decoder::libjpeg));
        const QImage img = reader.read();
        if (!img.isNull()) {
            p.display = display_form(img, p.colours.get());
            return p;
        }
    }
    p.error = platform::Error(path, reader.errorString()).text();
    return p;
}

Picture decode(const QString& path, int scale) {
    Picture p;
    p.stamp = platform::file_stamp(path);
    const Header h = read_header(path);
    if (!h.error.isEmpty()) {
        p.error = h.error;
        return p;
    }
    p.full_size = h.size;
    p.scale = h.jpeg && scale > 1 ? image_io::fitting_shrink(h.size.width(), h.size.height(), scale) : 1;
    if (p.scale > 1) {
        // Strict at the reduced scale too: a damaged file is an error here,
        // never a picture the lenient first look would have filled in.
        try {
            const vips::VImage img = image_io::upright(image_io::load(path, p.scale));
            p.colours = screen_colours(img);
            p.display = display_form(image_io::to_qimage(image_io::to_rgb8(img)), p.colours.get());
            if (!p.ok()) p.error = path + QStringLiteral(": not enough memory to decode the image");
        } catch (const image_io::Error& e) {
            p.error = e.text();
        } catch (const vips::VError& e) {
            p.error = image_io::describe(path, e);
        }
        return p;
    }
    if (h.strict) {
        try {
            strict_decode(path, &p);
            if (p.ok()) return p;
            p.error = path + QStringLiteral(": not enough memory to decode the image");
            return p;
        } catch (const image_io::Error& e) {
            p.damaged = e.cause();
            p.error = e.text();
        } catch (const vips::VError& e) {
            p.error = image_io::describe(path, e);
            p.damaged = image_io::cause_of(e);
        }
    }
    QString qt_error, qt_damage;
    const QImage img = lenient_decode(path, &qt_error, &qt_damage, &p.colours);
    if (img.isNull()) {
        if (p.error.isEmpty())
            p.error = h.library_cause.isEmpty() ? qt_error : platform::Error(path, h.library_cause).text();
        p.damaged.clear();
        return p;
    }
    // Shown, but a damaged file is never saved over: the image library's
    // cause when it has a loader for the file and that failed, else what the
    // check of Qt's read found. A file the library has no loader for (none,
    // a blocked one, ImageMagick's) is no damage.
    if (p.damaged.isEmpty()) p.damaged = h.strict ? QString() : h.library_cause;
    if (p.damaged.isEmpty()) p.damaged = qt_damage;
    p.error.clear();
    p.full_size = img.size();
    p.display = display_form(img, p.colours.get());
    p.rgb = rgb_copy(img);
    return p;
}

}  // namespace viewer_decode
