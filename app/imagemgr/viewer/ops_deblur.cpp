/*
 * Sharpens by pushing each level away from its blurred value where the two differ enough. The blur
 * is split into a horizontal and a vertical pass, both run inside each band of rows. A band blurs
 * the extra rows it needs above and below itself, so bands share only the source and the weights
 * and write separate output rows.
 */
#include "app/imagemgr/viewer/ops_deblur.h"

#include "app/imagemgr/viewer/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ops_deblur {

namespace {

constexpr double kSigma = 2.0;
constexpr int kPercent = 120;
constexpr int kThreshold = 3;

}  // namespace

std::vector<float> gaussian_weights(double sigma) {
    // Sigma 2 gives a reach of 6 and so 13 weights.
    const int r = int(std::ceil(3.0 * sigma));
    std::vector<double> w(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += w[i + r] = std::exp(-(i * i) / (2.0 * sigma * sigma));
    std::vector<float> out(w.size());
    // Dividing by the sum makes the weights add up to about 1, so a flat area keeps its level.
    for (size_t i = 0; i < w.size(); ++i) out[i] = float(w[i] / sum);
    return out;
}

QImage deblur_light(const QImage& img) {
    const QImage src = pixel_ops::to_rgb(img);
    if (src.isNull()) return {};
    const std::vector<float> k = gaussian_weights(kSigma);
    const int r = int(k.size() / 2);
    const int w = src.width(), h = src.height();
    QImage out = pixel_ops::new_rgb(w, h);
    pixel_ops::for_rows(h, qint64(w) * 8, [&](int y0, int y1) {
        // Horizontal blur of the rows this band needs, edge rows repeated.
        const int first = y0 - r, count = (y1 - y0) + 2 * r;
        // Buffer row i holds source row first + i. A band of rows 0 to 63 with r = 6 needs rows -6
        // to 69, which is 76 rows; those outside the picture are clamped.
        std::vector<float> hb(size_t(count) * w * 3);
        for (int i = 0; i < count; ++i) {
            const uchar* s = src.constScanLine(std::clamp(first + i, 0, h - 1));
            float* d = hb.data() + size_t(i) * w * 3;
            for (int x = 0; x < w; ++x) {
                float acc[3] = {0, 0, 0};
                // Where all taps lie inside the row the pointer simply advances; near the sides,
                // and throughout rows narrower than the kernel, each tap is clamped.
                if (x >= r && x + r < w) {
                    const uchar* p = s + (x - r) * 3;
                    for (int t = 0; t <= 2 * r; ++t, p += 3) {
                        acc[0] += k[t] * p[0];
                        acc[1] += k[t] * p[1];
                        acc[2] += k[t] * p[2];
                    }
                } else {
                    for (int t = -r; t <= r; ++t) {
                        const uchar* p = s + std::clamp(x + t, 0, w - 1) * 3;
                        acc[0] += k[t + r] * p[0];
                        acc[1] += k[t + r] * p[1];
                        acc[2] += k[t + r] * p[2];
                    }
                }
                d[x * 3] = acc[0];
                d[x * 3 + 1] = acc[1];
                d[x * 3 + 2] = acc[2];
            }
        }
        std::vector<float> col(size_t(w) * 3);
        for (int y = y0; y < y1; ++y) {
            std::fill(col.begin(), col.end(), 0.0f);
            for (int t = 0; t <= 2 * r; ++t) {
                // This is source row y - r + t, so t = r is the row being written.
                const float* row = hb.data() + size_t(y - y0 + t) * w * 3;
                const float kt = k[t];
                for (int i = 0; i < w * 3; ++i) col[i] += kt * row[i];
            }
            const uchar* s = src.constScanLine(y);
            uchar* d = out.scanLine(y);
            for (int i = 0; i < w * 3; ++i) {
                const int v = s[i];
                const int diff = v - int(col[i] + 0.5f);
                // A level of 100 over a blur of 90 differs by 10 and becomes 112; a difference of
                // 2 is under the threshold and leaves the level alone.
                d[i] = std::abs(diff) >= kThreshold ? uchar(std::clamp(v + diff * kPercent / 100, 0, 255)) : uchar(v);
            }
        }
    });
    return out;
}

}  // namespace ops_deblur
