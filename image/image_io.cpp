#include "image/image_io.h"
#include "image/colour.h"
#include "image/image_encode.h"
#include "image/jpeg_markers.h"
#include "image/jpeg_rows.h"
#include "image/jpeg_shrink.h"
#include "image/jpeg_transform.h"
#include "image/lanczos_reduce.h"
#include "image/qt_read.h"

#include "app/platform/file_kind.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QThread>

#include <vips/vector.h>

#include <dlfcn.h>
#include <gmodule.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

using vips::VError;
using vips::VImage;

namespace image_io {

namespace {

// The first decoder warning on this thread since the file was opened: some
// decoders (PNG) fail on a warning with nothing, or only "read error", in the
// error buffer, and the warning is the cause.
thread_local QString t_last_warning;

QString vips_message(const VError& e, bool* lost = nullptr) {
    // The library's error buffer is shared by all threads, so with images
    // worked on in parallel only its last line surely belongs to this failure.
    QStringList lines = QString::fromUtf8(e.what()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Read once: left in the buffer, this cause would be the last line of
    // the next failure that adds none of its own (another file's).
    vips_error_clear();
    for (QString& l : lines) l = l.trimmed();
    lines.removeAll(QString());
    // Kept until the next file is opened: describe() and cause_of() of one
    // failure both read it.
    const QString& warning = t_last_warning;
    if (lines.isEmpty() && warning.isEmpty() && lost) *lost = true;
    if (lines.isEmpty())
        return warning.isEmpty() ? QStringLiteral("damaged or unreadable image data")
                                 : QStringLiteral("damaged image data (") + warning + QLatin1Char(')');
    // A decoder that stops on a warning may say no more than "read error".
    if (!warning.isEmpty() && !lines.last().contains(warning))
        return lines.last() + QStringLiteral(" (") + warning + QLatin1Char(')');
    return lines.last();
}

// Packed pixels (an 8-bit CIELab TIFF loads as LABQ, four bytes holding three
// channels) unpacked into plain bands: band operations and alpha tests read
// the packed bytes as bands otherwise.
VImage uncoded(const VImage& img) {
    if (img.coding() == VIPS_CODING_NONE) return img;
    VipsImage* out = nullptr;
    if (vips_image_decode(img.get_image(), &out)) throw VError();
    return VImage(out);
}

bool has_field(const VImage& img, const char* name) {
    return vips_image_get_typeof(img.get_image(), name) != 0;
}

QString loader_of(const VImage& img) {
    return has_field(img, "vips-loader") ? QString::fromUtf8(img.get_string("vips-loader")) : QString();
}

bool is_gif(const VImage& img) { return loader_of(img).startsWith(QLatin1String("gifload")); }

int orientation_of(const VImage& img) {
    if (!has_field(img, VIPS_META_ORIENTATION)) return 1;
    const int o = img.get_int(VIPS_META_ORIENTATION);
    return (o >= 1 && o <= 8) ? o : 1;
}

// Orientation transforms on an image that allows random access.
VImage apply_orientation(const VImage& img, int orientation) {
    switch (orientation) {
    case 2: return img.flip(VIPS_DIRECTION_HORIZONTAL);
    case 3: return img.rot(VIPS_ANGLE_D180);
    case 4: return img.flip(VIPS_DIRECTION_VERTICAL);
    case 5: return img.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_HORIZONTAL);
    case 6: return img.rot(VIPS_ANGLE_D90);
    case 7: return img.rot(VIPS_ANGLE_D270).flip(VIPS_DIRECTION_HORIZONTAL);
    case 8: return img.rot(VIPS_ANGLE_D270);
    default: return img;
    }
}

VImage without_orientation(const VImage& img) {
    VImage out = img.copy();
    if (has_field(out, VIPS_META_ORIENTATION)) out.remove(VIPS_META_ORIENTATION);
    return out;
}

// Turned by `orientation` (the image's own, from its header) with the tag
// dropped; turning needs the whole image at hand, whatever the access mode
// it was opened with.
VImage turned_upright(const VImage& img, int orientation) {
    if (orientation == 1) return without_orientation(img);
    return without_orientation(apply_orientation(img.copy_memory(), orientation));
}

// A size in the stored frame of an image of `orientation`.
Size in_stored_frame(Size upright, int orientation) {
    return orientation >= 5 ? Size{upright.h, upright.w} : upright;
}

// Decodes `lazy` whole into a new memory image by pulling its pixels here, on
// the calling thread, strip by strip from the top. The library's thread pool
// is not involved, so a decoder failure is seen by this call every time
// (with worker threads, a failed tile could go unnoticed by the writer).
VImage decode_on_this_thread(const VImage& lazy) {
    VipsImage* in = lazy.get_image();
    VipsImage* out = vips_image_new_memory();
    VipsRegion* region = nullptr;
    const auto give_up = [&] {
        if (region) g_object_unref(region);
        g_object_unref(out);
        throw VError();
    };
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, in, nullptr) || vips_image_write_prepare(out))
        give_up();
    region = vips_region_new(in);
    constexpr int STRIP = 64;
    for (int top = 0; top < in->Ysize; top += STRIP) {
        VipsRect strip{0, top, in->Xsize, std::min(STRIP, in->Ysize - top)};
        if (vips_region_prepare(region, &strip)) give_up();
        for (int y = top; y < top + strip.height; ++y)
            if (vips_image_write_line(out, y, VIPS_REGION_ADDR(region, 0, y))) give_up();
    }
    g_object_unref(region);
    return VImage(out);
}

}  // namespace

