#include "image/image_encode.h"

#include "image/colour.h"
#include "image/exif_block.h"
#include "image/gif_encode.h"
#include "image/jpeg_huffman.h"
#include "image/jpeg_markers.h"
#include "image/jpeg_quality.h"
#include "image/jpeg_transform.h"
#include "image/png_chunks.h"
#include "image/tiff_exif.h"
#include "image/webp_encode.h"

#include "app/platform/rewrite_lock.h"
#include "app/platform/safe_files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <webp/mux.h>

#include <algorithm>
#include <memory>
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

QByteArray blob_of(const VImage& img, const char* name) {
    if (!vips_image_get_typeof(img.get_image(), name)) return {};
    size_t len = 0;
    const void* data = img.get_blob(name, &len);
    return QByteArray(static_cast<const char*>(data), qsizetype(len));
}

void set_blob(VImage& img, const char* name, const QByteArray& bytes) {
    if (!bytes.isEmpty()) vips_image_set_blob_copy(img.get_image(), name, bytes.constData(), size_t(bytes.size()));
}

// An image's EXIF block for its pixels as they stand (exif_for_upright);
// an animation's block describes one frame.
QByteArray upright_exif_of(const VImage& img) {
    const QByteArray exif = exif_of(img);
    if (exif.isEmpty()) return {};
    const int frame_h = vips_image_get_typeof(img.get_image(), VIPS_META_PAGE_HEIGHT)
                            ? img.get_int(VIPS_META_PAGE_HEIGHT)
                            : img.height();
    return exif_for_upright(exif, img.width(), frame_h);
}

// The same pixels and metadata without the EXIF block: the savers would
// rebuild it (libvips re-serialises it through libexif, which loses maker
// notes and tags it does not know); the block is written by its bytes instead.
VImage without_exif(const VImage& img) {
    VImage out = img.copy();
    if (vips_image_get_typeof(out.get_image(), VIPS_META_EXIF_NAME)) out.remove(VIPS_META_EXIF_NAME);
    return out;
}

// `jpeg` with `exif` as its one EXIF segment (none when empty). A block too
// large for a segment is left out rather than cut.
QByteArray jpeg_with_exif(const QByteArray& jpeg, const QByteArray& exif) {
    if (std::optional<QByteArray> out = jpeg_transform::with_exif(jpeg, exif)) return *std::move(out);
    if (std::optional<QByteArray> out = jpeg_transform::with_exif(jpeg, {})) return *std::move(out);
    return jpeg;
}

// `jpeg` with the source's JFIF segment (`jfif`, its payload; its thumbnail,
// if any, left out) in place of any the encoder wrote (libvips writes none):
// a unitless 1:1 density stays unitless. A source without one gets none.
QByteArray with_jfif(const QByteArray& jpeg, const QByteArray& jfif) {
    if (jfif.size() < 14) return jpeg;
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(jpeg);
    if (!m) return jpeg;
    QByteArray payload = jfif.left(14);
    payload[12] = '\0';  // no thumbnail
    payload[13] = '\0';
    QByteArray segment("\xFF\xE0", 2);
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF)).append(payload);
    for (const jpeg_markers::Segment& s : m->segments) {
        if (s.marker != 0xE0 || s.length < 7 || jpeg.mid(s.offset + 4, 5) != QByteArray("JFIF\0", 5)) continue;
        return jpeg.left(s.offset) + segment + jpeg.mid(s.offset + 2 + s.length);
    }
    return jpeg.left(2) + segment + jpeg.mid(2);
}

