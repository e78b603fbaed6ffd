#pragma once
// The image layer under the batch scripts and the image manager, over
// libvips: decoding with its checks (regular file, pixel limit, any decoder
// warning a failure), orientation, scaling and mode conversions; the savers
// are in image_encode. Decoding is by content (never by extension); errors
// are thrown inside the library as image_io::Error naming the file and cause,
// and leave it as a platform::Error: through the Result forms below (try_open,
// try_open_header, ...) or, for a stretch of calls, through attempt(). Every
// function is safe to call from several threads at once after init(). Keep
// this header out of anything a widget includes.
#include "app/platform/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vips/vips8>

class QImage;

namespace image_io {

// An ordinary image error: unreadable, damaged or unsupported file, failed
// save. Thrown inside the image layer, where libvips throws; what leaves a
// library is its platform::Error.
class Error : public std::runtime_error {
public:
    // A failure of the file at `path`: "<file>: <cause>".
    Error(const QString& path, const QString& cause) : Error(platform::Error(path, cause)) {}
    // A failure worded whole, naming no one file; its cause is its text.
    explicit Error(const QString& message) : Error(platform::Error::worded(message)) {}
    explicit Error(platform::Error error)
        : std::runtime_error(error.text().toStdString()), _error(std::move(error)) {}
    // "<file>: <cause>".
    QString text() const { return _error.text(); }
    // The cause alone, for lines that already name the file.
    QString cause() const { return _error.cause(); }
    const platform::Error& error() const { return _error; }
    // True when libvips' error buffer, which every thread shares, held no
    // line of this failure when it was read (another thread's failure had
    // cleared it meanwhile), so its cause is only the general one: the file
    // read again on its own names its own (see error_at_edge).
    bool cause_lost() const { return _cause_lost; }
    void set_cause_lost() { _cause_lost = true; }

private:
    platform::Error _error;
    bool _cause_lost = false;
};

// The cause of a libvips failure, without the file name.
QString cause_of(const vips::VError& e);

// The edge of the library: what its calls throw, as the platform::Error that
// leaves it. Call only inside a catch block: an Error is its own
// platform::Error; a libvips failure becomes one of `path` with cause_of()'s
// cause, read from libvips' error buffer, which every thread shares
// (`from_shared_buffer`, when given, is set then, and for an Error whose
// cause was lost there). Anything else is thrown on.
platform::Error error_at_edge(const QString& path, bool* from_shared_buffer = nullptr);

// `work`'s value (a Status for none), or what the image library threw while
// it ran as error_at_edge words it. Any other exception (std::bad_alloc, the
// caller's own) goes through unchanged.
template <typename F>
auto attempt(const QString& path, F&& work, bool* from_shared_buffer = nullptr)
    -> platform::Result<std::remove_cvref_t<std::invoke_result_t<F&>>> {
    using T = std::remove_cvref_t<std::invoke_result_t<F&>>;
    try {
        if constexpr (std::is_void_v<T>) {
            work();
            return {};
        } else {
            return platform::Result<T>(work());
        }
    } catch (...) {
        return error_at_edge(path, from_shared_buffer);
    }
}

// Forgets the decoder warnings this thread has seen: a decode that opens its
// file without open_header calls it first, so that cause_of() words only
// that file's warnings.
void forget_warnings();

// Starts libvips once per process (safe to call again) and sets its global
// settings there, once: no operation cache (a file rewritten during a run is
// never served stale), no vector code, and one thread per pipeline, since
// every caller works on several images at once.
void init(const QString& argv0);
// The same, with libvips' plugin modules (its loaders for HEIF, JPEG XL, PDF,
// slides and what ImageMagick reads) left unloaded, which spares the 20 to 40
// ms they take to load, until load_modules() or init() asks for them. For a
// process that knows its inputs before it decodes any of them.
void init_deferring_modules(const QString& argv0);
// Loads the modules left out by init_deferring_modules, once; returns at once
// when they are loaded already. Call before decoding on other threads.
void load_modules();
// load_modules() unless every file of `paths` starts as a JPEG or a PNG file
// does, which the built-in loaders decode ahead of any module; an unreadable
// file counts as needing them.
void load_modules_unless_builtin(const QStringList& paths);
// The same, with libvips' untrusted loaders (ImageMagick and the like) blocked
// as well: for the image manager, which opens whatever a folder holds. BMP
// then decodes through Qt (see open).
void init_untrusted_blocked();

// Whether libvips reads the file at `path` (a regular file; anything else
// is never opened and gives false) or `source` with a loader it may use: a
// loader that is blocked (init_untrusted_blocked, VIPS_BLOCK_UNTRUSTED,
// vips_operation_block_set) and ImageMagick's, which claims files it then
// cannot read, count as no loader. What it does not read goes to Qt's reader
// where the caller has one; that is no damage.
bool library_reads(const QString& path);
bool library_reads(const vips::VSource& source);

// Number of images worked on at once: one per core, capped so that a run of
// camera-sized images stays well inside 2 GB (`full_size`: not scaled down).
int worker_count(bool full_size);

struct Size {
    int w = 0;
    int h = 0;
    bool operator==(const Size&) const = default;
};

// The largest picture decoded whole anywhere in the program. A bigger one is
// refused from its header alone, before any pixel is decoded; thumbnails
// decoded at a reduced scale may still be made.
inline constexpr qint64 kMaxPixels = 250'000'000;

// True when a picture of `w` x `h` pixels is over kMaxPixels.
inline bool exceeds_pixel_limit(qint64 w, qint64 h) { return w > 0 && h > 0 && w * h > kMaxPixels; }

// The cause for such a picture: "image too large (W x H pixels; at most 250
// megapixels)"; callers put the file in front in their usual failure form.
QString too_large_cause(qint64 w, qint64 h);

// Throws an Error "<path>: <cause>" unless `path` leads (links followed) to a
// regular file: anything else (a FIFO, a device, a folder) is never opened,
// since an open could wait for ever. An empty file fails too, as "empty file
// (0 bytes)": the decoders would only say they know no such format.
void require_nonempty_regular_file(const QString& path);

// Throws an Error "<path>: image too large (...)" when a picture of `w` x `h`
// pixels is over kMaxPixels.
void require_within_pixel_limit(const QString& path, qint64 w, qint64 h);

// The size `resize_image` gives: the long side becomes `max_side` with the
// aspect kept (rounded half-to-even, never below 1), or the size unchanged
// when `max_side` <= 0 or when upscaling is prevented and the image fits.
Size resize_target(Size size, int max_side, bool prevent_upscale = true);

// Opens `path` for its header only (size, orientation, format by content);
// the pixels are not decoded yet. Only a regular file is opened. `shrink` > 1 asks a JPEG decoder for a
// DCT-scaled image (1/2, 1/4, 1/8).
vips::VImage open_header(const QString& path, int shrink = 1);
// The same, its failure as a result.
platform::Result<vips::VImage> try_open_header(const QString& path, int shrink = 1);

// The one pixel-limit check before any decode, whole or reduced, of the file
// at `path` opened as `head` at full size (open_header without a shrink), to
// be decoded at 1/`shrink`: throws require_within_pixel_limit's Error, naming
// the full size, when the decode would hold more than kMaxPixels. The full
// size counts at every scale (a progressive JPEG keeps every coefficient of
// the picture, and the other formats have no reduced decode), except for a
// baseline JPEG of one scan decoded at a DCT scale, whose decoder holds only
// rows of the reduced size: there the reduced size counts.
void require_decodable(const QString& path, const vips::VImage& head, int shrink = 1);

// `shrink` (1, 2, 4 or 8), halved until neither side of a w x h picture is
// below it: libvips' JPEG loader cannot make a picture with a side of 0 and
// aborts the process instead.
int fitting_shrink(qint64 w, qint64 h, int shrink);

// Decodes `path` whole into memory on the calling thread. A JPEG is decoded
// at 1/`shrink` of its size, or at fitting_shrink's when a side is smaller. A picture over
// kMaxPixels is refused from its header by require_decodable. Any decoder
// warning (truncated data, a header that claims more than the file holds)
// fails, every time, with an Error naming the file; nothing shared between
// threads decides it. (`sequential` is no longer used.)
vips::VImage load(const QString& path, int shrink = 1, bool sequential = true);

// True when `img` came from a JPEG decoder.
bool is_jpeg(const vips::VImage& img);

// What decoding the file at `path` holds beyond its strips: a progressive
// JPEG keeps every coefficient of the picture until its last scan (about 6
// bytes a pixel measured at 24 megapixels, whatever the scale); 0 for any
// other file, and for one whose header cannot be read (it fails on its own).
qint64 progressive_jpeg_bytes(const QString& path);

// The DCT scale (1, 2, 4 or 8) at which the JPEG opened as `head` may be
// decoded before a Lanczos3 step to `stored_target` (a size in the stored,
// not yet turned frame): the step keeps a factor of at least 1.5, which
// holds the result above 40 dB PSNR against scaling the full-size decode.
// 1 for any other format.
int jpeg_shrink_for(const vips::VImage& head, Size stored_target);

// The stored-frame size at which the file opened as `head` is decoded for a
// scaled decode to `target`, an upright size (jpeg_shrink_for's scale), as
// libjpeg sizes it: what the decode holds while it runs (see jpeg_shrink).
Size decoded_size(const vips::VImage& head, Size target);

// The file opened as `head` (see open_header) scaled to `target`, an upright
// size, with Lanczos3: decoded at the reduced DCT scale of jpeg_shrink_for,
// scaled in the stored frame, the small result turned upright afterwards
// (orientation tag dropped; other metadata kept). Unless it is turned, the
// pixels stream from the decoder as the caller pulls them, top to bottom and
// once (an encoder; copy_memory for anything else); damage then fails the
// pull, as the decoder fails on any warning. A picture over kMaxPixels (by
// `head`) is refused before any pixel is decoded.
vips::VImage load_scaled_upright(const QString& path, const vips::VImage& head, Size target);

// Turns the pixels upright by the EXIF orientation (2..8) and drops the tag.
vips::VImage upright(const vips::VImage& img);

// Upright size of an opened (not yet turned) image.
Size upright_size(const vips::VImage& img);

// True when `head` came from a palette file (a palette PNG or a GIF).
bool is_palette(const vips::VImage& head);

// Pixel modes the image manager's rules name. Other covers what fits none of
// them (a colour image with extra bands, for instance).
enum class Mode { L, LA, RGB, RGBA, P, CMYK, Other };

// A decoded image and the mode of its file.
struct Image {
    vips::VImage pixels;
    // Came from a palette file (a palette PNG or a GIF): the pixels are
    // expanded, the flag keeps the mode for the rules and the PNG saver.
    bool palette = false;
};

Mode mode_of(const Image& image);

// Decodes the whole file (first frame) on the calling thread, no orientation
// applied; a damaged file fails here, every time. BMP goes through Qt, since
// libvips reads it only with a loader init_untrusted_blocked blocks; a BMP
// whose rows (or run-length codes) run past the end of the file fails here
// too, where Qt's reader would fill them in. A GIF without a transparent colour comes without its alpha band.
// A JPEG is read to its end by libjpeg too: a warning it gives only there
// (bytes before EOI, which libvips' fail-on never sees) fails as damage.
Image open(const QString& path);
// The same, its failure as a result.
platform::Result<Image> try_open(const QString& path);
// open's strict decode of a JPEG whose bytes `jpeg` were read from `path`
// (which its errors name), run on those bytes and kept by no one: for a
// caller that goes on with the same bytes (the lossless turn), so that what
// was checked is what it uses and the file is read once. Throws the Error
// open would give: over kMaxPixels, any decoder warning, or libjpeg's
// warning at the end of the entropy data.
void require_clean_jpeg(const QString& path, const QByteArray& jpeg);
// The same, turned upright by its EXIF orientation; the EXIF block stays on
// the image, its orientation no longer turning it.
Image open_upright(const QString& path);
// As open_upright, but a file that needs no turning is not decoded here: its
// pixels stream from the decoder into the encoder that pulls them, so an
// image in flight holds only the encoder's buffers. The decoder fails on any
// warning as open does; a damaged file makes the encoding fail, so encode
// into memory and commit only what came back.
Image open_upright_streamed(const QString& path);
// The stored size of the file at `path` from its header alone (libvips', or
// Qt's for BMP and what only Qt reads), its EXIF orientation, and whether
// open_upright_streamed streams it; nullopt when neither reads it or it is no
// regular file (never opened then). The one size probe of every window.
struct HeaderFacts {
    Size size;
    bool streamed = false;
    int orientation = 1;  // 1..8; 1 for a file without one (and what only Qt reads)
    // The size as the picture is shown, turned by its orientation.
    Size upright() const { return orientation >= 5 && orientation <= 8 ? Size{size.h, size.w} : size; }
};
std::optional<HeaderFacts> header_facts(const QString& path);
// Decoded, upright and scaled to the upright size that `target_of` gives for
// the upright size, in one Lanczos3 step; a JPEG is decoded at the reduced
// scale of jpeg_shrink_for and streams as load_scaled_upright's does. With
// `stream_any_format` every format libvips reads streams so (scaled in the
// stored frame, turned afterwards); otherwise the others are decoded whole
// and turned first. Without a size change, as open_upright.
Image open_upright_scaled(const QString& path, const std::function<Size(Size)>& target_of,
                          bool stream_any_format = false);

// Exactly w x h pixels, Lanczos3, the palette flag kept.
Image resized(const Image& image, int w, int h);

// 8-bit RGB with three bands; alpha is dropped without any background fill.
// Colour numbers are kept as they are, together with the profile that says
// what they mean; CMYK becomes sRGB through its own profile (colour::to_srgb).
vips::VImage to_rgb8(const vips::VImage& img);
// 8-bit sRGB plus alpha (opaque images get a full alpha band).
vips::VImage to_rgba8(const vips::VImage& img);

// Exactly `target` pixels, Lanczos3 (no box pre-shrink).
vips::VImage resize_exact(const vips::VImage& img, Size target);

// The scripts' scaling rule (see resize_target); returns `img` unchanged when
// no scaling is needed.
vips::VImage resize_image(const vips::VImage& img, int max_side, bool prevent_upscale = true);

// Decode, turn upright, 8-bit RGB and (when max_side is given, i.e. resizing)
// scale to resize_target. With `shrink_on_load` a JPEG is decoded at a DCT
// scale that still leaves at least a factor of 1.5 for the Lanczos3 step.
// A scaled picture without alpha is decoded on the calling thread as it is
// scaled (a damaged file fails this call; the result is in memory); one with
// alpha streams as load_scaled_upright's does.
// A picture over kMaxPixels is refused from its header.
vips::VImage load_output_image(const QString& path, bool resize, int max_side, bool prevent_upscale,
                               bool shrink_on_load = true);

// encode_jpeg(load_output_image(...), quality): the scripts' output file. A
// plain colour JPEG scaled by the wide loops is coded as its rows are
// scaled, without the scaled picture in memory (or held once, where it is
// turned upright); the bytes are the same.
QByteArray output_jpeg(const QString& path, bool resize, int max_side, bool prevent_upscale, bool shrink_on_load,
                       int quality);

// Pixel box: left, top, right, bottom; right and bottom exclusive.
struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool operator==(const Box&) const = default;
};

