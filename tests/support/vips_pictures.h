#pragma once
// Small pictures made with libvips for the encoder tests: a photo-like frame
// with sensor noise, and a JPEG cut short that fails only once its rows are
// pulled.
#include <QByteArray>

#include <vips/vips8>

#include <vector>

namespace testenv {

// Smooth colour fields plus Gaussian noise of `sigma` (a fixed seed), as
// 8-bit sRGB; with `alpha_ramp` a fourth band, opaque at the top, fading to
// clear at the bottom.
inline vips::VImage photo_like(int w, int h, double sigma = 12.0, bool alpha_ramp = false) {
    using vips::VImage;
    const VImage xy = VImage::xyz(w, h);
    const VImage x = xy.extract_band(0), y = xy.extract_band(1);
    std::vector<VImage> planes{(x * 0.05).sin() * 60 + 120, ((x + y) * 0.03).sin() * 50 + 110,
                               (y * 0.02).cos() * 70 + 100};
    const VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", sigma)->set("seed", 7));
    VImage img = VImage::bandjoin(planes) + noise;
    if (alpha_ramp) img = img.bandjoin((y - h / 3) * (-255.0 / (h / 3)) + 255);
    return img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// `img` as a JPEG cut to half its length, opened to decode as it is pulled
// and to fail on the first warning: the header reads, the rows do not. The
// image reads from `bytes`, so keep both together.
struct CutJpeg {
    QByteArray bytes;
    vips::VImage image;
};
inline CutJpeg cut_short_jpeg(const vips::VImage& img) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(".jpg", &data, &len, nullptr);
    CutJpeg cut;
    cut.bytes = QByteArray(static_cast<const char*>(data), qsizetype(len / 2));
    g_free(data);
    cut.image = vips::VImage::new_from_buffer(
        cut.bytes.constData(), size_t(cut.bytes.size()), "",
        vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_WARNING));
    return cut;
}

// Whether `f()` throws vips::VError.
template <class F>
bool throws_vips_error(F&& f) {
    try {
        f();
    } catch (const vips::VError&) {
        return true;
    }
    return false;
}

}  // namespace testenv
