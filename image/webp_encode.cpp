#include "image/webp_encode.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include "app/platform/memory_pages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// libvips refreshes an image's EXIF block (size, resolution, orientation) this
// way before its savers write it. Weak: without it this path is not taken.
extern "C" int vips__exif_update(VipsImage* image) __attribute__((weak));

using vips::VError;
using vips::VImage;

namespace webp_encode {

namespace {

// Rows pulled from the pipeline per step; even, so every step starts a new
// pair of rows, which is all the RGB to YUV conversion looks at.
constexpr int kStripRows = 16;

struct PictureFree {
    void operator()(WebPPicture* p) const {
        WebPPictureFree(p);
        delete p;
    }
};
using Picture = std::unique_ptr<WebPPicture, PictureFree>;

Picture new_picture(int w, int h) {
    Picture pic(new WebPPicture);
    if (!WebPPictureInit(pic.get())) throw VError("webp: library version mismatch");
    pic->width = w;
    pic->height = h;
    pic->use_argb = 0;
    return pic;
}

// One plane of the YUV picture in pages of its own, so that rows the encoder
// has passed can be given back while it runs.
class Plane {
public:
    explicit Plane(size_t bytes) try : _pages(bytes) {
    } catch (const std::bad_alloc&) {
        throw VError("webp: out of memory");
    }
    uint8_t* data() const { return _pages.data(); }
    // Gives back the whole pages among the first `bytes`.
    void release(size_t bytes) { _pages.release(bytes); }

private:
    platform::ReleasablePages _pages;
};

struct Planes {
    Planes(int w, int h, bool alpha)
        : y_stride(w), uv_stride((w + 1) / 2), y(size_t(w) * h), u(size_t(uv_stride) * ((h + 1) / 2)),
          v(size_t(uv_stride) * ((h + 1) / 2)), a(alpha ? size_t(w) * h : 1) {}
    int y_stride, uv_stride;
    Plane y, u, v, a;
};

// The encoder's progress layout this watch knows (libwebp 1.2): the analysis
// reports up to 20 percent, the pass over the macroblocks one percent at a
// time up to 39 at most, and its end jumps 20 further.
constexpr int kPassFrom = 20;
constexpr int kPassSpan = 20;

struct Release {
    PassWatch watch;
    Planes* planes;
    int height;
    bool again = false;
};

int release_rows(int percent, const WebPPicture* pic) {
    auto* r = static_cast<Release*>(pic->user_data);
    const int rows = r->watch.step(percent);
    if (rows == PassWatch::kAgain) {
        r->again = true;
        return 0;  // stops the encoder
    }
    const size_t y_rows = rows == PassWatch::kAll ? size_t(r->height) : size_t(rows) * 16;
    r->planes->y.release(y_rows * size_t(r->planes->y_stride));
    r->planes->u.release((y_rows / 2) * size_t(r->planes->uv_stride));
    r->planes->v.release((y_rows / 2) * size_t(r->planes->uv_stride));
    return 1;
}

struct RegionUnref {
    void operator()(VipsRegion* r) const { g_object_unref(r); }
};

struct MuxDelete {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

const char* cause_of(WebPEncodingError code) {
    switch (code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return "bad image dimensions";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
        return "partition too large";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return "file too big";
    default:
        return "encoding failed";
    }
}

// The frame as the saver receives it: 8-bit sRGB with 3 or 4 bands (grey is
// widened as libvips widens it).
VImage as_saved(const VImage& img) {
    return img.interpretation() == VIPS_INTERPRETATION_B_W ? img.colourspace(VIPS_INTERPRETATION_sRGB) : img;
}

// Pulls the frame strip by strip and converts each strip into `pic`'s YUV
// (and alpha) planes; true when some pixel is not opaque.
bool import_frame(const VImage& frame, WebPPicture* pic) {
    const int w = frame.width(), h = frame.height();
    const bool rgba = frame.bands() == 4;
    std::unique_ptr<VipsRegion, RegionUnref> region(vips_region_new(frame.get_image()));
    if (!region) throw VError();
    bool any_alpha = false;
    const int uv_w = (w + 1) / 2;
    for (int y = 0; y < h; y += kStripRows) {
        const int rows = std::min(kStripRows, h - y);
        VipsRect rect{0, y, w, rows};
        // The decode runs here; a damaged file fails on this thread.
        if (vips_region_prepare(region.get(), &rect)) throw VError();
        const uint8_t* src = VIPS_REGION_ADDR(region.get(), 0, y);
        const int stride = int(VIPS_REGION_LSKIP(region.get()));
        Picture strip = new_picture(w, rows);
        const int ok = rgba ? WebPPictureImportRGBA(strip.get(), src, stride)
                            : WebPPictureImportRGB(strip.get(), src, stride);
        if (!ok) throw VError(std::string("webp: ") + cause_of(strip->error_code));
        for (int r = 0; r < rows; ++r)
            std::memcpy(pic->y + size_t(y + r) * pic->y_stride, strip->y + size_t(r) * strip->y_stride, size_t(w));
        for (int r = 0; r < (rows + 1) / 2; ++r) {
            const size_t to = size_t(y / 2 + r) * pic->uv_stride, from = size_t(r) * strip->uv_stride;
            std::memcpy(pic->u + to, strip->u + from, size_t(uv_w));
            std::memcpy(pic->v + to, strip->v + from, size_t(uv_w));
        }
        if (!rgba) continue;
        for (int r = 0; r < rows; ++r) {
            uint8_t* to = pic->a + size_t(y + r) * pic->a_stride;
            // The strip has no alpha plane when all of it is opaque.
            if (strip->a) std::memcpy(to, strip->a + size_t(r) * strip->a_stride, size_t(w));
            else std::memset(to, 0xff, size_t(w));
        }
        any_alpha = any_alpha || strip->a != nullptr;
    }
    return any_alpha;
}

// The bare bitstream in its RIFF container, as WebPEncode writes it.
QByteArray encode_frame(const VImage& frame, int quality, int effort, Rows rows) {
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, float(quality))) throw VError("webp: library version mismatch");
    config.method = effort;
    config.thread_level = 1;
    if (!WebPValidateConfig(&config)) throw VError("webp: invalid configuration");

