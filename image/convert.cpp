#include "image/convert.h"

#include "image/exif_block.h"
#include "image/image_encode.h"
#include "image/image_io.h"
#include "image/image_turn.h"
#include "image/png_chunks.h"
#include "image/webp_encode.h"

#include "app/platform/file_names.h"
#include "app/platform/safe_files.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>

using vips::VImage;

namespace image_io {

namespace {

const FormatFacts& facts_of(Format format) {
    for (const FormatFacts& f : format_table())
        if (f.format == format) return f;
    return format_table().front();  // every Format is in the table
}

// The mode the target's encoder stores, and whether the picture had to be
// flattened (a new picture, which carries no metadata).
struct Prepared {
    Image image;
    bool flattened = false;
};

Prepared prepare(const Image& im, Format format) {
    const Mode mode = mode_of(im);
    switch (format) {
    case Format::JPEG:
    case Format::BMP:
    case Format::GIF:
        if (mode == Mode::RGBA || mode == Mode::LA || mode == Mode::P) return {{flatten_on_white(im.pixels), false}, true};
        if (mode == Mode::RGB || mode == Mode::L) return {im, false};
        return {{to_rgb8(im.pixels), false}, false};
    case Format::PNG:
        if (mode == Mode::CMYK || mode == Mode::Other) return {{to_rgba8(im.pixels), false}, false};
        return {im, false};
    case Format::WebP:
    case Format::TIFF:
        break;
    }
    return {im, false};
}

// A PNG's eXIf where its writer put it (ImageMagick puts it after the
// image data, where the header read does not look): the image's EXIF block.
Image with_png_exif(Image im, const QString& path) {
    const VImage& img = im.pixels;
    if (!vips_image_get_typeof(img.get_image(), "vips-loader") ||
        !QByteArray(img.get_string("vips-loader")).startsWith("pngload") || !exif_of(img).isEmpty())
        return im;
    const QByteArray exif = png_chunks::read_file(path).exif;
    if (exif.isEmpty()) return im;
    const QByteArray block = exif_block::with_prefix(exif);
    im.pixels = img.copy();
    vips_image_set_blob_copy(im.pixels.get_image(), VIPS_META_EXIF_NAME, block.constData(), size_t(block.size()));
    return im;
}

std::atomic<int> rows_gone_left{0};

// Every target but PNG, which write_png streams.
QByteArray encode_for(const Prepared& prepared, Format format, bool release_rows) {
    const VImage& img = prepared.image.pixels;
    // The EXIF block goes only into formats that hold it, and never with a
    // flattened image, which is new and carries no metadata.
    const bool exif = !prepared.flattened && !exif_of(img).isEmpty();
    switch (format) {
    case Format::JPEG:
        return encode_jpeg(img, kConvertQuality, true, Subsampling::Chroma420, exif);
    case Format::WebP:
        if (release_rows && rows_gone_left.load() > 0 && rows_gone_left.fetch_sub(1) > 0)
            throw webp_encode::RowsGone();
        return encode_webp(img, exif, release_rows);
    case Format::TIFF:
        return encode_tiff(img, exif);
    case Format::GIF:
        return encode_gif(img);
    case Format::BMP:
    case Format::PNG:
        break;
    }
    return encode_bmp(img);
}

// WebP holds at most 16383 pixels a side; its encoder would only say "bad
// image dimensions".
constexpr int kWebpMaxSide = 16383;
void refuse_beyond_webp(const QString& path, const VImage& img, Format format) {
    if (format != Format::WebP || (img.width() <= kWebpMaxSide && img.height() <= kWebpMaxSide)) return;
    const QString cause = QStringLiteral("too large for WebP (%1 x %2 pixels; WebP allows at most %3 pixels a side)")
                              .arg(img.width())
                              .arg(img.height())
                              .arg(kWebpMaxSide);
    throw Error(path, cause);
}

// PNG goes from the decoder through the encoder straight into the output's
// temporary file, row by row, with encode_png's settings; the file is put in
// place only when the whole decode and encode succeeded, else nothing is left.
void write_png(const Image& image, const QString& dst) {
    platform::PendingFile file(dst);
    if (!file.is_open()) throw Error(file.failure());
    // The encoder's bytes go through the file's own writes, so that a failed
    // write (a full disk) is told with its cause, not as the encoder's bare
    // "unable to write".
    VipsTargetCustom* target = vips_target_custom_new();
    if (!target) throw vips::VError();
    const vips::VTarget owned(VIPS_TARGET(target));
    const auto on_write = +[](VipsTargetCustom*, const void* data, gint64 length, void* user) -> gint64 {
        return static_cast<platform::PendingFile*>(user)->write(static_cast<const char*>(data), length) ? length : -1;
    };
    g_signal_connect(target, "write", G_CALLBACK(on_write), &file);
    const VImage src = without_metadata(image.pixels);
    vips::VOption* options = VImage::option()->set("compression", 7)->set("strip", true);
    if (image.palette) options->set("palette", true);
    try {
        src.write_to_target(".png", owned, options);
    } catch (const vips::VError&) {
        if (file.os_error() != 0) throw Error(file.failure());
        throw;
    }
    if (const platform::Status placed = file.commit(platform::CommitMode::Replace); !placed) throw Error(placed.error());
}

// An animation or a multi-page picture, every frame converted (a GIF's
// flattened onto white and written without metadata), delays and loop kept.
void convert_frames(const QString& src, Format format, const QString& dst) {
    const bool gif = format == Format::GIF;
    Carried carried = carried_of(src);
    if (gif) {
        Carried bare;
        bare.webp_lossless = carried.webp_lossless;
        bare.pages = carried.pages;
        carried = bare;
    }
    commit(dst, frames_through(src, extension_of(format), carried, [gif](const VImage& frame) {
               return gif && frame.has_alpha() ? flatten_on_white(frame) : frame;
           }));
}

// What the PNG writer holds per pixel of a JPEG streamed into it: the
// decoder's and encoder's rows and the compressor's state, nothing of the
// picture (under 0.2 measured at 24 MP).
constexpr double kStreamedPngToFileBytesPerPixel = 0.5;
// ... and decoded whole first, to be turned: the decode (3 bytes a pixel) and
// the writer's rows, with the room it always had.
constexpr double kPngToFileBytesPerPixel = 7.0;

// The GIF saver, streamed or not: its RGBA frame, the quantiser's buffers and
// the indexed copy (about 15 measured at 24 MP).
constexpr double kGifHeldBytesPerPixel = 16.0;

// What an image holds while it is written as lossy WebP by libvips' saver,
// decoded whole: the decode, the saver's own copy of the frame, the encoder's
// YUV picture and its token buffers (about 10 to 13 at 24 MP).
constexpr double kWebpHeldBytesPerPixel = 13.0;
// ... and opened with open_upright_streamed: the saver's own copy of the
// frame, the YUV picture and the encoder's buffers (about 4.5 measured at 24 MP).
constexpr double kStreamedWebpHeldBytesPerPixel = 5.0;
// What a JPEG written as WebP by the direct encoder holds: its YUV picture
// (1.5 bytes a pixel) or its token buffers, whichever is larger, since the
// picture's rows are given back as the token buffers grow; and per pixel the
// rows not yet given back, the encoder's own rows and partition and the
// decoder's strips.
constexpr double kWebpPictureBytesPerPixel = 1.5;
constexpr double kDirectWebpBytesPerPixel = 0.4;
// ... and the picture decoded whole first, to be turned upright.
constexpr double kTurnedJpegBytesPerPixel = 3.0;
// The encoder's token buffers hold about 21 bytes per byte of the WebP they
// become, and grow with the detail in the picture, which the JPEG's own size
// tells only roughly: 5 bytes per JPEG byte measured on smooth 24 MP
// pictures, 14 on camera-like ones with sensor noise, and with what the
// rest of the encode holds beside them about 16 (a 6.7 MB camera-like JPEG
// holds 110 MB at its peak); the larger holds.
constexpr double kWebpTokenBytesPerJpegByte = 16.0;
// A progressive JPEG keeps all its coefficients in the decoder while it is
// encoded (5.75 bytes a pixel measured at 24 MP).
constexpr double kProgressiveJpegBytesPerPixel = 6.0;

// What an image holds while it is written as WebP, by the path it takes (read
// from its header): streamed or decoded whole, direct encoder or libvips'
// saver. The lighter estimates assume 8-bit RGB sources, i.e. JPEGs.
double webp_held(const QString& path, const HeaderFacts& facts) {
    const double pixels = double(facts.size.w) * facts.size.h;
    if (!named_as_jpeg(path)) return pixels * kHeldBytesPerPixel;
    const platform::Result<VImage> opened = try_open_header(path);
    if (!opened) return 0.0;  // fails on its own, with the cause, when it is opened
    const VImage& head = opened.value();
    if (!webp_encode::takes(head))
        return pixels * (facts.streamed ? kStreamedWebpHeldBytesPerPixel : kWebpHeldBytesPerPixel);
    double bytes = std::max(pixels * kWebpPictureBytesPerPixel,
                            double(QFileInfo(path).size()) * kWebpTokenBytesPerJpegByte) +
                   pixels * kDirectWebpBytesPerPixel;
    if (!facts.streamed) bytes += pixels * kTurnedJpegBytesPerPixel;
    if (vips_image_get_typeof(head.get_image(), "interlaced")) bytes += pixels * kProgressiveJpegBytesPerPixel;
    return bytes;
}

}  // namespace

const std::array<FormatFacts, 6>& format_table() {
    static const std::array<FormatFacts, 6> table{{
        {Format::JPEG, "JPEG", ".jpg"},
        {Format::PNG, "PNG", ".png"},
        {Format::WebP, "WebP", ".webp"},
        {Format::BMP, "BMP", ".bmp"},
        {Format::TIFF, "TIFF", ".tiff"},
        {Format::GIF, "GIF", ".gif"},
    }};
    return table;
}

QString label_of(Format format) { return QString::fromLatin1(facts_of(format).label); }

QString extension_of(Format format) { return QString::fromLatin1(facts_of(format).extension); }

bool holds_frames(Format format) { return holds_frames(extension_of(format)); }

std::optional<Format> format_of_label(const QString& label) {
    for (const FormatFacts& f : format_table())
        if (label == QLatin1String(f.label)) return f.format;
    return std::nullopt;
}

QString unknown_label_text(const QString& label) {
    QStringList labels;
    for (const FormatFacts& f : format_table())
        labels << QLatin1Char('\'') + QLatin1String(f.label) + QLatin1Char('\'');
    return QStringLiteral("Unknown format label: '") + label + QStringLiteral("'. Choose from: [") +
           labels.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void convert_file(const QString& src, Format format, const QString& dst) {
    if (holds_frames(format) && frame_count(src) > 1) {
        convert_frames(src, format, dst);
        return;
    }
    // Decoded as the encoder pulls the pixels; encoded into memory (PNG into
    // the output's temporary file) and committed only when the whole decode
    // and encode succeeded.
    const auto write = [&](bool release_rows) {
        const Prepared prepared = prepare(with_png_exif(open_upright_streamed(src), src), format);
        refuse_beyond_webp(src, prepared.image.pixels, format);
        if (format == Format::PNG) write_png(prepared.image, dst);
        else commit(dst, encode_for(prepared, format, release_rows));
    };
    try {
        write(true);
    } catch (const webp_encode::RowsGone&) {
        write(false);  // the WebP encoder needed its picture twice: once more, kept whole
    }
}

double held_while_converted(Format format, const QString& path, const HeaderFacts* facts, bool all_jpeg) {
    // No header either reader takes: it fails on its own, with the cause, when it is opened.
    if (!facts) return 0.0;
    const double pixels = double(facts->size.w) * facts->size.h;
    if (format == Format::WebP) return webp_held(path, *facts);
    if (format == Format::GIF) return pixels * kGifHeldBytesPerPixel;
    if (!all_jpeg) return pixels * kHeldBytesPerPixel;
    if (format == Format::JPEG) return pixels * (facts->streamed ? kStreamedHeldBytesPerPixel : kJpegHeldBytesPerPixel);
    if (format == Format::PNG)
        return pixels * (facts->streamed ? kStreamedPngToFileBytesPerPixel : kPngToFileBytesPerPixel);
    return pixels * kHeldBytesPerPixel;
}

bool named_as_jpeg(const QString& path) {
    const QString ext = platform::file_suffix_lower(QFileInfo(path).fileName());
    return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg");
}

namespace testing {
void rows_gone_next(int count) { rows_gone_left.store(count); }
}  // namespace testing

}  // namespace image_io