// Crops `img` to `box` after checking that the box is non-empty and inside
// the image; a bad box is an Error, never an inverted or clipped crop.
vips::VImage crop_box(const vips::VImage& img, const Box& box);

// Colour channels only, alpha dropped without blending (format and
// interpretation kept).
vips::VImage drop_alpha(const vips::VImage& img);
// Whether `img` is a GIF decoded with an alpha band though no colour of it is
// transparent (libvips' GIF loader always gives one).
bool opaque_gif_alpha(const vips::VImage& img);
// Colours blended onto white by the alpha channel (alpha 255 keeps the
// colour, alpha 0 gives white); 8-bit RGB of the same size, no metadata. An
// image without alpha is to_rgb8's (greyscale content becomes grey RGB).
vips::VImage flatten_on_white(const vips::VImage& img);

// The image's EXIF block (empty when it has none).
QByteArray exif_of(const vips::VImage& img);
// The same picture without EXIF, XMP, IPTC, colour profile or orientation:
// pixels whose colours their profile gives are first converted to sRGB
// through it (colour::to_srgb; a CMYK picture becomes RGB), so that they
// show the same colours without it. Pixels without a profile, or with an
// sRGB one, are kept as they are.
vips::VImage without_metadata(const vips::VImage& img);

// 8-bit pixels, `bands` per pixel, rows packed; copied into a new image.
vips::VImage from_bytes(const QByteArray& bytes, int w, int h, int bands);
// The bridges to QImage (to_qimage, from_qimage and the rest) are in
// image/qimage_bridge.h, included here.

