/*
 * Decodes images into libvips pixels, turns, resizes and converts them, and encodes them into
 * memory. A full decode goes through open_decoded, which sends BMP to Qt and records whether the
 * file had a palette; mode_of and the PNG saver read that flag later. The streamed and scaled
 * openers look at the header first and use the full decode where their shortcut does not apply.
 * Encoders only return bytes, so a caller can finish encoding before commit touches the disk.
 */
#include "app/imagemgr/ops/raster.h"

#include "app/imagemgr/ops/tiff_exif.h"

#include "app/platform/safe_files.h"
#include "tools/webp_encode.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <mutex>
#include <optional>

using vips::VError;
using vips::VImage;

namespace imagemgr::raster {

namespace {

// Encodes into memory with the saver libvips picks for `suffix`.
QByteArray save_to(const VImage& img, const char* suffix, vips::VOption* options) {
    // libvips allocates the buffer and hands it over. The QByteArray takes its own copy, so the
    // buffer is released here with g_free, the match for its allocator. The options object is
    // consumed by the call and must not be used again.
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(suffix, &data, &len, options);
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(len));
    g_free(data);
    return bytes;
}

bool has_field(const VImage& img, const char* name) {
    return vips_image_get_typeof(img.get_image(), name) != 0;
}

QString loader_of(const VImage& img) {
    // An image not made by a loader, such as one built from memory, has no such field and gives an
    // empty text.
    return has_field(img, "vips-loader") ? QString::fromUtf8(img.get_string("vips-loader")) : QString();
}

// Looks at the first two bytes, not the extension. A file that is too short or cannot be opened
// counts as no BMP and goes on to libvips.
bool starts_as_bmp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(2) == "BM";
}

// Changes only the label in the header; no pixel value is converted.
VImage with_interpretation(const VImage& img, VipsInterpretation interp) {
    return img.copy(VImage::option()->set("interpretation", interp));
}

// BMP through Qt: libvips reads it only with the blocked ImageMagick loader.
Image open_bmp(const QString& path) {
    QImageReader reader(path);
    // A BMP under another extension, such as "scan.jpg", is still read as a BMP.
    reader.setDecideFormatFromContent(true);
    // The size comes from the header, so the pixel limit is checked before read() allocates the
    // picture.
    const QSize size = reader.size();
    image_io::require_within_pixel_limit(path, size.width(), size.height());
    const QImage q = reader.read();
    if (q.isNull()) throw image_io::Error(path + QStringLiteral(": ") + reader.errorString(), reader.errorString());
    return {from_qimage(q), false};
}

Image open_decoded(const QString& path) {
    image_io::require_regular_file(path);
    if (starts_as_bmp(path)) return open_bmp(path);
    try {
        VImage img = image_io::load(path);
        const QString loader = loader_of(img);
        Image out{img, false};
        // Matching the prefix also covers loader variants such as "gifload_buffer". For a GIF the
        // minimum of the alpha band decides: if it is 255 the picture is opaque and four bands
        // become three, while a single transparent pixel keeps all four.
        if (loader.startsWith(QLatin1String("gifload"))) {
            out.palette = true;
            // A GIF decodes with an alpha band even when no colour is transparent.
            if (out.pixels.bands() == 4 && out.pixels.extract_band(3).min() >= 255)
                out.pixels = out.pixels.extract_band(0, VImage::option()->set("n", 3));
        } else if (has_field(img, "palette-bit-depth")) {
            // Palette PNGs are recognised by this header field, because their decoded pixels are
            // already expanded to full colours.
            out.palette = true;
        }
        return out;
    } catch (const VError& e) {
        image_io::fail(path, e);
    }
}