QString describe(const QString& path, const VError& e) { return platform::Error(path, vips_message(e)).text(); }

QString too_large_cause(qint64 w, qint64 h) {
    return QStringLiteral("image too large (%1 x %2 pixels; at most %3 megapixels)")
        .arg(w)
        .arg(h)
        .arg(kMaxPixels / 1'000'000);
}

void require_nonempty_regular_file(const QString& path) {
    if (platform::is_regular_file(path)) {
        if (QFileInfo(path).size() != 0) return;
        const QString cause = QStringLiteral("empty file (0 bytes)");
        throw Error(path, cause);
    }
    const QString cause = platform::not_regular_cause(path);
    throw Error(path, cause);
}

void require_within_pixel_limit(const QString& path, qint64 w, qint64 h) {
    if (!exceeds_pixel_limit(w, h)) return;
    const QString cause = too_large_cause(w, h);
    throw Error(path, cause);
}

namespace {

// Where the markers of a JPEG's first scan have to lie for it to count as a
// baseline file of one scan; a file whose headers run longer counts its full
// size.
constexpr qint64 kJpegHeadersReadBytes = 1024 * 1024;

// True when the JPEG at `path` is sequential (baseline or extended Huffman)
// and its first scan holds every component, so that it has no other scan:
// only then does libjpeg decode it without a buffer of the whole picture's
// coefficients. A progressive file, a sequential one of several scans and
// one whose markers cannot be read all need that buffer.
bool single_scan_sequential_jpeg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(file.read(kJpegHeadersReadBytes));
    if (!m) return false;
    const bool sequential = m->frame.marker == 0xC0 || m->frame.marker == 0xC1;
    return sequential && !m->frame.components.empty() && m->scan.components.size() == m->frame.components.size();
}

}  // namespace

void require_decodable(const QString& path, const VImage& head, int shrink) {
    const qint64 w = head.width(), h = head.height();
    if (!exceeds_pixel_limit(w, h)) return;
    if (shrink > 1 && is_jpeg(head) && single_scan_sequential_jpeg(path)) {
        // What libjpeg holds, which libvips' loader decodes through.
        const QSize scaled = jpeg_shrink::scaled_size(QSize(int(w), int(h)), shrink, jpeg_shrink::Decoder::libjpeg);
        if (!exceeds_pixel_limit(scaled.width(), scaled.height())) return;
    }
    require_within_pixel_limit(path, w, h);
}

QString cause_of(const VError& e) { return vips_message(e); }

platform::Error error_at_edge(const QString& path, bool* from_shared_buffer) {
    try {
        throw;
    } catch (const Error& e) {
        if (from_shared_buffer && e.cause_lost()) *from_shared_buffer = true;
        return e.error();
    } catch (const VError& e) {
        if (from_shared_buffer) *from_shared_buffer = true;
        return platform::Error(path, vips_message(e));
    }
}

void forget_warnings() { t_last_warning.clear(); }

void fail(const QString& path, const VError& e) {
    bool lost = false;
    Error error(path, vips_message(e, &lost));
    if (lost) error.set_cause_lost();
    throw error;
}

namespace {

std::atomic<bool> g_modules_deferred{false};

// Where libvips keeps its plugin modules: beside the library itself.
QByteArray modules_dir() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&vips_init), &info) || !info.dli_fname) return {};
    // Links resolved: /lib may lead to /usr/lib.
    const QByteArray lib = QFile::encodeName(QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath());
    if (lib.isEmpty()) return {};
    return lib.left(lib.lastIndexOf('/')) +
           QByteArray("/vips-modules-%1.%2").replace("%1", QByteArray::number(VIPS_MAJOR_VERSION)).replace("%2", QByteArray::number(VIPS_MINOR_VERSION));
}

// glibc gives a block above its mapping threshold (128 KiB at first) a
// mapping of its own, and raises the threshold to a block's size only when
// such a block is freed. A batch starts dozens of pictures at once, each
// holding dozens of libvips strip buffers of 144 to 284 KB, before any is
// freed: thousands of mappings made and undone within a second, each taking
// the process's memory-map lock, which the interface thread waits for when it
// paints (its page faults, the painter's helper threads), up to 150 ms at a
// time. One mapped block freed at the start raises the threshold as the
// first freed strip would, so the strips come from the heaps; glibc goes on
// raising it by its own rule. Not higher: each heap may then keep twice the
// threshold unreturned (4 MiB cost a JPEG batch 200 MB more at its peak).
void settle_heap_threshold() {
#ifdef __GLIBC__
    constexpr size_t kSettledThresholdBytes = 1024 * 1024;
    void* volatile block = std::malloc(kSettledThresholdBytes);
    std::free(block);
#endif
}

