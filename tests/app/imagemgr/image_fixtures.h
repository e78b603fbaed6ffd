#pragma once
// Tiny images made in the tests, and pixel access for comparisons.
#include <QImage>
#include <QList>
#include <QtTest>

namespace fixtures {

inline QImage solid(int w, int h, int r, int g, int b) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(r, g, b));
    return img;
}

// One row of RGB pixels.
inline QImage row(const QList<QRgb>& px) {
    QImage img(int(px.size()), 1, QImage::Format_RGB888);
    for (int x = 0; x < px.size(); ++x) img.setPixel(x, 0, px[x]);
    return img;
}

// A row whose red, green and blue channels all hold `levels`.
inline QImage grey_levels(const QList<int>& levels) {
    QList<QRgb> px;
    for (int v : levels) px << qRgb(v, v, v);
    return row(px);
}

// Channel `c` (0 red, 1 green, 2 blue) of pixel (x, y).
inline int level(const QImage& img, int x, int y, int c) {
    const QRgb p = img.pixel(x, y);
    return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
}

// A noisy-looking gradient, so that every channel holds many levels.
inline QImage pattern(int w, int h, int seed = 1) {
    QImage img(w, h, QImage::Format_RGB888);
    quint32 s = 2463534242u + quint32(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s ^= s << 13; s ^= s >> 17; s ^= s << 5;
            img.setPixel(x, y, qRgb((x * 7 + int(s % 40)) % 256, (y * 5 + int((s >> 8) % 30)) % 256,
                                    (x + y + int((s >> 16) % 50)) % 256));
        }
    return img;
}

inline bool same_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    const QImage ca = a.convertToFormat(QImage::Format_RGB888), cb = b.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < ca.height(); ++y)
        if (memcmp(ca.constScanLine(y), cb.constScanLine(y), size_t(ca.width()) * 3) != 0) return false;
    return true;
}

}  // namespace fixtures