// libvips 8.14's WebP saver writes an EXIF chunk of its own even when asked
// to strip; take it out of the RIFF container and clear its flag.
QByteArray without_webp_exif(const QByteArray& webp) {
    // A WebP file starts with "RIFF", a four-byte size and "WEBP", twelve bytes together. Anything
    // else is returned unchanged.
    if (webp.size() < 12 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP") return webp;
    QByteArray out = webp.left(12);
    qsizetype at = 12;
    while (at + 8 <= webp.size()) {
        const QByteArray fourcc = webp.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(webp.constData() + at + 4);
        // A chunk is an eight-byte header, its data and one padding byte when the data length is
        // odd. Sizes 5 and 6 both take 14 bytes; without the padding the next chunk would be read
        // one byte too early.
        const qsizetype whole = 8 + qsizetype(size) + (size & 1);
        if (at + whole > webp.size()) return webp;  // not a container we understand: leave it
        if (fourcc != "EXIF") out.append(webp.mid(at, whole));
        at += whole;
    }
    // An extended file has its VP8X chunk first, at byte 12, so its flags lie at byte 20, after
    // the chunk header. Bit 0x08 announces EXIF; the other flags, such as alpha, are kept.
    if (out.mid(12, 4) == "VP8X" && out.size() > 20) out[20] = char(out[20] & ~0x08);
    // The RIFF size leaves out the first eight bytes, so a result of 1000 bytes stores 992. It
    // must be rewritten because a chunk may have been dropped.
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

}  // namespace

void init() {
    static std::once_flag once;
    // Threads arriving together wait until the first has finished, so none gets past init before
    // the untrusted loaders are blocked.
    std::call_once(once, [] {
        image_io::init(QString());
        vips_block_untrusted_set(TRUE);
    });
}

Image open(const QString& path) {
    init();
    return open_decoded(path);
}

Image open_upright(const QString& path) {
    Image out = open(path);
    try {
        // Only the pixels are replaced, so the palette flag survives the turn.
        out.pixels = image_io::upright(out.pixels);
    } catch (const VError& e) {
        image_io::fail(path, e);
    }
    return out;
}

namespace {

// The header of a file libvips decodes by itself, or nothing for the files
// that go through a full decode (BMP through Qt, GIF for its alpha rule).
std::optional<VImage> plain_header(const QString& path) {
    image_io::require_regular_file(path);
    if (starts_as_bmp(path)) return std::nullopt;
    VImage head = image_io::open_header(path);
    // Refused by its own size, streamed or decoded at a reduced scale alike.
    image_io::require_within_pixel_limit(path, head.width(), head.height());
    // Tested after the pixel limit, so an oversized GIF is refused from its header, before the
    // full decode.
    if (loader_of(head).startsWith(QLatin1String("gifload"))) return std::nullopt;
    return head;
}

}  // namespace

// Turning needs the whole picture at hand.
bool needs_turning(const VImage& head) {
    // EXIF orientation 1 is upright and 2 to 8 are mirrored or rotated. A missing field or a value
    // outside that range, such as 0 or 9, means no turning.
    const int orientation = has_field(head, VIPS_META_ORIENTATION) ? head.get_int(VIPS_META_ORIENTATION) : 1;
    return orientation >= 2 && orientation <= 8;
}

// Reports the size as stored: a photo of 4000 x 3000 with orientation 6 is given as 4000 x 3000,
// though it is 3000 x 4000 once upright. The streamed flag follows the same GIF and orientation
// tests as open_upright_streamed, and the two must be kept in step.
std::optional<HeaderFacts> header_facts(const QString& path) {
    init();
    try {
        image_io::require_regular_file(path);
        if (starts_as_bmp(path)) return std::nullopt;
        const VImage head = image_io::open_header(path);
        return HeaderFacts{{head.width(), head.height()},
                           !loader_of(head).startsWith(QLatin1String("gifload")) && !needs_turning(head)};
    } catch (const image_io::Error&) {
        return std::nullopt;
    }
}

Image open_upright_streamed(const QString& path) {
    init();
    const std::optional<VImage> head = plain_header(path);
    // BMP, GIF and turned pictures leave here for the full decode, which opens the file anew.
    if (!head || needs_turning(*head)) return open_upright(path);
    try {
        // The image returned is still the lazy one from the header. Its pixels are decoded when an
        // encoder pulls them, so damage in the file shows up there and not in this try block.
        return {image_io::upright(*head), has_field(*head, "palette-bit-depth")};
    } catch (const VError& e) {
        image_io::fail(path, e);
    }
}

Image open_upright_scaled(const QString& path, const std::function<image_io::Size(image_io::Size)>& target_of) {
    init();
    const std::optional<VImage> head = plain_header(path);
    // Only a JPEG can be decoded at a reduced scale; the others are decoded whole and then
    // resized. On both paths target_of is called once, with the upright size.
    if (!head || !image_io::is_jpeg(*head)) {
        Image im = open_upright(path);
        const image_io::Size size{im.pixels.width(), im.pixels.height()};
        const image_io::Size target = target_of(size);
        return target == size ? im : resized(im, target.w, target.h);
    }
    const image_io::Size size = image_io::upright_size(*head);
    const image_io::Size target = target_of(size);
    // With no size change there is nothing to gain from a reduced decode, so the ordinary path is
    // taken.
    if (target == size) return open_upright(path);
    // A JPEG has no palette, hence the fixed false.
    return {image_io::load_scaled_upright(path, *head, target), false};
}

Mode mode_of(const Image& image) {
    const VImage& img = image.pixels;
    // Must come first: palette pixels are already expanded and would otherwise count as RGB or
    // RGBA.
    if (image.palette) return Mode::P;
    // CMYK is told by its interpretation, because its four colour bands would end up as Other
    // below.
    if (img.interpretation() == VIPS_INTERPRETATION_CMYK) return Mode::CMYK;
    const bool alpha = img.has_alpha();
    // Four bands with alpha leave three colours, so RGBA; two bands with alpha leave one, so LA.
    const int colour = img.bands() - (alpha ? 1 : 0);
    if (colour == 1) return alpha ? Mode::LA : Mode::L;
    if (colour == 3) return alpha ? Mode::RGBA : Mode::RGB;
    return Mode::Other;
}

QByteArray exif_of(const VImage& img) {
    if (!has_field(img, VIPS_META_EXIF_NAME)) return {};
    size_t len = 0;
    // The blob still belongs to the image; the copy returned stays valid after the image is gone.
    const void* data = img.get_blob(VIPS_META_EXIF_NAME, &len);
    return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(len));
}

