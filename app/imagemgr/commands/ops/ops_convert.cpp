#include "app/imagemgr/commands/ops/ops_convert.h"

#include "app/imagemgr/commands/ops/batch_results.h"
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/imagemgr/commands/ops/compress_steps.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "image/image_encode.h"
#include "image/png_chunks.h"
#include "app/core/memory_budget.h"
#include "image/webp_encode.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <stdexcept>

using vips::VImage;

namespace imagemgr::ops {

namespace {

const TargetFormat* find_format(const QString& label) {
    for (const TargetFormat& f : FORMAT_MAP())
        if (f.label == label) return &f;
    return nullptr;
}

struct Prepared {
    image_io::Image image;
    bool flattened = false;
};

// A mode the target encoder can store.
Prepared _prepare_image(const image_io::Image& im, const QString& encoder) {
    const image_io::Mode mode = image_io::mode_of(im);
    if (encoder == QLatin1String("JPEG") || encoder == QLatin1String("BMP") || encoder == QLatin1String("GIF")) {
        if (mode == image_io::Mode::RGBA || mode == image_io::Mode::LA || mode == image_io::Mode::P)
            return {{image_io::flatten_on_white(im.pixels), false}, true};
        if (mode == image_io::Mode::RGB || mode == image_io::Mode::L) return {im, false};
        return {{image_io::to_rgb8(im.pixels), false}, false};
    }
    if (encoder == QLatin1String("PNG")) {
        if (mode == image_io::Mode::CMYK || mode == image_io::Mode::Other) return {{image_io::to_rgba8(im.pixels), false}, false};
        return {im, false};
    }
    return {im, false};
}

// A PNG's eXIf where its writer put it (ImageMagick puts it after the
// image data, where the header read does not look): the image's EXIF block.
image_io::Image with_png_exif(image_io::Image im, const QString& path) {
    const VImage& img = im.pixels;
    if (!vips_image_get_typeof(img.get_image(), "vips-loader") ||
        !QByteArray(img.get_string("vips-loader")).startsWith("pngload") || !image_io::exif_of(img).isEmpty())
        return im;
    const QByteArray exif = png_chunks::read_file(path).exif;
    if (exif.isEmpty()) return im;
    const QByteArray block = exif.startsWith(QByteArray("Exif\0\0", 6)) ? exif : QByteArray("Exif\0\0", 6) + exif;
    im.pixels = img.copy();
    vips_image_set_blob_copy(im.pixels.get_image(), VIPS_META_EXIF_NAME, block.constData(), size_t(block.size()));
    return im;
}

// Every target but PNG, which write_png streams.
QByteArray encode_for(const Prepared& prepared, const QString& encoder, bool release_rows) {
    const VImage& img = prepared.image.pixels;
    // The EXIF block goes only into formats that hold it, and never with a
    // flattened image, which is new and carries no metadata.
    const bool exif = !prepared.flattened && !image_io::exif_of(img).isEmpty();
    if (encoder == QLatin1String("JPEG"))
        return image_io::encode_jpeg(img, JPEG_QUALITY, true, image_io::Subsampling::Chroma420, exif);
    if (encoder == QLatin1String("WEBP")) return image_io::encode_webp(img, exif, release_rows);
    if (encoder == QLatin1String("TIFF")) return image_io::encode_tiff(img, exif);
    if (encoder == QLatin1String("GIF")) return image_io::encode_gif(img);
    return image_io::encode_bmp(img);
}

// WebP holds at most 16383 pixels a side; its encoder would only say "bad
// image dimensions".
constexpr int kWebpMaxSide = 16383;
void refuse_beyond_webp(const QString& path, const VImage& img, const QString& encoder) {
    if (encoder != QLatin1String("WEBP") || (img.width() <= kWebpMaxSide && img.height() <= kWebpMaxSide)) return;
    const QString cause = QStringLiteral("too large for WebP (%1 x %2 pixels; WebP allows at most %3 pixels a side)")
                              .arg(img.width())
                              .arg(img.height())
                              .arg(kWebpMaxSide);
    throw image_io::Error(path, cause);
}

// PNG goes from the decoder through the encoder straight into the output's
// temporary file, row by row, with encode_png's settings; the file is put in
// place only when the whole decode and encode succeeded, else nothing is left.
void write_png(const image_io::Image& image, const QString& dst) {
    platform::PendingFile file(dst);
    if (!file.is_open()) throw image_io::Error(file.failure());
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
    const VImage src = image_io::without_metadata(image.pixels);
    vips::VOption* options = VImage::option()->set("compression", 7)->set("strip", true);
    if (image.palette) options->set("palette", true);
    try {
        src.write_to_target(".png", owned, options);
    } catch (const vips::VError&) {
        if (file.os_error() != 0) throw image_io::Error(file.failure());
        throw;
    }
    if (const platform::Status placed = file.commit(platform::CommitMode::Replace); !placed)
        throw image_io::Error(placed.error());
}

// What the PNG writer holds per pixel of a JPEG streamed into it: the
// decoder's and encoder's rows and the compressor's state, nothing of the
// picture (under 0.2 measured at 24 MP).
constexpr double kStreamedPngToFileBytesPerPixel = 0.5;
// ... and decoded whole first, to be turned: the decode (3 bytes a pixel) and
// the writer's rows, with the room it always had.
constexpr double kPngToFileBytesPerPixel = 7.0;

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
double webp_held(const QString& p, const image_io::HeaderFacts* facts) {
    // No header either reader takes: it fails on its own, with the cause, when it is opened.
    if (!facts) return 0.0;
    const double pixels = double(facts->size.w) * facts->size.h;
    const QFileInfo info(p);
    const QString ext = platform::file_suffix_lower(info.fileName());
    if (ext != QLatin1String(".jpg") && ext != QLatin1String(".jpeg")) return pixels * kHeldBytesPerPixel;
    VImage head;
    try {
        head = image_io::open_header(p);
    } catch (const image_io::Error&) {
        return 0.0;  // fails on its own, with the cause, when it is opened
    }
    if (!webp_encode::takes(head))
        return pixels * (facts->streamed ? kStreamedWebpHeldBytesPerPixel : kWebpHeldBytesPerPixel);
    double bytes = std::max(pixels * kWebpPictureBytesPerPixel, double(info.size()) * kWebpTokenBytesPerJpegByte) +
                   pixels * kDirectWebpBytesPerPixel;
    if (!facts->streamed) bytes += pixels * kTurnedJpegBytesPerPixel;
    if (vips_image_get_typeof(head.get_image(), "interlaced")) bytes += pixels * kProgressiveJpegBytesPerPixel;
    return bytes;
}

// The lighter estimates assume 8-bit RGB sources, i.e. JPEGs.
int workers(const QStringList& paths, const QString& encoder) {
    const int cap = image_io::worker_count(false);
    if (encoder == QLatin1String("GIF")) return workers_for_images(paths, kGifHeldBytesPerPixel, cap);
    for (const QString& p : paths) {
        const QString ext = platform::file_suffix_lower(QFileInfo(p).fileName());
        if (ext != QLatin1String(".jpg") && ext != QLatin1String(".jpeg"))
            return workers_for_images(paths, kHeldBytesPerPixel, cap);
    }
    if (encoder == QLatin1String("JPEG"))
        return workers_for_streamed(paths, kStreamedHeldBytesPerPixel, kJpegHeldBytesPerPixel, cap);
    if (encoder == QLatin1String("PNG"))
        return workers_for_streamed(paths, kStreamedPngToFileBytesPerPixel, kPngToFileBytesPerPixel, cap);
    return workers_for_images(paths, kHeldBytesPerPixel, cap);
}

}  // namespace

const QList<TargetFormat>& FORMAT_MAP() {
    static const QList<TargetFormat> formats{
        {QStringLiteral("JPEG"), QStringLiteral(".jpg"), QStringLiteral("JPEG")},
        {QStringLiteral("PNG"), QStringLiteral(".png"), QStringLiteral("PNG")},
        {QStringLiteral("WebP"), QStringLiteral(".webp"), QStringLiteral("WEBP")},
        {QStringLiteral("BMP"), QStringLiteral(".bmp"), QStringLiteral("BMP")},
        {QStringLiteral("TIFF"), QStringLiteral(".tiff"), QStringLiteral("TIFF")},
        {QStringLiteral("GIF"), QStringLiteral(".gif"), QStringLiteral("GIF")},
    };
    return formats;
}

std::vector<double> _webp_held(const QStringList& paths) {
    image_io::init_untrusted_blocked();
    return held_per_item(paths, webp_held);
}

QString _subfolder_name(const QString& fmt_label) {
    const TargetFormat* f = find_format(fmt_label);
    return f ? QStringLiteral("converted_") + f->extension.mid(1) : QString();
}

BatchOutcome convert_images(const QStringList& paths, const QString& fmt_label, const BatchControl* control) {
    const TargetFormat* format = find_format(fmt_label);
    if (!format) {
        QStringList labels;
        for (const TargetFormat& f : FORMAT_MAP()) labels << QLatin1Char('\'') + f.label + QLatin1Char('\'');
        const QString text = QStringLiteral("Unknown format label: '") + fmt_label +
                             QStringLiteral("'. Choose from: [") + labels.join(QStringLiteral(", ")) +
                             QLatin1Char(']');
        throw std::invalid_argument(text.toStdString());
    }
    image_io::init_untrusted_blocked();
    const int n = int(paths.size());
    std::vector<ItemResult> results(static_cast<size_t>(n));
    std::vector<QString> outputs(static_cast<size_t>(n));
    std::vector<QStringList> keys(static_cast<size_t>(n));
    const SourceSet sources(paths);
    const QString folder_name = _subfolder_name(fmt_label);
    for (int i = 0; i < n; ++i) {
        const QFileInfo info(paths[i]);
        if (!info.isFile()) continue;
        outputs[size_t(i)] = info.dir().filePath(folder_name + QLatin1Char('/') +
                                                 platform::file_stem(info.fileName()) + format->extension);
    }
    // photo.bmp and photo.tif both become photo.jpg: the second gets a name of its own.
    const std::vector<QString> planned = outputs;
    give_free_names(paths, outputs);
    for (int i = 0; i < n; ++i) {
        keys[size_t(i)] << platform::path_key(paths[i]);
        if (!outputs[size_t(i)].isEmpty()) keys[size_t(i)] << platform::path_key(outputs[size_t(i)]);
    }
    // What a killed run left in these folders goes; nothing else.
    platform::remove_stale_temporaries_beside(paths + QStringList(outputs.begin(), outputs.end()));
    OutputFolders made_folders;  // each made once; one moved away meanwhile is not made again
    const auto job = [&](int i) {
        ItemResult& r = results[size_t(i)];
        const QString& dst = outputs[size_t(i)];
        if (dst.isEmpty()) {
            // Missing: failed without an entry. Anything else that is no
            // regular file (a FIFO, a folder, a dangling or looping link) is
            // named with its cause, and never opened.
            if (platform::exists_or_link(paths[i])) (void)refuse_non_regular(r, paths[i]);
            return;
        }
        const QString folder = QFileInfo(dst).path();
        if (const platform::Status made = made_folders.make(folder); !made) {
            r.error = made.error();
            return;
        }
        r.folder = folder;
        guard_item(r, paths[i], [&] {
            sources.refuse_overwrite(dst);
            if (image_io::holds_frames(format->extension) && image_io::frame_count(paths[i]) > 1) {
                // Every frame converted, delays and loop kept; a GIF's flattened onto white.
                const bool gif = format->encoder == QLatin1String("GIF");
                const image_io::Carried carried = _frames_carried(paths[i], gif);
                image_io::commit(dst, _frames_bytes(paths[i], format->extension, carried,
                                                    [](image_io::Size size) { return size; }, gif));
                return;
            }
            // Decoded as the encoder pulls the pixels; encoded into memory (PNG
            // into the output's temporary file) and committed only when the
            // whole decode and encode succeeded.
            const auto write = [&](bool release_rows) {
                const Prepared prepared =
                    _prepare_image(with_png_exif(image_io::open_upright_streamed(paths[i]), paths[i]), format->encoder);
                refuse_beyond_webp(paths[i], prepared.image.pixels, format->encoder);
                if (format->encoder == QLatin1String("PNG")) write_png(prepared.image, dst);
                else image_io::commit(dst, encode_for(prepared, format->encoder, release_rows));
            };
            try {
                write(true);
            } catch (const webp_encode::RowsGone&) {
                write(false);  // the WebP encoder needed its picture twice: once more, kept whole
            }
        });
    };
    // WebP images are sized one by one: a large encode holds far more than a small one.
    const int cap = image_io::worker_count(false);
    const std::vector<char> started =
        format->encoder == QLatin1String("WEBP")
            ? run_within_budget(keys, _webp_held(paths), double(script_support::batch_budget_bytes()), job, cap,
                                control)
            : run_in_chains(keys, job, workers(paths, format->encoder), control);
    BatchOutcome outcome = gather(paths, results, /*list_folder_on_failure=*/false, &started);
    // Which source became "(2)": each renamed output written, once, beside its source.
    QSet<QString> listed;
    for (int i = 0; i < n; ++i) {
        const size_t at = size_t(i);
        if (!results[at].ok || outputs[at] == planned[at] || listed.contains(outputs[at])) continue;
        listed.insert(outputs[at]);
        outcome.renamed.append({paths[i], outputs[at]});
    }
    return outcome;
}

}  // namespace imagemgr::ops