void start(const QString& argv0, bool defer_modules) {
    static std::once_flag once;
    std::call_once(once, [&] {
        settle_heap_threshold();
        const QByteArray name = argv0.isEmpty() ? QByteArray("morelimagetool") : QFile::encodeName(argv0);
        // libvips takes its prefix from VIPSHOME (and sets it for child
        // processes) and loads its modules from a folder below it only when
        // the prefix is spelt as it was built; the same prefix with a
        // trailing slash keeps everything else (translations) and finds no
        // modules. A prefix pointing elsewhere is left alone.
        const QByteArray dir = modules_dir();
        const qsizetype lib = dir.indexOf("/lib/");
        const QByteArray prefix = lib > 0 ? dir.left(lib) : QByteArray();
        const QByteArray given = qgetenv("VIPSHOME");
        const bool defer = defer_modules && !prefix.isEmpty() &&
                           (given.isEmpty() || QFile::encodeName(QFileInfo(QFile::decodeName(given)).canonicalFilePath()) == prefix);
        if (defer) qputenv("VIPSHOME", prefix + '/');
        const int failed = VIPS_INIT(name.constData());
        if (defer) qputenv("VIPSHOME", given.isEmpty() ? prefix : given);
        if (failed != 0) throw Error(QStringLiteral("cannot start the image library"));
        g_modules_deferred = defer;
        // Decoder warnings become errors (see open_header), each reported on
        // the file's own line; the library's own warning lines stay out of
        // the scripts' output.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING,
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
                // The first one is what stopped the decoder. "error in tile"
                // only follows from a failure, whose own text says why.
                const QString text = QString::fromUtf8(message ? message : "").trimmed();
                // "read gave N warnings" only counts the ones that follow.
                if (t_last_warning.isEmpty() && !text.startsWith(QLatin1String("error in tile")) &&
                    !text.startsWith(QLatin1String("read gave")))
                    t_last_warning = text;
            },
            nullptr);
        // The vector code generator (liborc) frees its compiled programs
        // without a lock, which crashes when many threads run pipelines at
        // once; the plain C paths are safe.
        vips_vector_set_enabled(FALSE);
        vips_cache_set_max(0);
        // Pixel work runs one image per thread everywhere (batches, scripts,
        // thumbnails), so a pipeline gets no thread pool of its own. Set once
        // here: changing it while other pipelines run races with them.
        vips_concurrency_set(1);
    });
}

// The first bytes of a file the built-in loaders claim ahead of any module.
bool builtin_signature(const QByteArray& head) {
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    return head.startsWith("\xff\xd8") || head.startsWith(png);
}

}  // namespace

void init(const QString& argv0) {
    start(argv0, false);
    load_modules();
}

void init_deferring_modules(const QString& argv0) { start(argv0, true); }

void load_modules() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!g_modules_deferred) return;
        // As libvips loads them at its start: every module in the folder,
        // kept for the life of the process.
        const QByteArray dir = modules_dir();
        GDir* folder = g_dir_open(dir.constData(), 0, nullptr);
        if (!folder) return;
        while (const char* name = g_dir_read_name(folder)) {
            if (!g_str_has_suffix(name, "." G_MODULE_SUFFIX)) continue;
            const QByteArray path = dir + '/' + name;
            if (GModule* module = g_module_open(path.constData(), G_MODULE_BIND_LAZY)) g_module_make_resident(module);
        }
        g_dir_close(folder);
    });
}

void load_modules_unless_builtin(const QStringList& paths) {
    for (const QString& path : paths) {
        // What is no regular file is refused by name, never decoded.
        if (!platform::is_regular_file(path)) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !builtin_signature(file.read(8))) {
            load_modules();
            return;
        }
    }
}

void init_untrusted_blocked() {
    static std::once_flag once;
    std::call_once(once, [] {
        init(QString());
        vips_block_untrusted_set(TRUE);
    });
}

namespace {

// A loader found by its nickname that this program may use.
bool usable_loader(const char* nickname) {
    if (!nickname) {
        vips_error_clear();  // "... is not a known file format"
        return false;
    }
    if (QByteArray(nickname).toLower().contains("magick")) return false;
    const GType type = vips_type_find("VipsOperation", nickname);
    if (!type) return false;
    gpointer klass = g_type_class_ref(type);
    const bool blocked = (VIPS_OPERATION_CLASS(klass)->flags & VIPS_OPERATION_BLOCKED) != 0;
    g_type_class_unref(klass);
    return !blocked;
}

}  // namespace

bool library_reads(const vips::VSource& source) {
    return usable_loader(vips_foreign_find_load_source(source.get_source()));
}

bool library_reads(const QString& path) {
    // A FIFO or a device would block the open (or never end).
    if (!platform::is_regular_file(path)) return false;
    try {
        // As open_header opens it: from a source.
        return library_reads(vips::VSource::new_from_file(QFile::encodeName(path).constData()));
    } catch (const VError&) {
        vips_error_clear();
        return false;
    }
}

int worker_count(bool full_size) {
    // A scaled image streams through in strips (~20 MB per worker). A full-size
    // one that must be turned is held whole (~72 MB at 24 megapixels) plus its
    // encoded copy, so fewer of those run at once to stay well below 2 GB.
    return std::clamp(QThread::idealThreadCount(), 1, full_size ? 12 : 32);
}

Size resize_target(Size size, int max_side, bool prevent_upscale) {
    const int longest = std::max(size.w, size.h);
    if (max_side <= 0 || longest <= 0) return size;
    if (prevent_upscale && longest <= max_side) return size;
    const double scale = double(max_side) / double(longest);
    // Round half to even, never below one pixel.
    const int w = std::max(1, static_cast<int>(std::nearbyint(size.w * scale)));
    const int h = std::max(1, static_cast<int>(std::nearbyint(size.h * scale)));
    return {w, h};
}

platform::Result<VImage> try_open_header(const QString& path, int shrink) {
    return attempt(path, [&] { return open_header(path, shrink); });
}

