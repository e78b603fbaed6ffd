#pragma once
// Helpers the benchmarks share: output lines, peak memory and a photo-like
// test image of camera size.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <vips/vips8>

namespace bench {

inline void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Peak resident memory of this process, in kB (-1 when unknown).
inline long peak_rss_kb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A photo-like 6000x4000 image: smooth colour fields, edges and sensor noise,
// so that files have camera-like size and decode cost.
inline vips::VImage camera_image(int seed) {
    using vips::VImage;
    const int w = 6000, h = 4000;
    VImage xy = VImage::xyz(w, h);
    VImage x = xy.extract_band(0), y = xy.extract_band(1);
    const double f = 0.002 + 0.0005 * seed;
    VImage r = (x * f).sin() * 60 + 120 + (y * 0.03).sin() * 10;
    VImage g = ((x + y) * f * 1.3).sin() * 50 + 110;
    VImage b = (y * f * 0.7).cos() * 70 + 100 + ((x * 0.05).sin() * (y * 0.04).cos()) * 15;
    VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 6.0)->set("seed", seed));
    VImage img = VImage::bandjoin({r, g, b}) + noise;
    return img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

}  // namespace bench
