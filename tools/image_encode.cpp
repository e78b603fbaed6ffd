#include "tools/image_encode.h"

#include "tools/gif_encode.h"
#include "tools/jpeg_huffman.h"
#include "tools/tiff_exif.h"
#include "tools/webp_encode.h"

#include "app/platform/safe_files.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <semaphore>

using vips::VImage;

namespace image_io {

namespace {

// Encodes into memory with the saver libvips picks for `suffix`.
QByteArray save_to(const VImage& img, const char* suffix, vips::VOption* options) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(suffix, &data, &len, options);
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(len));
    g_free(data);
    return bytes;
}

// The same, the bytes appended as the saver writes them: no second buffer
// that would be copied at the end.
QByteArray save_streamed(const VImage& img, const char* suffix, vips::VOption* options) {
    QByteArray bytes;
    VipsTargetCustom* target = vips_target_custom_new();
    const auto on_write = +[](VipsTargetCustom*, const void* data, gint64 length, void* user) -> gint64 {
        static_cast<QByteArray*>(user)->append(static_cast<const char*>(data), qsizetype(length));
        return length;
    };
    g_signal_connect(target, "write", G_CALLBACK(on_write), &bytes);
    img.write_to_target(suffix, vips::VTarget(VIPS_TARGET(target)), options);
    return bytes;
}

// libvips 8.14's WebP saver writes an EXIF chunk of its own even when asked
// to strip; take it out of the RIFF container and clear its flag.
QByteArray without_webp_exif(const QByteArray& webp) {
    if (webp.size() < 12 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP") return webp;
    QByteArray out = webp.left(12);
    qsizetype at = 12;
    while (at + 8 <= webp.size()) {
        const QByteArray fourcc = webp.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(webp.constData() + at + 4);
        const qsizetype whole = 8 + qsizetype(size) + (size & 1);
        if (at + whole > webp.size()) return webp;  // not a container we understand: leave it
        if (fourcc != "EXIF") out.append(webp.mid(at, whole));
        at += whole;
    }
    if (out.mid(12, 4) == "VP8X" && out.size() > 20) out[20] = char(out[20] & ~0x08);
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

}  // namespace

QByteArray encode_jpeg(const VImage& img, int quality, bool optimize, Subsampling subsampling, bool keep_exif) {
    VImage src = keep_exif ? img : without_metadata(img);
    const auto save = [&](bool optimize_coding) {
        vips::VOption* options = VImage::option()
                                     ->set("Q", std::clamp(quality, 1, 100))
                                     ->set("optimize_coding", optimize_coding)
                                     ->set("interlace", false)
                                     ->set("strip", !keep_exif)
                                     ->set("subsample_mode", subsampling == Subsampling::Chroma420
                                                                 ? VIPS_FOREIGN_SUBSAMPLE_ON
                                                                 : VIPS_FOREIGN_SUBSAMPLE_OFF);
        return optimize_coding ? save_to(src, ".jpg", options) : save_streamed(src, ".jpg", options);
    };
    if (!optimize) return save(false);
    // libjpeg's optimised coding keeps every coefficient of the picture until
    // the end; with its standard tables it streams, and the re-coding gives
    // the same file holding only the two encodings.
    QByteArray standard = save(false);
    if (std::optional<QByteArray> recoded = jpeg_huffman::optimized(standard)) return *std::move(recoded);
    standard = QByteArray();
    return save(true);
}

QByteArray encode_png(const Image& image, int level) {
    VImage src = without_metadata(image.pixels);
    vips::VOption* options = VImage::option()->set("compression", level)->set("strip", true);
    if (image.palette) options->set("palette", true);
    return save_to(src, ".png", options);
}

QByteArray encode_webp(const VImage& img, bool keep_exif, bool release_rows) {
    VImage src = keep_exif ? img : without_metadata(img);
    // The saver's own file, without its whole-frame RGB copy, where the direct encoder takes the image.
    std::optional<QByteArray> direct =
        webp_encode::lossy(src, 85, 4, release_rows ? webp_encode::Rows::Released : webp_encode::Rows::Kept);
    const QByteArray bytes = direct ? *std::move(direct)
                                    : save_to(src, ".webp",
                                              VImage::option()->set("Q", 85)->set("effort", 4)->set("lossless", false)->set("strip", !keep_exif));
    return keep_exif ? bytes : without_webp_exif(bytes);
}

QByteArray encode_tiff(const VImage& img, bool keep_exif) {
    const QByteArray exif = keep_exif ? exif_of(img) : QByteArray();
    const QByteArray tiff = save_to(without_metadata(img), ".tif",
                                    VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)->set("strip", true));
    if (exif.isEmpty()) return tiff;
    // tiffsave writes no EXIF directory: add it; an unreadable block is left out.
    return tiff_with_exif(tiff, exif).value_or(tiff);
}

