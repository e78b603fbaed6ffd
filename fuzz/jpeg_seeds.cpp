#include "jpeg_seeds.h"

#include "tests/support/jpeg_coefficients.h"

#include <vips/vips8>

namespace fuzz {

namespace {

QByteArray encoded(int w, int h, int bands, bool subsample, bool optimize, int restart, bool progressive) {
    using vips::VImage;
    const VImage xy = VImage::xyz(w, h);
    const VImage x = xy.extract_band(0), y = xy.extract_band(1);
    const VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 20.0)->set("seed", w * h));
    VImage img = VImage::bandjoin({x * 3 + noise, (x > y).ifthenelse(200, 40) + noise, y * 2});
    img = img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (bands == 1) img = img.colourspace(VIPS_INTERPRETATION_B_W);
    if (bands == 4)
        img = img.bandjoin((y * 3).cast(VIPS_FORMAT_UCHAR))
                  .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    img = img.copy();
    img.set("jpeg-comment", "fuzz seed");
    VipsBlob* blob = img.jpegsave_buffer(
        VImage::option()
            ->set("Q", 80)
            ->set("subsample_mode", subsample ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF)
            ->set("optimize_coding", optimize)
            ->set("restart_interval", restart)
            ->set("interlace", progressive));
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    QByteArray out(static_cast<const char*>(data), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

// The JPEG library's own encoder, for samplings libvips does not write: the
// luma sampled `h` x `v` times the chroma (2 x 1 is 4:2:2, 1 x 2 is 4:4:0).
QByteArray libjpeg_encoded(int w, int h, int h_samp, int v_samp) {
    QByteArray rgb(qsizetype(w) * h * 3, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Colour edges and a ramp, so that chroma differs from pixel to pixel.
            char* px = rgb.data() + (qsizetype(y) * w + x) * 3;
            px[0] = char((x * 7 + y * 3) & 0xFF);
            px[1] = char(x > y ? 200 : 40);
            px[2] = char((x / 4 + y / 3) % 2 ? 230 : 20);
        }
    return testenv::libjpeg_file(rgb, w, h, {h_samp, v_samp, 1, 1}, nullptr, nullptr, 80);
}

// `jpeg` with the major version of its JFIF header set to 2: an ordinary
// file the JPEG library warns about, though its picture is whole.
QByteArray with_jfif_major_2(QByteArray jpeg) {
    const qsizetype at = jpeg.indexOf(QByteArray("JFIF\0", 5));
    if (at >= 0 && at + 5 < jpeg.size()) jpeg[at + 5] = char(2);
    return jpeg;
}

}  // namespace

std::vector<QByteArray> jpeg_seeds(JpegSeedKinds kinds) {
    static const bool started = VIPS_INIT("fuzz") == 0;
    (void)started;
    std::vector<QByteArray> out{
        encoded(64, 48, 3, true, false, 0, false),
        encoded(37, 23, 3, true, false, 0, false),
        encoded(40, 32, 3, false, false, 0, false),
        encoded(33, 17, 1, true, false, 0, false),
        encoded(48, 40, 3, true, true, 0, false),
        encoded(17, 9, 3, false, true, 0, false),
        encoded(24, 16, 4, false, false, 0, false),
        libjpeg_encoded(48, 32, 2, 1),
        libjpeg_encoded(40, 40, 1, 2),
        with_jfif_major_2(libjpeg_encoded(32, 24, 2, 2)),
    };
    if (kinds.restarts) {
        out.push_back(encoded(64, 48, 3, true, false, 1, false));
        out.push_back(encoded(45, 30, 3, false, false, 2, false));
        out.push_back(encoded(40, 24, 1, true, true, 3, false));
    }
    if (kinds.progressive) out.push_back(encoded(40, 32, 3, true, false, 0, true));
    return out;
}

}  // namespace fuzz
