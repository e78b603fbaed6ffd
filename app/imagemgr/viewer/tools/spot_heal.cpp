/*
 * Smooths a small square of an image in place. It reads from an untouched copy of the patch and
 * writes to a second one, so no finished pixel feeds into a neighbour's sum, then pastes the
 * result back in the image's own format.
 */
#include "app/imagemgr/viewer/tools/spot_heal.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace spot_heal {

QImage& heal_spot(QImage& img, int x, int y, int size) {
    if (img.isNull() || size <= 0) return img;
    // Bit-packed and indexed images have no byte per channel to paste into.
    if (img.depth() < 8 || img.format() == QImage::Format_Indexed8) img = img.convertToFormat(QImage::Format_RGB32);
    // With x = 3 and size = 10 the box spans -7 to 12 and is cut to 0 to 12, 13 pixels wide.
    const QRect box = QRect(x - size, y - size, 2 * size, 2 * size).intersected(img.rect());
    if (box.isEmpty()) return img;
    // Work on a 32-bit copy so every pixel is four 8-bit channels.
    const bool alpha = img.hasAlphaChannel();
    const QImage::Format work_fmt = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage patch = img.copy(box).convertToFormat(work_fmt);
    QImage out(patch.size(), work_fmt);
    const int w = patch.width(), h = patch.height();
    for (int py = 0; py < h; ++py) {
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(py));
        for (int px = 0; px < w; ++px) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    // Skipping the inner 3 x 3 leaves 25 - 9 = 16 samples, hence the division by
                    // 16 below; the pixel itself has no part in its own average.
                    if (std::abs(dx) < 2 && std::abs(dy) < 2) continue;
                    const int sx = std::clamp(px + dx, 0, w - 1);
                    const int sy = std::clamp(py + dy, 0, h - 1);
                    const QRgb c = reinterpret_cast<const QRgb*>(patch.constScanLine(sy))[sx];
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                    sum[3] += qAlpha(c);
                }
            }
            dst[px] = qRgba(sum[0] / 16, sum[1] / 16, sum[2] / 16, alpha ? sum[3] / 16 : 255);
        }
    }
    const QImage back = out.convertToFormat(img.format());
    // Row copies keep the image object (and its format) itself.
    const int bpl = back.bytesPerLine() < img.bytesPerLine() ? back.bytesPerLine() : img.bytesPerLine();
    const int depth_bytes = img.depth() / 8;
    for (int py = 0; py < h; ++py) {
        uchar* dst = img.scanLine(box.top() + py) + box.left() * depth_bytes;
        // Only pixel bytes are copied, not row padding: 13 pixels of 3 bytes take 39 bytes of a
        // 40-byte row.
        std::copy_n(back.constScanLine(py), std::min(bpl, w * depth_bytes), dst);
    }
    return img;
}

}  // namespace spot_heal