QByteArray encode_gif(const VImage& img) {
    // The lowest effort: the default takes minutes on a camera-sized picture
    // for a file of about the same size. Plain RGB and grey go to the direct
    // encoder, which dithers a large picture on several cores.
    const VImage src = without_metadata(img);
    if (std::optional<QByteArray> direct = gif_encode::encode(src)) return *std::move(direct);
    return save_to(src, ".gif", VImage::option()->set("strip", true)->set("effort", 1));
}

QByteArray encode_bmp(const VImage& img) {
    QImage q = to_qimage(img);
    if (q.format() == QImage::Format_RGBA8888) q = q.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!q.save(&buffer, "BMP")) throw Error(QStringLiteral("BMP encoder failed"));
    return bytes;
}

QByteArray encode_default(const Image& image, const QString& suffix_lower, int quality) {
    const VImage& img = image.pixels;
    if (suffix_lower == QLatin1String(".bmp")) return encode_bmp(img);
    if (suffix_lower == QLatin1String(".png")) return encode_png(image);
    if (suffix_lower == QLatin1String(".gif")) return encode_gif(img);
    if (suffix_lower == QLatin1String(".jpg") || suffix_lower == QLatin1String(".jpeg"))
        return save_to(without_metadata(img), ".jpg",
                       quality > 0 ? VImage::option()->set("strip", true)->set("Q", std::clamp(quality, 1, 100))
                                   : VImage::option()->set("strip", true));
    const QByteArray format = suffix_lower.toUtf8();
    // The saver that libvips picks by the extension, with its defaults.
    vips::VOption* options = VImage::option()->set("strip", true);
    if (quality > 0 && (suffix_lower == QLatin1String(".webp") || suffix_lower == QLatin1String(".heic") ||
                        suffix_lower == QLatin1String(".avif") || suffix_lower == QLatin1String(".jxl")))
        options->set("Q", std::clamp(quality, 1, 100));
    const QByteArray bytes = save_to(without_metadata(img), format.constData(), options);
    return suffix_lower == QLatin1String(".webp") ? without_webp_exif(bytes) : bytes;
}

namespace {

// A file's write and flush run in the kernel without giving way to other
// threads, so a batch whose every worker writes at once can keep the window's
// thread off every core for a hundred milliseconds and more. A few writers at
// once keep the disk as busy; the other workers encode meanwhile.
constexpr std::ptrdiff_t kWritersAtOnce = 4;

std::counting_semaphore<kWritersAtOnce>& writers() {
    static std::counting_semaphore<kWritersAtOnce> pool(kWritersAtOnce);
    return pool;
}

}  // namespace

void commit(const QString& path, const QByteArray& bytes) {
    writers().acquire();
    const struct Release {
        ~Release() { writers().release(); }
    } release;
    QString error;
    if (!platform::commit_file(path, bytes, platform::CommitMode::Replace, &error)) throw Error(error);
}

}  // namespace image_io
