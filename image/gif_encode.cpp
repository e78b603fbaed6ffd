#include "image/gif_encode.h"
#include "image/parallel_for.h"

#include <QThread>

#include <libimagequant.h>
extern "C" {
#include <cgif.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using vips::VError;
using vips::VImage;

namespace gif_encode {

namespace {

// The saver's quantiser at effort 1: speed 11 - effort, at most 255 colours
// (one is kept for a transparent entry), any quality.
constexpr int kSpeed = 10;
constexpr int kMaxColours = 255;
constexpr float kDither = 1.0f;

// libimagequant keeps a float copy of an image of up to this many pixels (16
// bytes a pixel) while it dithers it, and converts a larger one row by row.
// Bands stay larger, so the memory held stays the saver's.
constexpr qint64 kLowMemoryPixels = (qint64(1) << 26) / 16;

struct AttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct GifClose {
    void operator()(CGIF* g) const { cgif_close(g); }
};
using Attr = std::unique_ptr<liq_attr, AttrFree>;
using LiqImage = std::unique_ptr<liq_image, ImageFree>;
using Result = std::unique_ptr<liq_result, ResultFree>;

Attr new_attr() {
    Attr attr(liq_attr_create());
    if (!attr) throw VError("gif: out of memory");
    liq_set_max_colors(attr.get(), kMaxColours);
    liq_set_quality(attr.get(), 0, 100);
    liq_set_speed(attr.get(), kSpeed);
    return attr;
}

// A result whose palette is exactly `palette` and stays so while dithering
// (a one-pixel image quantised with every colour fixed), as the saver makes
// it. Each band gets its own: a result is not shared between threads.
Result fixed_result(liq_attr* attr, const liq_palette& palette) {
    unsigned char pixel[4] = {0, 0, 0, 0};
    LiqImage fake(liq_image_create_rgba(attr, pixel, 1, 1, 0));
    if (!fake) throw VError("gif: out of memory");
    for (unsigned i = 0; i < palette.count; ++i) liq_image_add_fixed_color(fake.get(), palette.entries[i]);
    liq_result* raw = nullptr;
    if (liq_image_quantize(fake.get(), attr, &raw) != LIQ_OK || !raw) throw VError("gif: colour quantisation failed");
    Result result(raw);
    liq_set_dithering_level(result.get(), kDither);
    return result;
}

bool same_palette(const liq_palette& a, const liq_palette& b) {
    return a.count == b.count && std::memcmp(a.entries, b.entries, sizeof(liq_color) * a.count) == 0;
}

int write_to(void* context, const uint8_t* data, size_t size) {
    static_cast<QByteArray*>(context)->append(reinterpret_cast<const char*>(data), qsizetype(size));
    return 0;
}

}  // namespace

int band_count(int w, int h) {
    int n = std::max(1, std::min(QThread::idealThreadCount(), h));
    while (n > 1 && qint64(w) * (h / n) <= kLowMemoryPixels) --n;
    return n;
}

bool takes(const VImage& img) {
    if (img.format() != VIPS_FORMAT_UCHAR) return false;
    const VipsInterpretation interp = img.interpretation();
    return (img.bands() == 3 && interp == VIPS_INTERPRETATION_sRGB) ||
           (img.bands() == 1 && interp == VIPS_INTERPRETATION_B_W);
}

std::optional<QByteArray> encode(const VImage& img, int bands) {
    if (!takes(img)) return std::nullopt;
    const int w = img.width(), h = img.height();
    if (w > 0xffff || h > 0xffff) throw VError("gif: image too large for the format");

    // The whole frame as RGBA, pulled here (a damaged file fails now).
    const VImage rgb = img.bands() == 1 ? VImage::bandjoin({img, img, img}) : img;
    size_t length = 0;
    std::unique_ptr<unsigned char, decltype(&g_free)> rgba(
        static_cast<unsigned char*>(rgb.bandjoin_const({255}).write_to_memory(&length)), &g_free);
    if (length != size_t(w) * size_t(h) * 4) throw VError("gif: unexpected frame size");

    const Attr attr = new_attr();
    liq_palette palette;
    {
        LiqImage whole(liq_image_create_rgba(attr.get(), rgba.get(), w, h, 0));
        if (!whole) throw VError("gif: out of memory");
        liq_result* raw = nullptr;
        if (liq_image_quantize(whole.get(), attr.get(), &raw) != LIQ_OK || !raw)
            throw VError("gif: colour quantisation failed");
        const Result first(raw);
        palette = *liq_get_palette(first.get());
    }

    // One fixed result and one image per band, made here; the dithering of
    // the bands then runs at once, each on its own objects.
    int n = bands > 0 ? std::min(bands, h) : band_count(w, h);
    std::vector<Attr> attrs;
    std::vector<Result> results;
    std::vector<LiqImage> images;
    for (int b = 0; b < n; ++b) {
        Attr band_attr(liq_attr_copy(attr.get()));
        if (!band_attr) throw VError("gif: out of memory");
        Result result = fixed_result(band_attr.get(), palette);
        if (!results.empty() && !same_palette(*liq_get_palette(result.get()), *liq_get_palette(results[0].get()))) {
            // Never seen; without one palette the bands cannot share a file.
            n = 1;
            break;
        }
        attrs.push_back(std::move(band_attr));
        results.push_back(std::move(result));
    }
    attrs.resize(size_t(n));
    results.resize(size_t(n));
    std::vector<unsigned char> index(size_t(w) * size_t(h));
    std::vector<liq_error> errors(size_t(n), LIQ_OK);
    const auto first_row = [&](int b) { return int(qint64(h) * b / n); };
    for (int b = 0; b < n; ++b) {
        const int y0 = first_row(b), rows = first_row(b + 1) - y0;
        images.emplace_back(liq_image_create_rgba(attrs[size_t(b)].get(), rgba.get() + size_t(y0) * w * 4, w, rows, 0));
        if (!images.back()) throw VError("gif: out of memory");
    }
    const auto dither = [&](int b) {
        const int y0 = first_row(b), rows = first_row(b + 1) - y0;
        errors[size_t(b)] = liq_write_remapped_image(results[size_t(b)].get(), images[size_t(b)].get(),
                                                     index.data() + size_t(y0) * w, size_t(w) * rows);
    };
    image_parallel::parallel_for(n, n, dither);
    for (liq_error e : errors)
        if (e != LIQ_OK) throw VError("gif: dithering failed");
    images.clear();
    rgba.reset();

    const liq_palette& final_palette = *liq_get_palette(results[0].get());
    std::vector<uint8_t> colours(size_t(final_palette.count) * 3);
    for (unsigned i = 0; i < final_palette.count; ++i) {
        colours[3 * i] = final_palette.entries[i].r;
        colours[3 * i + 1] = final_palette.entries[i].g;
        colours[3 * i + 2] = final_palette.entries[i].b;
    }

    QByteArray bytes;
    CGIF_Config config;
    std::memset(&config, 0, sizeof config);
    config.pGlobalPalette = colours.data();
    config.attrFlags = CGIF_ATTR_IS_ANIMATED;
    config.width = uint16_t(w);
    config.height = uint16_t(h);
    config.numGlobalPaletteEntries = uint16_t(final_palette.count);
    config.numLoops = CGIF_INFINITE_LOOP;
    config.pWriteFn = write_to;
    config.pContext = &bytes;
    std::unique_ptr<CGIF, GifClose> gif(cgif_newgif(&config));
    if (!gif) throw VError("gif: cannot start the writer");
    CGIF_FrameConfig frame;
    std::memset(&frame, 0, sizeof frame);
    frame.pImageData = index.data();
    // The fixed palette's transparent entry, when it has one, comes first.
    if (final_palette.count > 0 && final_palette.entries[0].a == 0) {
        frame.attrFlags |= CGIF_FRAME_ATTR_HAS_SET_TRANS;
        frame.transIndex = 0;
    }
    if (cgif_addframe(gif.get(), &frame) != CGIF_OK) throw VError("gif: writing the frame failed");
    if (cgif_close(gif.release()) != CGIF_OK) throw VError("gif: writing the file failed");
    return bytes;
}

}  // namespace gif_encode