VImage without_metadata(const VImage& img) {
    // Fields are removed from a copy, so the caller's image keeps its metadata. The orientation
    // field goes too and the pixels are not turned, so a picture that needs turning must be made
    // upright before this.
    VImage out = img.copy();
    for (const char* name : {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME, VIPS_META_ICC_NAME,
                             VIPS_META_ORIENTATION}) {
        if (has_field(out, name)) out.remove(name);
    }
    return out;
}

Image resized(const Image& image, int w, int h) {
    try {
        // The palette flag is carried over, so a resized palette PNG is still saved with a
        // palette.
        return {image_io::resize_exact(image.pixels, {w, h}), image.palette};
    } catch (const VError& e) {
        throw image_io::Error(QStringLiteral("resize: ") + image_io::cause_of(e), image_io::cause_of(e));
    }
}

VImage drop_alpha(const VImage& img) {
    if (!img.has_alpha()) return img;
    // Alpha is the last band, so keeping all but one from band 0 turns RGBA into RGB and grey with
    // alpha into grey.
    return img.extract_band(0, VImage::option()->set("n", img.bands() - 1));
}

VImage to_rgb(const VImage& img) { return image_io::to_rgb8(img); }

VImage to_rgba(const VImage& img) { return image_io::to_rgba8(img); }

VImage flatten_on_white(const VImage& img) {
    // Without alpha there is nothing to blend, and a plain conversion to RGB is enough.
    if (!img.has_alpha()) return to_rgb(without_metadata(img));
    return image_io::flatten_on_white(to_rgba(without_metadata(img)));
}

QByteArray encode_jpeg(const VImage& img, int quality, bool keep_exif) {
    VImage src = keep_exif ? img : without_metadata(img);
    // Quality is clamped, so 0 becomes 1 and 150 becomes 100. Optimised coding shrinks the file
    // without changing pixels, and interlace off gives a baseline file. Chroma subsampling is
    // forced on, since the saver's automatic mode would turn it off at high quality.
    return save_to(src, ".jpg", VImage::option()
                                             ->set("Q", std::clamp(quality, 1, 100))
                                             ->set("optimize_coding", true)
                                             ->set("interlace", false)
                                             ->set("strip", !keep_exif)
                                             ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON));
}