// Renders `img` into memory (a plain uchar band-interleaved buffer).
QByteArray pixels(const vips::VImage& img);

// Peak signal-to-noise ratio of two same-size 8-bit images, in dB.
double psnr(const vips::VImage& a, const vips::VImage& b);

// Text of a libvips failure, naming `path`.
QString describe(const QString& path, const vips::VError& e);
// Wraps a libvips failure into an Error naming `path`.
[[noreturn]] void fail(const QString& path, const vips::VError& e);

// A small upright copy of an image for lists of thumbnails.
struct Thumbnail {
    Size size;           // width and height in pixels
    QByteArray rgba;     // 8-bit RGBA, rows packed (width * 4 bytes each)
};

// The size Qt's KeepAspectRatio fitting gives an upright `size` in a square
// of `box`: the longer side becomes `box`, the other keeps the aspect with
// its fraction dropped (at least 1). Smaller images are enlarged.
Size thumbnail_size(Size size, int box);

// Decodes the file at `path` at a reduced scale where the format allows
// (JPEG shrink on load), turns it upright and scales it to thumbnail_size with
// Lanczos3. An image that already fits the box comes back at its own size
// (the caller enlarges it as it draws). Damaged files fail with an Error
// naming the file. Safe on any thread.
Thumbnail thumbnail(const QString& path, int box);

}  // namespace image_io

// The QImage bridges belong to the same interface.
#include "image/qimage_bridge.h"