struct MuxFree {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

// `webp` with `exif` as its one EXIF chunk (none when empty), the TIFF
// structure alone as the container wants it (no "Exif\0\0").
QByteArray webp_with_exif(const QByteArray& webp, const QByteArray& block) {
    const QByteArray exif = exif_block::without_prefix(block);
    const WebPData data{reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size())};
    const std::unique_ptr<WebPMux, MuxFree> mux(WebPMuxCreate(&data, 1));
    if (!mux) return exif.isEmpty() ? without_webp_exif(webp) : webp;
    WebPMuxDeleteChunk(mux.get(), "EXIF");
    if (!exif.isEmpty()) {
        const WebPData chunk{reinterpret_cast<const uint8_t*>(exif.constData()), size_t(exif.size())};
        if (WebPMuxSetChunk(mux.get(), "EXIF", &chunk, 1) != WEBP_MUX_OK) throw Error(QStringLiteral("webp: chunk add error"));
    }
    WebPData out;
    WebPDataInit(&out);
    if (WebPMuxAssemble(mux.get(), &out) != WEBP_MUX_OK) throw Error(QStringLiteral("webp: mux error"));
    QByteArray bytes(reinterpret_cast<const char*>(out.bytes), qsizetype(out.size));
    WebPDataClear(&out);
    return bytes;
}

// True when the profile describes the colour space the pixels are in: an RGB
// profile on a colour picture, a grey one on grey, a CMYK one on CMYK.
bool icc_fits(const QByteArray& icc, const VImage& img) {
    if (icc.size() < 128) return false;
    const QByteArray space = icc.mid(16, 4);
    const bool cmyk = img.interpretation() == VIPS_INTERPRETATION_CMYK;
    const int colours = img.bands() - (img.has_alpha() ? 1 : 0);
    if (space == "RGB ") return !cmyk && colours == 3;
    if (space == "GRAY") return colours == 1;
    if (space == "CMYK") return cmyk && colours == 4;
    return false;
}

// `img` with no metadata of its own but what `carried` gives, made to fit the
// pixels: the loader's EXIF fields, thumbnail and orientation go, so the
// saver writes the edited block and nothing from before.
VImage with_carried(const VImage& img, const Carried& carried) {
    VImage out = img.copy();
    if (carried.xres > 0 && carried.yres > 0)
        out = out.copy(VImage::option()->set("xres", carried.xres)->set("yres", carried.yres));
    gchar** fields = vips_image_get_fields(out.get_image());
    for (gchar** f = fields; f && *f; ++f) {
        const QByteArray name(*f);
        if (name.startsWith("exif-") || name == "jpeg-thumbnail-data" || name == VIPS_META_ORIENTATION ||
            name == VIPS_META_XMP_NAME || name == VIPS_META_IPTC_NAME || name == VIPS_META_ICC_NAME)
            out.remove(*f);
    }
    g_strfreev(fields);
    // An animation's frames are stacked: the block describes one.
    const int frame_h = vips_image_get_typeof(out.get_image(), VIPS_META_PAGE_HEIGHT)
                            ? out.get_int(VIPS_META_PAGE_HEIGHT)
                            : out.height();
    if (!carried.exif.isEmpty())
        set_blob(out, VIPS_META_EXIF_NAME, exif_for_upright(carried.exif, out.width(), frame_h));
    if (icc_fits(carried.icc, out)) set_blob(out, VIPS_META_ICC_NAME, carried.icc);
    set_blob(out, VIPS_META_XMP_NAME, xmp_for_upright(carried.xmp));
    set_blob(out, VIPS_META_IPTC_NAME, carried.iptc);
    return out;
}

// What a TIFF without metadata stores of `img`: a CMYK picture stays CMYK,
// with the profile that says what its inks look like (saved unstripped);
// any other is in sRGB without one.
VImage for_tiff(const VImage& img) {
    if (img.interpretation() != VIPS_INTERPRETATION_CMYK) return without_metadata(img);
    VImage out = img.copy();
    for (const char* name : {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME, VIPS_META_ORIENTATION})
        if (vips_image_get_typeof(out.get_image(), name)) out.remove(name);
    return out;
}

bool is_jpeg_suffix(const QString& s) { return s == QLatin1String(".jpg") || s == QLatin1String(".jpeg"); }
bool is_tiff_suffix(const QString& s) { return s == QLatin1String(".tif") || s == QLatin1String(".tiff"); }