    const int w = frame.width(), h = frame.height();
    Picture pic = new_picture(w, h);
    const bool alpha = frame.bands() == 4;
    pic->colorspace = alpha ? WEBP_YUV420A : WEBP_YUV420;
    Planes planes(w, h, alpha);
    pic->y = planes.y.data();
    pic->u = planes.u.data();
    pic->v = planes.v.data();
    pic->y_stride = planes.y_stride;
    pic->uv_stride = planes.uv_stride;
    pic->a = alpha ? planes.a.data() : nullptr;
    pic->a_stride = alpha ? w : 0;
    // Rows are given back only where the progress layout is known, and for
    // pictures large enough that the pass reports every percent one by one.
    const int mb_rows = (h + 15) / 16, mbs = mb_rows * ((w + 15) / 16);
    Release release{PassWatch(mb_rows), &planes, h};
    if (rows == Rows::Released && (WebPGetEncoderVersion() >> 8) == 0x0102 && mbs >= 64 * kPassSpan) {
        pic->progress_hook = release_rows;
        pic->user_data = &release;
    }
    if (!import_frame(frame, pic.get())) {
        // All opaque: the encoder sees no alpha plane, as after a whole-frame import.
        pic->colorspace = WEBP_YUV420;
        pic->a = nullptr;
        pic->a_stride = 0;
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic->writer = WebPMemoryWrite;
    pic->custom_ptr = &writer;
    const bool ok = WebPEncode(&config, pic.get());
    const WebPEncodingError code = pic->error_code;
    pic.reset();
    QByteArray bytes;
    if (ok) bytes = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    if (!ok && release.again) throw RowsGone();
    if (!ok) throw VError(std::string("webp: ") + cause_of(code));
    return bytes;
}

// The metadata chunks libvips adds: ICC profile, XMP and its refreshed EXIF.
QByteArray with_metadata(const QByteArray& bitstream, const VImage& img) {
    VImage meta = img.copy();
    if (vips__exif_update(meta.get_image())) throw VError();
    WebPData data{reinterpret_cast<const uint8_t*>(bitstream.constData()), size_t(bitstream.size())};
    std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&data, 1));
    if (!mux) throw VError("webp: mux error");
    static constexpr struct {
        const char* field;
        const char* fourcc;
    } kChunks[] = {{VIPS_META_ICC_NAME, "ICCP"}, {VIPS_META_XMP_NAME, "XMP "}, {VIPS_META_EXIF_NAME, "EXIF"}};
    for (const auto& c : kChunks) {
        if (!vips_image_get_typeof(meta.get_image(), c.field)) continue;
        size_t len = 0;
        const void* blob = meta.get_blob(c.field, &len);
        // A profile that does not fit the pixels is left out, as the saver leaves it out.
        if (c.fourcc == std::string_view("ICCP") && !vips_icc_is_compatible_profile(meta.get_image(), blob, len))
            continue;
        const WebPData chunk{static_cast<const uint8_t*>(blob), len};
        if (WebPMuxSetChunk(mux.get(), c.fourcc, &chunk, 1) != WEBP_MUX_OK) throw VError("webp: chunk add error");
    }
    WebPData out;
    WebPDataInit(&out);
    if (WebPMuxAssemble(mux.get(), &out) != WEBP_MUX_OK) throw VError("webp: mux error");
    QByteArray file(reinterpret_cast<const char*>(out.bytes), qsizetype(out.size));
    WebPDataClear(&out);
    return file;
}

}  // namespace

bool takes(const VImage& img) {
    if (!vips__exif_update) return false;
    if (img.format() != VIPS_FORMAT_UCHAR || img.coding() != VIPS_CODING_NONE) return false;
    if (vips_image_get_page_height(img.get_image()) != img.height()) return false;
    const VipsInterpretation interp = img.interpretation();
    return (interp == VIPS_INTERPRETATION_sRGB && (img.bands() == 3 || img.bands() == 4)) ||
           (interp == VIPS_INTERPRETATION_B_W && (img.bands() == 1 || img.bands() == 2));
}

std::optional<QByteArray> lossy(const VImage& img, int quality, int effort, Rows rows) {
    if (!takes(img)) return std::nullopt;
    const VImage frame = as_saved(img);
    return with_metadata(encode_frame(frame, std::clamp(quality, 1, 100), std::clamp(effort, 0, 6), rows), frame);
}

int PassWatch::step(int percent) {
    if (_over) return kAll;
    if (_again) return kAgain;
    const int last = std::exchange(_last, percent);
    if (percent <= kPassFrom && !_in_pass) return 0;  // the analysis, or the pass just begun
    if (percent > kPassFrom && percent == last + 1 && percent < kPassFrom + kPassSpan) {
        _in_pass = true;
        // At least this share of the macroblocks is done, row by row; the
        // row in work and the one above it stay.
        return std::max(0, (percent - kPassFrom) * _mb_rows / kPassSpan - 2);
    }
    if (_in_pass && percent == last + kPassSpan) {
        _over = true;
        return kAll;
    }
    _again = true;
    return kAgain;
}

}  // namespace webp_encode