QByteArray encode_png(const Image& image) {
    VImage src = without_metadata(image.pixels);
    vips::VOption* options = VImage::option()->set("compression", 7)->set("strip", true);
    // The pixels are full colours by now, so the saver has to reduce them to a palette again;
    // without this option the file would grow to true colour.
    if (image.palette) options->set("palette", true);
    return save_to(src, ".png", options);
}

QByteArray encode_webp(const VImage& img, bool keep_exif) {
    VImage src = keep_exif ? img : without_metadata(img);
    // The saver's own file, without its whole-frame RGB copy, where the direct encoder takes the image.
    std::optional<QByteArray> direct = webp_encode::lossy(src, 85, 4);
    // The direct encoder returns nothing for an image it does not take, and the saver steps in
    // with the same quality 85 and effort 4.
    const QByteArray bytes = direct ? *std::move(direct)
                                    : save_to(src, ".webp",
                                              VImage::option()->set("Q", 85)->set("effort", 4)->set("lossless", false)->set("strip", !keep_exif));
    // Cleans the bytes of either encoder; a file without an EXIF chunk keeps all its chunks.
    return keep_exif ? bytes : without_webp_exif(bytes);
}

QByteArray encode_tiff(const VImage& img, bool keep_exif) {
    // Read from the original image, because the copy that is saved below has lost its EXIF block.
    const QByteArray exif = keep_exif ? exif_of(img) : QByteArray();
    const QByteArray tiff = save_to(without_metadata(img), ".tif",
                                    VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)->set("strip", true));
    if (exif.isEmpty()) return tiff;
    // tiffsave writes no EXIF directory: add it; an unreadable block is left out.
    return tiff_with_exif(tiff, exif).value_or(tiff);
}

QByteArray encode_gif(const VImage& img) {
    // The lowest effort: the default takes minutes on a camera-sized picture
    // for a file of about the same size.
    return save_to(without_metadata(img), ".gif", VImage::option()->set("strip", true)->set("effort", 1));
}

VImage from_bytes(const QByteArray& bytes, int w, int h, int bands) {
    // A copy: libvips would otherwise keep pointing into `bytes`.
    VipsImage* copy = vips_image_new_from_memory_copy(bytes.constData(), size_t(bytes.size()), w, h, bands,
                                                      VIPS_FORMAT_UCHAR);
    // The wrapper built below takes over the only reference to the copy, so no release is needed
    // here.
    if (!copy) throw image_io::Error(QStringLiteral("out of memory for a %1 x %2 image").arg(w).arg(h));
    // One or two bands are labelled grey and more are labelled sRGB. The label matters later:
    // libvips uses it with the band count to tell whether the last band is alpha, as in 2 or 4
    // bands.
    return with_interpretation(VImage(copy), bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
}

QImage to_qimage(const VImage& img) {
    VImage src = img;
    // Grey means one band besides alpha. Plain 8-bit grey passes unchanged, deeper grey is reduced
    // to 8 bits, and grey with alpha goes to RGBA because QImage has no such format.
    const bool grey = src.bands() - (src.has_alpha() ? 1 : 0) == 1 && src.interpretation() != VIPS_INTERPRETATION_CMYK;
    if (grey && !src.has_alpha() && src.format() == VIPS_FORMAT_UCHAR) {
        // already 8-bit grey
    } else if (grey && !src.has_alpha()) {
        // The colour conversion scales 16-bit values to 0..255 first; a cast alone would clip
        // everything brighter than 255 to white.
        src = src.colourspace(VIPS_INTERPRETATION_B_W).cast(VIPS_FORMAT_UCHAR);
    } else {
        src = src.has_alpha() ? to_rgba(src) : to_rgb(src);
    }
    const int bands = src.bands();
    const QImage::Format format = bands == 1   ? QImage::Format_Grayscale8
                                  : bands == 3 ? QImage::Format_RGB888
                                               : QImage::Format_RGBA8888;
    const QByteArray raw = image_io::pixels(src);
    // Length of a packed row. QImage rows are aligned to four bytes: 5 RGB pixels take 15 bytes
    // here but 16 in the QImage, so one copy of the whole block would skew the picture.
    const int row = src.width() * bands;
    QImage q(src.width(), src.height(), format);
    if (q.isNull()) throw image_io::Error(QStringLiteral("out of memory for a %1 x %2 image").arg(src.width()).arg(src.height()));
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(q.scanLine(y), raw.constData() + qsizetype(row) * y, size_t(row));
    return q;
}

VImage from_qimage(const QImage& image) {
    QImage q;
    int bands = 3;
    // Alpha is tested first, so a grey image with an alpha channel becomes RGBA. The conversion
    // also undoes premultiplied colours, as the target format is not premultiplied.
    if (image.hasAlphaChannel()) {
        q = image.convertToFormat(QImage::Format_RGBA8888);
        // Decided by format, not by content: an RGB image that happens to hold only greys keeps
        // three bands. Only for an indexed image is the colour table examined.
        bands = 4;
    } else if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16 ||
               (image.format() == QImage::Format_Indexed8 && image.isGrayscale())) {
        q = image.convertToFormat(QImage::Format_Grayscale8);
        bands = 1;
    } else {
        q = image.convertToFormat(QImage::Format_RGB888);
    }
    // Rows of a QImage are padded to four bytes; libvips wants them packed.
    QByteArray packed;
    const int row = q.width() * bands;
    packed.reserve(qsizetype(row) * q.height());
    for (int y = 0; y < q.height(); ++y) packed.append(reinterpret_cast<const char*>(q.constScanLine(y)), row);
    return from_bytes(packed, q.width(), q.height(), bands);
}

