#pragma once
// Helpers the benchmarks share: output lines, peak memory and a photo-like
// test image of camera size.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QObject>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include <cmath>
#include <cstdio>
#include <vips/vips8>

namespace bench {

// Runs the event loop until `done()` holds, sleeping between events. (The
// processEvents overload with a time limit drops WaitForMoreEvents and spins
// a core, which the figures then count against the work.)
template <typename Done>
void wait_until(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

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

// Resident memory of this process now, in kB (-1 when unknown).
inline long rss_kb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The longest stretch between two events the interface thread handled since
// reset(): install it as the application's event filter.
class StallMeter : public QObject {
public:
    explicit StallMeter(QElapsedTimer& clock) : _clock(clock) {}
    void reset() {
        _max = 0;
        _last = _clock.nsecsElapsed();
    }
    double max_ms() const { return _max / 1e6; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        const qint64 now = _clock.nsecsElapsed();
        _max = std::max(_max, now - _last);
        _last = now;
        return false;
    }

private:
    QElapsedTimer& _clock;
    qint64 _last = 0;
    qint64 _max = 0;
};

// Result of a peer tool run over a file list.
struct PeerRun {
    double seconds = 0;
    bool ok = false;
};

// Runs `program args… files…` with the files dealt round-robin over one
// process per core, all at once, and times the whole set.
inline PeerRun run_per_core(const QString& program, const QStringList& args, const QStringList& files) {
    const int procs = QThread::idealThreadCount();
    std::vector<QStringList> chunks(static_cast<size_t>(procs));
    for (int i = 0; i < files.size(); ++i) chunks[size_t(i % procs)] << files[i];
    std::vector<std::unique_ptr<QProcess>> running;
    QElapsedTimer t;
    t.start();
    for (const QStringList& chunk : chunks) {
        if (chunk.isEmpty()) continue;
        auto p = std::make_unique<QProcess>();
        p->start(program, args + chunk);
        running.push_back(std::move(p));
    }
    PeerRun r;
    r.ok = true;
    for (auto& p : running) {
        p->waitForFinished(-1);
        r.ok = r.ok && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }
    r.seconds = t.nsecsElapsed() / 1e9;
    return r;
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
    // gaussnoise centres on 128 unless told otherwise, which would push the
    // picture to white.
    VImage noise = VImage::gaussnoise(w, h, VImage::option()->set("sigma", 6.0)->set("mean", 0.0)->set("seed", seed));
    VImage img = VImage::bandjoin({r, g, b}) + noise;
    return img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Fills `dir` with `count` JPEGs (Q 92) named IMG_0000.jpg on whose long side
// is `side` pixels: camera_image scaled down, six distinct pictures copied
// round; the six are kept in `dir`/.sources. Files already there stay.
inline void fill_camera_jpegs(const QString& dir, int count, int side) {
    const QString sources_dir = dir + QStringLiteral("/.sources");
    QDir().mkpath(sources_dir);
    QStringList sources;
    for (int s = 0; s < 6; ++s) {
        const QString path = sources_dir + QStringLiteral("/source_%1.jpg").arg(s);
        if (!QFileInfo::exists(path)) {
            vips::VImage img = camera_image(s);
            if (side < img.width()) img = img.resize(double(side) / img.width());
            img.jpegsave(QFile::encodeName(path).constData(), vips::VImage::option()->set("Q", 92));
        }
        sources << path;
    }
    for (int i = 0; i < count; ++i) {
        const QString path = dir + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) QFile::copy(sources.at(i % 6), path);
    }
}

// A photo-like RGB888 picture made in memory (smooth fields plus noise).
inline QImage photo(int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGB888);
    quint32 s = seed;
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            s ^= s << 13; s ^= s >> 17; s ^= s << 5;
            p[0] = uchar(120 + 60 * std::sin(x * 0.003) + (s & 15));
            p[1] = uchar(110 + 50 * std::sin((x + y) * 0.002) + ((s >> 4) & 15));
            p[2] = uchar(100 + 70 * std::cos(y * 0.0015) + ((s >> 8) & 15));
        }
    }
    return img;
}

// Computes every pixel of a libvips pipeline into memory.
inline void render(const vips::VImage& img) {
    size_t n = 0;
    g_free(img.write_to_memory(&n));
}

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

// Best wall time of `runs` calls of f, in milliseconds.
template <class F>
double best_ms(int runs, F&& f) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

}  // namespace bench
