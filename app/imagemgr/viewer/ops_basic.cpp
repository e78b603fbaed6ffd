/*
 * Each adjustment turns its setting into a factor or into 256-entry tables and leaves the pass
 * over the pixels to pixel_ops. White balance and highlight recovery build their own tables here,
 * while the other adjustments clamp or scale a number and delegate.
 */
#include "app/imagemgr/viewer/ops_basic.h"

#include "app/imagemgr/viewer/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ops_basic {

using pixel_ops::Lut;

QImage auto_levels(const QImage& img, int cutoff) {
    if (img.isNull()) return {};
    return pixel_ops::auto_contrast(img, std::max(0, cutoff));
}

QSize thumbnail_size(int w, int h, int box) {
    if (w <= box && h <= box) return {w, h};
    // The tighter side decides: 1000 x 500 in a box of 256 gives 0.256 and 256 x 128. The lower
    // bound of 1 keeps a very thin picture from rounding to an empty side.
    const double scale = std::min(double(box) / w, double(box) / h);
    return {std::max(1, int(std::nearbyint(w * scale))), std::max(1, int(std::nearbyint(h * scale)))};
}

QImage auto_white_balance(const QImage& img, double strength) {
    if (img.isNull()) return {};
    double s = strength;
    // Written as a negated comparison so that NaN also returns the input.
    if (!(s > 0.0)) return img;
    if (s > 1.0) s = 1.0;
    const QImage im = pixel_ops::to_rgb(img);
    // The channel means come from this small copy, so summing stays cheap for large pictures; the
    // gains are applied to the full-size one.
    const QSize ts = thumbnail_size(im.width(), im.height(), 256);
    QImage small = ts == im.size() ? im : im.scaled(ts, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull()) return im;
    // The loop below steps three bytes per pixel, so the scaled copy has to be RGB again whatever
    // format scaling returned.
    small = pixel_ops::to_rgb(small);
    qint64 sum[3] = {0, 0, 0};
    const qint64 n = qint64(small.width()) * small.height();
    for (int y = 0; y < small.height(); ++y) {
        const uchar* p = small.constScanLine(y);
        for (int x = 0; x < small.width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
    }
    if (n == 0) return im;
    const double mean[3] = {double(sum[0]) / n, double(sum[1]) / n, double(sum[2]) / n};
    const double target = (mean[0] + mean[1] + mean[2]) / 3.0;
    Lut luts[3];
    for (int c = 0; c < 3; ++c) {
        // Means of 100, 120 and 140 give a target of 120; red's gain is 1.2 at full strength and
        // 1.1 at 0.5. The 1e-06 floor avoids dividing by zero for an empty channel, whose gain is
        // then held at 2.
        double gain = 1.0 + (target / std::max(1e-06, mean[c]) - 1.0) * s;
        gain = std::max(0.5, std::min(2.0, gain));
        for (int p = 0; p < 256; ++p) luts[c][p] = std::uint8_t(int(std::max(0.0, std::min(255.0, p * gain))));
    }
    return pixel_ops::map_channels(im, luts[0], luts[1], luts[2]);
}

QImage op_highlight_recovery(const QImage& img, double amount) {
    if (img.isNull()) return {};
    double a = amount;
    if (!(a > 0.0)) return img;
    if (a > 1.0) a = 1.0;
    const QImage src = pixel_ops::to_rgb(img);
    // The threshold falls as the amount grows: 170 at 0.5, 140 at 1.
    const int thr = int(200 - 60 * a);
    Lut mask{};
    // With a threshold of 170, levels below it get 0, 212 gets 42 * 255 / 85 = 126, and 255 gets
    // 255.
    for (int p = 0; p < 256; ++p) mask[p] = p < thr ? 0 : std::uint8_t(int((p - thr) * 255 / std::max(1, 255 - thr)));
    const Lut dark = pixel_ops::scale_lut(1.0 - 0.55 * a, 0);
    // out[m][v]: the darkened level over the source level through mask m,
    // rounded to the nearest whole number (halves even).
    std::vector<std::uint8_t> mix(256 * 256);
    for (int m = 0; m < 256; ++m)
        for (int v = 0; v < 256; ++v) {
            // If dark[200] is 145 and m is 126, num is 18270 + 25800 = 44070; q is 172 with
            // remainder 210, which rounds up to 173.
            const int num = dark[v] * m + v * (255 - m);
            int q = num / 255;
            const int rem = num - q * 255;
            if (2 * rem > 255) ++q;  // 255 is odd: no exact halves
            mix[m * 256 + v] = std::uint8_t(q);
        }
    return pixel_ops::map_pixels(src, [&](const uchar* s, uchar* d) {
        // One mask value, from the pixel's luma, picks the row for all three channels.
        const std::uint8_t* row = &mix[mask[pixel_ops::luma(s[0], s[1], s[2])] * 256];
        d[0] = row[s[0]];
        d[1] = row[s[1]];
        d[2] = row[s[2]];
    });
}

QImage auto_contrast(const QImage& img, double cutoff) {
    if (img.isNull()) return {};
    return pixel_ops::auto_contrast(img, cutoff);
}

QImage auto_color(const QImage& img) {
    if (img.isNull()) return {};
    return pixel_ops::auto_contrast(img, 0);
}

QImage sharpen_light(const QImage& img, int amount) {
    if (img.isNull()) return {};
    const int a = std::max(0, std::min(100, amount));
    return pixel_ops::sharpness(img, 1.0 + a / 100.0);
}

QImage auto_enhance(const QImage& img) {
    const QImage stretched = pixel_ops::auto_contrast(img, 0);
    return pixel_ops::contrast(pixel_ops::colour(stretched, 1.1), 1.1);
}

QImage fill_light(const QImage& img, double amount) {
    return pixel_ops::brightness(img, 1.0 + amount / 100.0);
}

}  // namespace ops_basic