// A lossy WebP of a picture saved over its own file: above the savers'
// usual 85, since the file cannot say what it was saved at.
constexpr int kWebpKeepQuality = 90;

}  // namespace

QByteArray encode_jpeg(const VImage& img, int quality, bool optimize, Subsampling subsampling, bool keep_exif) {
    const QByteArray exif = keep_exif ? upright_exif_of(img) : QByteArray();
    VImage src = keep_exif ? without_exif(img) : without_metadata(img);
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
    const auto finished = [&](QByteArray bytes) { return keep_exif ? jpeg_with_exif(bytes, exif) : bytes; };
    if (!optimize) return finished(save(false));
    // libjpeg's optimised coding keeps every coefficient of the picture until
    // the end; with its standard tables it streams, and the re-coding gives
    // the same file holding only the two encodings.
    QByteArray standard = save(false);
    if (std::optional<QByteArray> recoded = jpeg_huffman::optimized(standard)) return finished(*std::move(recoded));
    standard = QByteArray();
    return finished(save(true));
}

QByteArray encode_png(const Image& image, int level, bool filtered) {
    VImage src = without_metadata(image.pixels);
    vips::VOption* options = VImage::option()->set("compression", level)->set("strip", true);
    if (image.palette) options->set("palette", true);
    if (filtered) options->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL);
    return save_to(src, ".png", options);
}

QByteArray encode_webp(const VImage& img, bool keep_exif, bool release_rows) {
    const QByteArray exif = keep_exif ? upright_exif_of(img) : QByteArray();
    VImage src = keep_exif ? without_exif(img) : without_metadata(img);
    // WebP holds RGB: CMYK, and grey with a profile of its own, go into sRGB
    // here through their profile, not by the saver's generic rules.
    const bool grey = img.bands() - (img.has_alpha() ? 1 : 0) == 1;
    if (keep_exif && (img.interpretation() == VIPS_INTERPRETATION_CMYK || grey)) {
        src = colour::to_srgb(src);
        if (vips_image_get_typeof(src.get_image(), VIPS_META_ICC_NAME)) {
            src = src.copy();
            src.remove(VIPS_META_ICC_NAME);
        }
    }
    // The saver's own file, without its whole-frame RGB copy, where the direct encoder takes the image.
    std::optional<QByteArray> direct =
        webp_encode::lossy(src, 85, 4, release_rows ? webp_encode::Rows::Released : webp_encode::Rows::Kept);
    const QByteArray bytes = direct ? *std::move(direct)
                                    : save_to(src, ".webp",
                                              VImage::option()->set("Q", 85)->set("effort", 4)->set("lossless", false)->set("strip", !keep_exif));
    return keep_exif ? webp_with_exif(bytes, exif) : without_webp_exif(bytes);
}

QByteArray encode_tiff(const VImage& img, bool keep_exif) {
    const QByteArray exif = keep_exif ? upright_exif_of(img) : QByteArray();
    const bool cmyk = img.interpretation() == VIPS_INTERPRETATION_CMYK;
    const QByteArray tiff = save_to(for_tiff(img), ".tif",
                                    VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)->set("strip", !cmyk));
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
    // BMP holds no profile here: the colours go into sRGB first.
    QImage q = to_qimage(colour::to_srgb(img));
    if (q.format() == QImage::Format_RGBA8888) q = q.convertToFormat(QImage::Format_ARGB32);
    // Qt's BMP writer copies 8-bit rows whole, padding to four bytes
    // included, and a QImage leaves that padding as the allocator gave it:
    // a grey picture is written from a copy whose padding is cleared, so
    // the file never carries stray memory.
    if (q.format() == QImage::Format_Grayscale8) {
        QImage indexed(q.width(), q.height(), QImage::Format_Indexed8);
        if (indexed.isNull()) throw Error(QStringLiteral("BMP encoder failed"));
        QList<QRgb> grey(256);
        for (int i = 0; i < 256; ++i) grey[i] = qRgb(i, i, i);
        indexed.setColorTable(grey);
        for (int y = 0; y < q.height(); ++y) {
            uchar* row = indexed.scanLine(y);
            std::copy_n(q.constScanLine(y), q.width(), row);
            std::fill(row + q.width(), row + indexed.bytesPerLine(), uchar(0));
        }
        q = std::move(indexed);
    }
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
    if (is_tiff_suffix(suffix_lower) && img.interpretation() == VIPS_INTERPRETATION_CMYK)
        return save_to(for_tiff(img), format.constData(), VImage::option()->set("strip", false));
    const QByteArray bytes = save_to(without_metadata(img), format.constData(), options);
    return suffix_lower == QLatin1String(".webp") ? without_webp_exif(bytes) : bytes;
}

