#pragma once
// Small helpers shared by the benchmarks.
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace bench {

// Resident memory of this process now, in MiB (-1 when unknown).
inline double rss_mb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// An opaque picture with a diagonal gradient, camera-like in size only.
inline QImage gradient_picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0x0e, 0xa5, 0xe9));
    g.setColorAt(1, QColor(0xf9, 0x73, 0x16));
    p.fillRect(img.rect(), g);
    return img;
}

}  // namespace bench