VImage open_header(const QString& path, int shrink) {
    require_nonempty_regular_file(path);
    t_last_warning.clear();
    try {
        vips::VSource source = vips::VSource::new_from_file(QFile::encodeName(path).constData());
        // Any decoder warning (truncated data, a header that claims more than
        // the file holds) is a failure, never a grey or black area.
        vips::VOption* options = VImage::option()->set("fail_on", VIPS_FAIL_ON_WARNING);
        options->set("access", VIPS_ACCESS_SEQUENTIAL);
        if (shrink > 1) options->set("shrink", shrink);
        return VImage::new_from_source(source, "", options);
    } catch (const VError& e) {
        fail(path, e);
    }
}

int fitting_shrink(qint64 w, qint64 h, int shrink) {
    while (shrink > 1 && (w < shrink || h < shrink)) shrink /= 2;
    return std::max(shrink, 1);
}

VImage load(const QString& path, int shrink, bool /*sequential*/) {
    try {
        // Decoded whole, here on the calling thread: a damaged file fails now,
        // every time, instead of somewhere inside a later pipeline whose
        // failed tiles a save may not report. Its size is known from the
        // header, before any pixel is decoded.
        // The limit weighs the full size (see require_decodable), which a
        // header opened at a reduced scale no longer tells.
        if (shrink > 1) {
            const VImage full = open_header(path);
            require_decodable(path, full, shrink);
            shrink = fitting_shrink(full.width(), full.height(), shrink);
        }
        VImage decoded;
        bool jpeg = false;
        {
            const VImage head = open_header(path, shrink);
            if (shrink <= 1) require_decodable(path, head);
            jpeg = is_jpeg(head);
            decoded = decode_on_this_thread(head);
        }
        // At a DCT scale libvips' JPEG loader does not fail on some damage it
        // fails on at full size ("premature end of data segment"): it only
        // warns as it closes, above. A warning of the decoder counts as its
        // failure all the same.
        if (jpeg && !t_last_warning.isEmpty())
            throw Error(path, QStringLiteral("damaged image data (") + t_last_warning + u')');
        return uncoded(decoded);
    } catch (const VError& e) {
        fail(path, e);
    }
}

bool is_jpeg(const VImage& img) { return loader_of(img).startsWith(QLatin1String("jpegload")); }

qint64 progressive_jpeg_bytes(const QString& path) {
    constexpr qint64 kBytesPerPixel = 6;
    try {
        const VImage head = open_header(path);
        if (!is_jpeg(head) || !has_field(head, "interlaced") || !head.get_int("interlaced")) return 0;
        return qint64(head.width()) * head.height() * kBytesPerPixel;
    } catch (const Error&) {
        return 0;  // the decode names the cause
    } catch (const VError&) {
        return 0;  // the decode names the cause
    }
}

bool is_palette(const VImage& head) { return has_field(head, "palette-bit-depth") || is_gif(head); }

int jpeg_shrink_for(const VImage& head, Size stored_target) {
    if (!is_jpeg(head) || stored_target.w <= 0 || stored_target.h <= 0) return 1;
    const double factor =
        std::min(double(head.width()) / stored_target.w, double(head.height()) / stored_target.h);
    return factor >= 12 ? 8 : factor >= 6 ? 4 : factor >= 3 ? 2 : 1;
}

Size decoded_size(const VImage& head, Size target) {
    const int shrink = jpeg_shrink_for(head, in_stored_frame(target, orientation_of(head)));
    // What the decode holds: libjpeg's size, one column and row more than
    // libvips' loader may give.
    const QSize scaled = jpeg_shrink::scaled_size(QSize(head.width(), head.height()), shrink, jpeg_shrink::Decoder::libjpeg);
    return {scaled.width(), scaled.height()};
}

namespace {

// The file opened as `head`, decoded at the JPEG's reduced scale (when
// `shrink_on_load`), handed to `prepare`, scaled to the upright `target` in
// the stored frame and turned afterwards: the result is the same, and turning
// the small image needs far less memory. Not decoded here: the scaled pixels
// stream from the decoder to the caller's encoder (or the turning), which
// fails on damage as the decoder does, with no full-size copy in between.
VImage stream_scaled(const QString& path, const VImage& head, Size target, bool shrink_on_load,
                     VImage (*prepare)(const VImage&)) {
    const int orientation = orientation_of(head);
    const Size stored = in_stored_frame(target, orientation);
    VImage img = open_header(path, shrink_on_load ? jpeg_shrink_for(head, stored) : 1);
    if (prepare) img = prepare(img);
    return turned_upright(resize_exact(img, stored), orientation);
}

}  // namespace

VImage load_scaled_upright(const QString& path, const VImage& head, Size target) {
    // Refused by its own size, whatever scale it would be decoded at.
    require_within_pixel_limit(path, head.width(), head.height());
    try {
        return stream_scaled(path, head, target, true, nullptr);
    } catch (const VError& e) {
        fail(path, e);
    }
}

Size upright_size(const VImage& img) { return in_stored_frame({img.width(), img.height()}, orientation_of(img)); }

VImage upright(const VImage& img) { return turned_upright(img, orientation_of(img)); }

VImage drop_alpha(const VImage& in) {
    const VImage img = uncoded(in);
    if (!img.has_alpha()) return img;
    return img.extract_band(0, VImage::option()->set("n", img.bands() - 1));
}