QByteArray encode_bmp(const VImage& img) {
    QImage q = to_qimage(img);
    if (q.format() == QImage::Format_RGBA8888) q = q.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which is therefore declared before it and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!q.save(&buffer, "BMP")) throw image_io::Error(QStringLiteral("BMP encoder failed"));
    return bytes;
}

// The suffix must be lower case with its dot, since ".PNG" would match none of these tests. A
// quality of 0 or less leaves Q unset, so the saver uses its own default.
QByteArray encode_default(const Image& image, const QString& suffix_lower, int quality) {
    const VImage& img = image.pixels;
    if (suffix_lower == QLatin1String(".bmp")) return encode_bmp(img);
    if (suffix_lower == QLatin1String(".png")) return encode_png(image);
    if (suffix_lower == QLatin1String(".gif")) return encode_gif(img);
    if (suffix_lower == QLatin1String(".jpg") || suffix_lower == QLatin1String(".jpeg"))
        return save_to(without_metadata(img), ".jpg",
                       quality > 0 ? VImage::option()->set("strip", true)->set("Q", std::clamp(quality, 1, 100))
                                   : VImage::option()->set("strip", true));
    // Held in a variable because the saver receives a bare pointer into it.
    const QByteArray format = suffix_lower.toUtf8();
    // The saver that libvips picks by the extension, with its defaults.
    vips::VOption* options = VImage::option()->set("strip", true);
    // Only these formats receive the quality here; a ".tif" with quality 80 is written with the
    // saver's defaults.
    if (quality > 0 && (suffix_lower == QLatin1String(".webp") || suffix_lower == QLatin1String(".heic") ||
                        suffix_lower == QLatin1String(".avif") || suffix_lower == QLatin1String(".jxl")))
        options->set("Q", std::clamp(quality, 1, 100));
    const QByteArray bytes = save_to(without_metadata(img), format.constData(), options);
    return suffix_lower == QLatin1String(".webp") ? without_webp_exif(bytes) : bytes;
}

void commit(const QString& path, const QByteArray& bytes) {
    QString error;
    // The platform's text is passed on unchanged as the error. The bytes must be complete by now,
    // as Replace puts them in place of any file at `path`.
    if (!platform::commit_file(path, bytes, platform::CommitMode::Replace, &error)) throw image_io::Error(error);
}

}  // namespace imagemgr::raster