namespace {

Carried carried_from(const QString& path, const QByteArray* whole_file) {
    const VImage head = open_header(path);
    Carried c;
    c.exif = blob_of(head, VIPS_META_EXIF_NAME);
    c.icc = blob_of(head, VIPS_META_ICC_NAME);
    c.xmp = blob_of(head, VIPS_META_XMP_NAME);
    c.iptc = blob_of(head, VIPS_META_IPTC_NAME);
    c.xres = head.xres();
    c.yres = head.yres();
    if (vips_image_get_typeof(head.get_image(), VIPS_META_N_PAGES)) c.pages = std::max(1, head.get_int(VIPS_META_N_PAGES));
    const QString loader = vips_image_get_typeof(head.get_image(), "vips-loader")
                               ? QString::fromUtf8(head.get_string("vips-loader"))
                               : QString();
    const bool tiff = loader.startsWith(QLatin1String("tiffload"));
    if (loader.startsWith(QLatin1String("pngload"))) {
        // Its text chunks and its eXIf wherever they stand: the header
        // read sees only what comes before the image data.
        c.png = png_chunks::read_file(path);
        if (!c.png.exif.isEmpty()) c.exif = c.png.exif;
        return c;
    }
    if (!is_jpeg(head) && !loader.startsWith(QLatin1String("webpload")) && !(tiff && c.exif.isEmpty())) return c;
    QByteArray read;
    if (!whole_file) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw Error(path, file.errorString());
        read = file.readAll();
    }
    const QByteArray& bytes = whole_file ? *whole_file : read;
    if (tiff) {
        // libvips reads no EXIF from a TIFF; the file is an EXIF structure
        // itself (its main directory, the Exif directory it points to), which
        // the TIFF saver's EXIF step takes its tags from.
        c.exif = exif_block::kPrefix + bytes;
        return c;
    }
    if (!is_jpeg(head)) {
        // A lossless frame anywhere: the picture was stored without loss.
        c.webp_lossless = bytes.contains("VP8L");
        return c;
    }
    if (const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(bytes)) {
        for (const jpeg_markers::Segment& s : m->segments)
            if (s.marker == 0xE0 && s.length >= 16 && bytes.mid(s.offset + 4, 5) == QByteArray("JFIF\0", 5)) {
                c.jfif = bytes.mid(s.offset + 4, s.length - 2);
                break;
            }
        c.jpeg_quality = jpeg_quality::estimate(*m).value_or(0);
        const auto& comps = m->frame.components;
        // Halved both ways only when the file was; 4:2:2 and the rest are kept whole.
        c.jpeg_420 = comps.size() == 3 && comps[0].h == 2 && comps[0].v == 2 && comps[1].h == 1 &&
                     comps[1].v == 1 && comps[2].h == 1 && comps[2].v == 1;
    }
    return c;
}

}  // namespace

Carried carried_of(const QString& path) { return carried_from(path, nullptr); }

Carried carried_of(const QString& path, const QByteArray& whole_file) { return carried_from(path, &whole_file); }