bool opaque_gif_alpha(const VImage& img) {
    return is_gif(img) && img.bands() == 4 && img.extract_band(3).min() >= 255;
}

VImage to_rgb8(const VImage& img) {
    VImage out = drop_alpha(img);
    // CMYK through its own profile where it carries one, not libvips'
    // generic one; grey with a profile of its own into sRGB grey, since the
    // RGB result could not keep a grey profile.
    if (out.interpretation() == VIPS_INTERPRETATION_CMYK || (out.bands() == 1 && colour::needs_srgb(out)))
        out = colour::to_srgb(out);
    const VipsInterpretation interp = out.interpretation();
    const bool plain = out.format() == VIPS_FORMAT_UCHAR &&
                       (interp == VIPS_INTERPRETATION_sRGB || interp == VIPS_INTERPRETATION_B_W ||
                        interp == VIPS_INTERPRETATION_MULTIBAND || interp == VIPS_INTERPRETATION_RGB);
    if (!plain) out = out.colourspace(VIPS_INTERPRETATION_sRGB);
    if (out.bands() == 1) out = VImage::bandjoin({out, out, out});
    if (out.bands() > 3) out = out.extract_band(0, VImage::option()->set("n", 3));
    if (out.format() != VIPS_FORMAT_UCHAR) out = out.cast(VIPS_FORMAT_UCHAR);
    return out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage to_rgba8(const VImage& in) {
    const VImage img = uncoded(in);
    if (!img.has_alpha()) return to_rgb8(img).bandjoin_const({255});
    VImage alpha = img.extract_band(img.bands() - 1);
    if (alpha.format() == VIPS_FORMAT_USHORT) alpha = (alpha / 257.0).round(VIPS_OPERATION_ROUND_RINT);
    if (alpha.format() != VIPS_FORMAT_UCHAR) alpha = alpha.cast(VIPS_FORMAT_UCHAR);
    return to_rgb8(img).bandjoin(alpha).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

namespace {
// Guard against a pixel lost or gained to rounding inside the library.
VImage exactly(VImage out, Size target) {
    if (out.width() > target.w || out.height() > target.h)
        out = out.crop(0, 0, std::min(out.width(), target.w), std::min(out.height(), target.h));
    if (out.width() < target.w || out.height() < target.h)
        out = out.embed(0, 0, target.w, target.h, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return out;
}
}  // namespace

VImage resize_exact(const VImage& img, Size target) {
    if (img.width() == target.w && img.height() == target.h) return img;
    const double hscale = double(target.w) / img.width();
    const double vscale = double(target.h) / img.height();
    return exactly(img.resize(hscale, VImage::option()
                                          ->set("vscale", vscale)
                                          ->set("kernel", VIPS_KERNEL_LANCZOS3)
                                          ->set("gap", 0.0)),
                   target);
}

VImage resize_image(const VImage& img, int max_side, bool prevent_upscale) {
    const Size size{img.width(), img.height()};
    const Size target = resize_target(size, max_side, prevent_upscale);
    if (target == size) return img;
    return resize_exact(img, target);
}

namespace {

// How load_output_image makes the picture of `path`: turned by `orientation`
// after the scaling to `stored` (the target in the file's own frame) from a
// decode at 1/`shrink`; `scaled` false where no scaling is needed.
struct OutputPlan {
    VImage head;
    bool scaled = false;
    int orientation = 1;
    Size stored;
    int shrink = 1;
};

OutputPlan output_plan(const QString& path, bool resize, int max_side, bool prevent_upscale, bool shrink_on_load) {
    OutputPlan plan;
    plan.head = open_header(path);
    // Refused by its own size, streamed or decoded whole alike.
    require_within_pixel_limit(path, plan.head.width(), plan.head.height());
    const Size up = upright_size(plan.head);
    const Size target = resize ? resize_target(up, max_side, prevent_upscale) : up;
    plan.scaled = target != up;
    plan.orientation = orientation_of(plan.head);
    plan.stored = in_stored_frame(target, plan.orientation);
    plan.shrink = shrink_on_load && plan.scaled ? jpeg_shrink_for(plan.head, plan.stored) : 1;
    return plan;
}

// A colour JPEG in sRGB, whose rows the decoder gives as they are scaled.
bool plain_srgb_jpeg(const VImage& img) {
    return is_jpeg(img) && img.bands() == 3 && img.format() == VIPS_FORMAT_UCHAR &&
           img.interpretation() == VIPS_INTERPRETATION_sRGB && !colour::needs_srgb(img);
}

// `path` decoded at 1/`shrink` and scaled to `stored` (in the file's own
// frame) by the wide Lanczos3 loops, as RGB: decoded here, on the calling
// thread, as the rows are scaled (a damaged file fails now), and never held
// whole; a plain colour JPEG's rows come straight from the decoder. Nothing
// where the loops do not take the picture.
std::optional<VImage> scaled_by_wide_loops(const QString& path, int shrink, Size stored) {
    const VImage loaded = open_header(path, shrink);
    // Colours in a profile of their own are brought into sRGB before scaling,
    // since the rows scaled below carry no profile.
    const bool srgb = !colour::needs_srgb(loaded);
    const VImage opened = to_rgb8(srgb ? loaded : colour::to_srgb(loaded));
    if (!lanczos_reduce::applies(opened, stored.w, stored.h)) return std::nullopt;
    if (const auto direct =
            plain_srgb_jpeg(loaded) ? jpeg_rows::Reader::open(path, shrink, opened.width(), opened.height()) : nullptr) {
        const auto rows = [&](unsigned char* const* out, int count) { direct->read(out, count); };
        return exactly(lanczos_reduce::resize(opened, stored.w, stored.h, rows), stored);
    }
    return exactly(lanczos_reduce::resize(opened, stored.w, stored.h), stored);
}

// Where upright pixel (X, Y) comes from in a picture of `w` x `h` stored
// with `orientation`, as apply_orientation turns it: the stored pixel (x, y)
// lands at returned[y * w + x] (in pixels of the upright picture).
size_t upright_index(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 2: return size_t(y) * size_t(w) + size_t(w - 1 - x);
    case 3: return size_t(h - 1 - y) * size_t(w) + size_t(w - 1 - x);
    case 4: return size_t(h - 1 - y) * size_t(w) + size_t(x);
    case 5: return size_t(x) * size_t(h) + size_t(y);
    case 6: return size_t(x) * size_t(h) + size_t(h - 1 - y);
    case 7: return size_t(w - 1 - x) * size_t(h) + size_t(h - 1 - y);
    case 8: return size_t(w - 1 - x) * size_t(h) + size_t(y);
    default: return size_t(y) * size_t(w) + size_t(x);
    }
}

// The JPEG of a plain colour JPEG scaled by the wide loops with its rows
// straight from the decoder, coded row by row as they are scaled: an upright
// picture is never held whole, a turned one once (its rows put where they
// land). Nothing where the picture does not go this way.
std::optional<QByteArray> streamed_jpeg(const QString& path, const OutputPlan& plan, int quality) {
    // What scaled_by_wide_loops() asks of a picture whose rows come straight
    // from the decoder, read from the header already at hand: the scaled size
    // is the one libvips' loader gives, which the reader checks against the
    // file.
    const VImage& head = plan.head;
    if (!plain_srgb_jpeg(head)) return std::nullopt;
    const QSize scaled = jpeg_shrink::scaled_size(QSize(head.width(), head.height()), plan.shrink,
                                                  jpeg_shrink::Decoder::libvips);
    const auto direct = jpeg_rows::Reader::open(path, plan.shrink, scaled.width(), scaled.height());
    if (!direct) return std::nullopt;
    const int w = plan.stored.w, h = plan.stored.h;
    const bool turned = plan.orientation != 1;
    const bool across = plan.orientation >= 5;
    jpeg_rows::Writer writer(path, across ? h : w, across ? w : h, std::clamp(quality, 1, 100), true);
    // Every pixel of a turned picture is put before the picture is coded.
    const auto upright = std::make_unique_for_overwrite<unsigned char[]>(turned ? size_t(w) * size_t(h) * 3 : 0);
    const auto sink = [&](int y, const unsigned char* row) {
        if (!turned) return writer.write(row);
        for (int x = 0; x < w; ++x)
            std::memcpy(upright.get() + 3 * upright_index(plan.orientation, x, y, w, h), row + 3 * size_t(x), 3);
    };
    const auto rows = [&](unsigned char* const* out, int count) { direct->read(out, count); };
    if (!lanczos_reduce::resize_into(scaled.width(), scaled.height(), 3, w, h, rows, sink)) return std::nullopt;
    if (turned) {
        const size_t stride = size_t(across ? h : w) * 3;
        for (int y = 0; y < (across ? w : h); ++y) writer.write(upright.get() + size_t(y) * stride);
    }
    return writer.finish();
}

// The picture `plan` describes, in memory.
VImage output_image(const QString& path, const OutputPlan& plan, bool shrink_on_load) {
    if (!plan.scaled) return turned_upright(to_rgb8(load(path)), plan.orientation);
    if (const auto scaled = scaled_by_wide_loops(path, plan.shrink, plan.stored))
        return turned_upright(*scaled, plan.orientation);
    const Size target = in_stored_frame(plan.stored, plan.orientation);
    return stream_scaled(path, plan.head, target, shrink_on_load, to_rgb8);
}

}  // namespace

VImage load_output_image(const QString& path, bool resize, int max_side, bool prevent_upscale, bool shrink_on_load) {
    try {
        return output_image(path, output_plan(path, resize, max_side, prevent_upscale, shrink_on_load), shrink_on_load);
    } catch (const VError& e) {
        fail(path, e);
    }
}

QByteArray output_jpeg(const QString& path, bool resize, int max_side, bool prevent_upscale, bool shrink_on_load,
                       int quality) {
    try {
        const OutputPlan plan = output_plan(path, resize, max_side, prevent_upscale, shrink_on_load);
        if (plan.scaled)
            if (std::optional<QByteArray> streamed = streamed_jpeg(path, plan, quality)) return *std::move(streamed);
        return encode_jpeg(output_image(path, plan, shrink_on_load), quality);
    } catch (const VError& e) {
        fail(path, e);
    }
}

VImage crop_box(const VImage& img, const Box& box) {
    if (box.x0 < 0 || box.y0 < 0 || box.x1 > img.width() || box.y1 > img.height() || box.x0 >= box.x1 ||
        box.y0 >= box.y1) {
        const QString text = QStringLiteral("invalid crop box (%1, %2, %3, %4) for a %5 x %6 image")
                                 .arg(box.x0).arg(box.y0).arg(box.x1).arg(box.y1).arg(img.width()).arg(img.height());
        throw Error(text);
    }
    return img.crop(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

VImage flatten_on_white(const VImage& img) {
    if (!img.has_alpha()) return to_rgb8(without_metadata(img));
    const VImage rgba = to_rgba8(without_metadata(img));
    const VImage rgb = rgba.extract_band(0, VImage::option()->set("n", 3)).cast(VIPS_FORMAT_FLOAT);
    const VImage a = rgba.extract_band(3).cast(VIPS_FORMAT_FLOAT);
    const VImage blended = (rgb * a + (255.0 - a) * 255.0) / 255.0;
    return blended.round(VIPS_OPERATION_ROUND_RINT)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

QByteArray pixels(const VImage& img) {
    size_t len = 0;
    void* data = img.write_to_memory(&len);
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(len));
    g_free(data);
    return bytes;
}

double psnr(const VImage& a, const VImage& b) {
    const VImage diff = a.cast(VIPS_FORMAT_FLOAT) - b.cast(VIPS_FORMAT_FLOAT);
    const double mse = (diff * diff).avg();
    if (mse <= 0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

Size thumbnail_size(Size size, int box) {
    if (size.w <= 0 || size.h <= 0 || box <= 0) return {0, 0};
    const qint64 w = size.w, h = size.h, b = box;
    // Same arithmetic as QSize::scaled, so a thumbnail matches a full decode
    // scaled by Qt pixel for pixel in size.
    const qint64 width_at_full_height = b * w / h;
    if (width_at_full_height <= b) return {int(std::max<qint64>(1, width_at_full_height)), box};
    return {box, int(std::max<qint64>(1, b * h / w))};
}

Thumbnail thumbnail(const QString& path, int box) {
    init(QString());
    try {
        // Size and orientation from the header alone; the pixels are decoded
        // once, at the reduced scale.
        const VImage head = open_header(path);
        const int orientation = orientation_of(head);
        const Size up = upright_size(head);
        Size target = thumbnail_size(up, box);
        if (target.w <= 0)
            throw Error(path, QStringLiteral("the image has no pixels"));
        if (target.w >= up.w || target.h >= up.h) target = up;  // never enlarged here
        // Scaled in the stored frame, turned afterwards.
        const Size stored_target = in_stored_frame(target, orientation);
        const int shrink = target == up ? 1 : jpeg_shrink_for(head, stored_target);
        require_decodable(path, head, shrink);
        // A picture without alpha is scaled by the wide loops as it decodes,
        // and made opaque afterwards.
        if (target != up && !head.has_alpha()) {
            if (const auto scaled = scaled_by_wide_loops(path, shrink, stored_target)) {
                const VImage img = turned_upright(scaled->bandjoin_const({255}), orientation);
                return {{img.width(), img.height()}, pixels(img)};
            }
        }
        // Read whole on this thread, so a damaged file fails here whatever
        // threads libvips uses.
        VImage img = to_rgba8(colour::to_srgb(load(path, shrink)));
        if (target != up) img = resize_exact(img, stored_target);
        img = turned_upright(img, orientation);
        return {{img.width(), img.height()}, pixels(img)};
    } catch (const VError& e) {
        fail(path, e);
    }
}

// --- The image manager's decode: modes, BMP through Qt, header facts ---

namespace {

bool starts_as_bmp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(2) == "BM";
}

// BMP through Qt: libvips reads it only with the blocked ImageMagick loader.
// A BMP whose rows are not all in the file is refused, where Qt's reader
// would fill them in.
Image open_bmp(const QString& path) {
    const QSize size = QImageReader(path, "bmp").size();
    require_within_pixel_limit(path, size.width(), size.height());
    const qt_read::Picture read = qt_read::read(path);
    if (!read.damaged.isEmpty()) throw Error(path, read.damaged);
    if (read.image.isNull()) throw Error(path, read.error);
    return {from_qimage(read.image), false};
}

// libvips' fail-on misses the damage libjpeg reports only at the end of the
// entropy data ("Corrupt JPEG data: 45 extraneous bytes before marker
// 0xd9"); the whole decode is the one a save starts from, so any such
// warning fails it too.
void require_clean_entropy(const QString& path, const VImage& decoded) {
    if (!is_jpeg(decoded)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(path, file.errorString());
    if (const QString warning = jpeg_transform::decode_warning(file.readAll()); !warning.isEmpty())
        throw Error(path, warning);
}

Image open_decoded(const QString& path) {
    require_nonempty_regular_file(path);
    if (starts_as_bmp(path)) return open_bmp(path);
    try {
        const VImage img = load(path);
        require_clean_entropy(path, img);
        if (opaque_gif_alpha(img)) return {drop_alpha(img), true};
        return {img, is_palette(img)};
    } catch (const VError& e) {
        fail(path, e);
    }
}

// The header of a file libvips decodes by itself, or nothing for the files
// that go through a full decode (BMP through Qt, GIF for its alpha rule).
std::optional<VImage> plain_header(const QString& path) {
    require_nonempty_regular_file(path);
    if (starts_as_bmp(path)) return std::nullopt;
    VImage head = open_header(path);
    // Refused by its own size, streamed or decoded at a reduced scale alike.
    require_within_pixel_limit(path, head.width(), head.height());
    if (is_gif(head)) return std::nullopt;
    return head;
}

// Turning needs the whole picture at hand.
bool needs_turning(const VImage& head) { return orientation_of(head) != 1; }

VImage with_interpretation(const VImage& img, VipsInterpretation interp) {
    return img.copy(VImage::option()->set("interpretation", interp));
}

}  // namespace

platform::Result<Image> try_open(const QString& path) {
    return attempt(path, [&] { return open(path); });
}

Image open(const QString& path) {
    init_untrusted_blocked();
    return open_decoded(path);
}

void require_clean_jpeg(const QString& path, const QByteArray& jpeg) {
    init_untrusted_blocked();
    t_last_warning.clear();
    try {
        vips::VSource source = vips::VSource::new_from_memory(jpeg.constData(), size_t(jpeg.size()));
        vips::VOption* options = VImage::option()->set("fail_on", VIPS_FAIL_ON_WARNING);
        options->set("access", VIPS_ACCESS_SEQUENTIAL);
        const VImage head = VImage::new_from_source(source, "", options);
        require_decodable(path, head);
        decode_on_this_thread(head);
        if (!t_last_warning.isEmpty())
            throw Error(path, QStringLiteral("damaged image data (") + t_last_warning + u')');
    } catch (const VError& e) {
        fail(path, e);
    }
    if (const QString warning = jpeg_transform::decode_warning(jpeg); !warning.isEmpty()) throw Error(path, warning);
}

Image open_upright(const QString& path) {
    Image out = open(path);
    try {
        out.pixels = upright(out.pixels);
    } catch (const VError& e) {
        fail(path, e);
    }
    return out;
}

std::optional<HeaderFacts> header_facts(const QString& path) {
    init_untrusted_blocked();
    // Never opened: an open of a FIFO would wait for ever.
    if (!platform::is_regular_file(path)) return std::nullopt;
    if (!starts_as_bmp(path)) {
        try {
            const VImage head = open_header(path);
            return HeaderFacts{{head.width(), head.height()}, !is_gif(head) && !needs_turning(head), orientation_of(head)};
        } catch (const Error&) {
            // Perhaps a file only Qt reads.
        }
    }
    const QSize size = QImageReader(path).size();
    if (!size.isValid()) return std::nullopt;
    return HeaderFacts{{size.width(), size.height()}, false};
}

Image open_upright_streamed(const QString& path) {
    init_untrusted_blocked();
    const std::optional<VImage> head = plain_header(path);
    if (!head || needs_turning(*head)) return open_upright(path);
    try {
        return {upright(*head), is_palette(*head)};
    } catch (const VError& e) {
        fail(path, e);
    }
}

Image open_upright_scaled(const QString& path, const std::function<Size(Size)>& target_of, bool stream_any_format) {
    init_untrusted_blocked();
    require_nonempty_regular_file(path);
    std::optional<VImage> head;
    if (!starts_as_bmp(path)) {
        head = open_header(path);
        // Refused by its own size, streamed or decoded whole alike.
        require_within_pixel_limit(path, head->width(), head->height());
    }
    if (!head || !(stream_any_format || is_jpeg(*head))) {
        Image im = open_upright(path);
        const Size size{im.pixels.width(), im.pixels.height()};
        const Size target = target_of(size);
        return target == size ? im : resized(im, target.w, target.h);
    }
    const Size size = upright_size(*head);
    const Size target = target_of(size);
    if (target == size) return open_upright(path);
    return {load_scaled_upright(path, *head, target), is_palette(*head)};
}

Mode mode_of(const Image& image) {
    const VImage& img = image.pixels;
    if (image.palette) return Mode::P;
    if (img.interpretation() == VIPS_INTERPRETATION_CMYK) return Mode::CMYK;
    const bool alpha = img.has_alpha();
    const int colour = img.bands() - (alpha ? 1 : 0);
    if (colour == 1) return alpha ? Mode::LA : Mode::L;
    if (colour == 3) return alpha ? Mode::RGBA : Mode::RGB;
    return Mode::Other;
}

Image resized(const Image& image, int w, int h) {
    try {
        return {resize_exact(image.pixels, {w, h}), image.palette};
    } catch (const VError& e) {
        throw Error(platform::Error::worded(QStringLiteral("resize: ") + cause_of(e), {}, cause_of(e)));
    }
}

QByteArray exif_of(const VImage& img) {
    if (!has_field(img, VIPS_META_EXIF_NAME)) return {};
    size_t len = 0;
    const void* data = img.get_blob(VIPS_META_EXIF_NAME, &len);
    return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(len));
}

VImage without_metadata(const VImage& img) {
    // Pixels in their profile's colours are converted to sRGB through it
    // before it goes, so that the file without it shows the same colours.
    VImage out = colour::to_srgb(img).copy();
    for (const char* name : {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME, VIPS_META_ICC_NAME,
                             VIPS_META_ORIENTATION}) {
        if (has_field(out, name)) out.remove(name);
    }
    return out;
}

VImage from_bytes(const QByteArray& bytes, int w, int h, int bands) {
    // A copy: libvips would otherwise keep pointing into `bytes`.
    VipsImage* copy = vips_image_new_from_memory_copy(bytes.constData(), size_t(bytes.size()), w, h, bands,
                                                      VIPS_FORMAT_UCHAR);
    if (!copy) throw Error(QStringLiteral("out of memory for a %1 x %2 image").arg(w).arg(h));
    return with_interpretation(VImage(copy), bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
}

}  // namespace image_io
