/*
 * Scores a picture by reducing its grey copy, taking the variance of the Laplacian over it and
 * mapping that number to a label. estimate_noise_level runs these steps in order and turns a null
 * image or an exception into the dash result.
 */
#include "app/imagemgr/viewer/noise_detect.h"

#include "app/imagemgr/viewer/pixel_ops.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace noise_detect {

QSize measured_size(int w, int h) {
    const int longest = std::max(w, h);
    if (longest <= MAX_DIM) return {w, h};
    // 1600 x 900 gives a scale of 0.5 and is measured at 800 x 450.
    const double scale = double(MAX_DIM) / longest;
    return {int(w * scale), int(h * scale)};
}

QString label_for(double score) {
    // Both bounds belong to the upper label: exactly 200 is "Medium", exactly 800 is "High".
    if (score < 200) return QStringLiteral("Low");
    if (score < 800) return QStringLiteral("Medium");
    return QStringLiteral("High");
}

double laplacian_variance(const QImage& grey) {
    const int w = grey.width(), h = grey.height();
    if (w <= 0 || h <= 0) throw pixel_ops::ImageError("Empty image");
    std::vector<float> lap(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* up = grey.constScanLine(std::max(y - 1, 0));
        const uchar* cur = grey.constScanLine(y);
        const uchar* dn = grey.constScanLine(std::min(y + 1, h - 1));
        float* d = lap.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const float left = cur[std::max(x - 1, 0)], right = cur[std::min(x + 1, w - 1)];
            // A flat area gives 0; a lone 255 among zeros gives -1020 there and 255 at its four
            // neighbours, so the values need a signed type wider than a byte.
            d[x] = float(up[x]) + float(dn[x]) + left + right - 4.0f * float(cur[x]);
        }
    }
    // The mean must be complete before the second pass can take squared distances from it.
    double sum = 0;
    for (float v : lap) sum += v;
    const double mean = sum / double(lap.size());
    double sq = 0;
    for (float v : lap) sq += (v - mean) * (v - mean);
    return sq / double(lap.size());
}

std::pair<QString, double> estimate_noise_level(const QImage& img) {
    try {
        if (img.isNull()) return {QStringLiteral("—"), 0.0};
        QImage grey = pixel_ops::grey(img);
        const QSize size = measured_size(grey.width(), grey.height());
        if (size != grey.size()) grey = pixel_ops::resize_lanczos(grey, size.width(), size.height());
        const double score = laplacian_variance(grey);
        return {label_for(score), score};
    } catch (const std::exception&) {
        // Out of memory for the grey copy, or libvips failing its reduction:
        // the badge shows a dash; nothing to report.
        return {QStringLiteral("—"), 0.0};
    }
}

}  // namespace noise_detect