QByteArray encode_keeping(const Image& image, const QString& suffix_lower, const Carried& carried, int jpeg_quality) {
    const QString& s = suffix_lower;
    if (!is_jpeg_suffix(s) && s != QLatin1String(".png") && s != QLatin1String(".webp") && !is_tiff_suffix(s))
        return encode_default(image, s);  // GIF and BMP hold none of it
    const VImage src = with_carried(image.pixels, carried);
    if (is_jpeg_suffix(s)) {
        // libvips' own default where the file tells nothing.
        const int quality = jpeg_quality > 0 ? jpeg_quality : carried.jpeg_quality > 0 ? carried.jpeg_quality : 75;
        const Subsampling sampling =
            jpeg_quality > 0 || carried.jpeg_420 ? Subsampling::Chroma420 : Subsampling::Chroma444;
        return with_jfif(encode_jpeg(src, quality, true, sampling, true),
                         carried.jfif);
    }
    if (s == QLatin1String(".png")) {
        // The saver writes the profile (and XMP the chunks do not hold); the
        // EXIF block and the text chunks go in as they were.
        VImage plain = without_exif(src);
        if (carried.png.has_xmp && vips_image_get_typeof(plain.get_image(), VIPS_META_XMP_NAME))
            plain.remove(VIPS_META_XMP_NAME);
        gchar** fields = vips_image_get_fields(plain.get_image());
        for (gchar** f = fields; f && *f; ++f)
            if (QByteArray(*f).startsWith("png-comment-")) plain.remove(*f);
        g_strfreev(fields);
        vips::VOption* options = VImage::option()->set("compression", 7)->set("strip", false);
        if (image.palette) options->set("palette", true);
        return png_chunks::with_meta(save_to(plain, ".png", options), carried.png, exif_of(src));
    }
    if (s == QLatin1String(".webp")) {
        const QByteArray exif = exif_of(src);
        const VImage plain = without_exif(src);
        if (carried.webp_lossless)
            return webp_with_exif(save_to(plain, ".webp", VImage::option()->set("lossless", true)->set("strip", false)), exif);
        if (std::optional<QByteArray> direct = webp_encode::lossy(plain, kWebpKeepQuality, 4))
            return webp_with_exif(*std::move(direct), exif);
        return webp_with_exif(save_to(plain, ".webp",
                                      VImage::option()->set("Q", kWebpKeepQuality)->set("effort", 4)->set("strip", false)),
                              exif);
    }
    // TIFF: the saver writes the profile, XMP and IPTC; the EXIF directory is added after.
    const QByteArray exif = exif_of(src);
    const QByteArray tiff = save_to(without_exif(src), ".tif",
                                    VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)->set("strip", false));
    if (exif.isEmpty()) return tiff;
    return tiff_with_exif(tiff, exif).value_or(tiff);
}

QByteArray encode_animation(const VImage& frames, const QString& suffix_lower, const Carried& carried) {
    if (suffix_lower == QLatin1String(".gif"))
        return save_to(without_metadata(frames), ".gif", VImage::option()->set("strip", true));
    if (suffix_lower == QLatin1String(".webp")) {
        const VImage src = with_carried(frames, carried);
        vips::VOption* options = VImage::option()->set("strip", false)->set("effort", 4);
        if (carried.webp_lossless) options->set("lossless", true);
        else options->set("Q", kWebpKeepQuality);
        return webp_with_exif(save_to(without_exif(src), ".webp", options), exif_of(src));
    }
    if (is_tiff_suffix(suffix_lower)) {
        // One page for each frame; the EXIF block, which describes one, stays out.
        Carried pages = carried;
        pages.exif.clear();
        return save_to(with_carried(frames, pages), ".tif",
                       VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)->set("strip", false));
    }
    throw Error(QStringLiteral("no animation can be written as \"%1\" files").arg(suffix_lower));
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
    if (const platform::Status written = platform::commit_file(path, bytes, platform::CommitMode::Replace); !written)
        throw Error(written.text());  // the whole text is its cause, as the scripts print it
}

void commit(platform::RewriteLock& lock, const QByteArray& bytes) {
    writers().acquire();
    const struct Release {
        ~Release() { writers().release(); }
    } release;
    if (const platform::Status written = lock.commit(bytes); !written) throw Error(written.text());
}

}  // namespace image_io
