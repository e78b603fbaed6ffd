/*
 * Replaces each level by an integer weighted mean of its 5x5 neighbourhood. Bands of rows read the
 * shared source and write only their own output rows, so they need no lock.
 */
#include "app/imagemgr/viewer/ops_bg_cleanup.h"

#include "app/imagemgr/viewer/pixel_ops.h"

#include <algorithm>

namespace ops_bg_cleanup {

namespace {

// 16 ones, 8 fives and the centre 44 add up to 100. kDivisor must follow any change here, or flat
// areas change brightness.
constexpr int kWeights[5][5] = {
    {1, 1, 1, 1, 1}, {1, 5, 5, 5, 1}, {1, 5, 44, 5, 1}, {1, 5, 5, 5, 1}, {1, 1, 1, 1, 1}};
constexpr int kDivisor = 100;

}  // namespace

QImage bg_cleanup_light(const QImage& img) {
    const QImage src = pixel_ops::to_rgb(img);
    if (src.isNull()) return {};
    const int w = src.width(), h = src.height();
    QImage out = pixel_ops::new_rgb(w, h);
    pixel_ops::for_rows(h, qint64(w) * 8, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* rows[5];
            for (int j = 0; j < 5; ++j) rows[j] = src.constScanLine(std::clamp(y + j - 2, 0, h - 1));
            uchar* d = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                int cols[5];
                for (int i = 0; i < 5; ++i) cols[i] = std::clamp(x + i - 2, 0, w - 1) * 3;
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int j = 0; j < 5; ++j)
                        for (int i = 0; i < 5; ++i) sum += kWeights[j][i] * rows[j][cols[i] + c];
                    // Adding half the divisor rounds to nearest: 12350 becomes 124. The sum is at
                    // most 25500, so no clamp is needed.
                    d[x * 3 + c] = uchar((sum + kDivisor / 2) / kDivisor);
                }
            }
        }
    });
    return out;
}

}  // namespace ops_bg_cleanup
