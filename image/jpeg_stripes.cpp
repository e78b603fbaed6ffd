#include "image/jpeg_stripes.h"
#include "image/parallel_for.h"

#include "image/jpeg_entropy.h"
#include "image/jpeg_markers.h"
#include "image/jpeg_shrink.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

namespace jpeg_stripes {

namespace {

// What the stripes need from the file's markers.
struct Layout {
    QByteArray head;        // SOI and the segments a stripe needs, through SOS
    qsizetype height_at = 0;  // offset in `head` of the frame's height (width follows)
    int width = 0, height = 0;
    int components = 0;
    int mcu_w = 8, mcu_h = 8;
    int interval = 0;   // restart interval, in MCUs
    qsizetype scan = 0;  // offset in the file where the entropy-coded data starts
};

// False unless the file is a sequential JPEG with one interleaved scan and
// restart markers.
bool parse(const QByteArray& data, Layout* out) {
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(data);
    if (!mk) return false;
    const jpeg_markers::Frame& f = mk->frame;
    if (f.marker != 0xC0 && f.marker != 0xC1) return false;  // progressive, lossless or arithmetic coded
    out->head.append(data.constData(), 2);
    for (size_t k = 0; k < mk->segments.size(); ++k) {
        const jpeg_markers::Segment& seg = mk->segments[k];
        if (seg.length == 0) continue;  // a stray restart holds nothing
        const uchar m = seg.marker;
        if (m == 0xDD && seg.length != 4) return false;
        if (int(k) == f.segment) out->height_at = out->head.size() + 5;
        // EXIF, colour profiles and comments are no stripe's business; JFIF
        // and Adobe's segment (colour transform) are.
        const bool keep = !((m >= 0xE1 && m <= 0xED) || m == 0xEF || m == 0xFE);
        if (keep) out->head.append(data.constData() + seg.offset, 2 + seg.length);
    }
    out->components = int(f.components.size());
    out->height = f.height;
    out->width = f.width;
    int hmax = 1, vmax = 1;
    for (const jpeg_markers::FrameComponent& c : f.components) {
        hmax = std::max(hmax, c.h);
        vmax = std::max(vmax, c.v);
    }
    // One component: an MCU is one block, whatever its sampling.
    if (out->components > 1) {
        out->mcu_w = 8 * hmax;
        out->mcu_h = 8 * vmax;
    }
    out->interval = mk->restart_interval;
    out->scan = mk->data;
    return int(mk->scan.components.size()) == out->components && out->interval > 0 && out->width > 0 &&
           out->height > 0;
}

}  // namespace

QImage upright(QImage img, int orientation) {
    if (orientation == QImageIOHandler::TransformationNone) return img;
    if (orientation == QImageIOHandler::TransformationRotate270) return img.transformed(QTransform().rotate(270));
    img = img.mirrored(orientation & QImageIOHandler::TransformationMirror,
                       orientation & QImageIOHandler::TransformationFlip);
    if (orientation & QImageIOHandler::TransformationRotate90) img = img.transformed(QTransform().rotate(90));
    return img;
}

QImage decode(const QByteArray& data, int scale, int orientation, int threads) {
    Layout l;
    if (scale < 1 || scale > 8 || 8 % scale != 0 || !parse(data, &l)) return {};
    const int per_row = (l.width + l.mcu_w - 1) / l.mcu_w;
    const int rows = (l.height + l.mcu_h - 1) / l.mcu_h;
    std::vector<qsizetype> markers;
    qsizetype end = 0;
    if (!jpeg_entropy::find_restarts(data, l.scan, &markers, &end)) return {};
    const qint64 mcus = qint64(per_row) * rows;
    if (qint64(markers.size()) != (mcus + l.interval - 1) / l.interval - 1) return {};
    // A stripe starts where a restart and a row of MCUs start together.
    const int step = l.interval / std::gcd(l.interval, per_row);
    const int units = rows / step;
    const int count = std::min(threads, units);
    if (count < 2) return {};
    std::vector<int> bounds;  // in MCU rows
    for (int i = 0; i < count; ++i) bounds.push_back(step * int(qint64(i) * units / count));
    bounds.push_back(rows);

    // Each stripe is framed whole MCUs wide and high (the data holds them),
    // so every stripe scales by exactly 1/scale; the edges are cut after.
    const int padded_w = per_row * l.mcu_w;
    std::vector<QImage> parts(static_cast<size_t>(count));
    const auto run = [&](int s) {
        const int r0 = bounds[size_t(s)], r1 = bounds[size_t(s) + 1];
        // Restart segments [seg0, seg1); the last one may be short.
        const qint64 seg0 = qint64(r0) * per_row / l.interval;
        const qint64 seg1 = r1 == rows ? qint64(markers.size()) + 1 : qint64(r1) * per_row / l.interval;
        const qsizetype from = seg0 == 0 ? l.scan : markers[size_t(seg0 - 1)] + 2;
        const qsizetype to = r1 == rows ? end : markers[size_t(seg1 - 1)];
        const int stripe_h = (r1 - r0) * l.mcu_h;
        QByteArray bytes;
        bytes.reserve(l.head.size() + (to - from) + 2);
        bytes.append(l.head);
        auto* d = reinterpret_cast<uchar*>(bytes.data());
        d[l.height_at] = uchar(stripe_h >> 8);
        d[l.height_at + 1] = uchar(stripe_h & 0xFF);
        d[l.height_at + 2] = uchar(padded_w >> 8);
        d[l.height_at + 3] = uchar(padded_w & 0xFF);
        // The restarts of a stripe count from 0 again.
        const auto inside = std::span(markers).subspan(size_t(seg0), size_t(std::max<qint64>(seg1 - 1 - seg0, 0)));
        int restart = 0;
        jpeg_entropy::append_renumbered(bytes, data, from, to, inside, &restart);
        bytes.append("\xFF\xD9", 2);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(false);
        // Below 50 Qt's reader scales in the DCT, with plain upsampling (no
        // smoothing across the stripe's edges).
        reader.setQuality(49);
        reader.setScaledSize(QSize(padded_w / scale, stripe_h / scale));
        parts[size_t(s)] = reader.read();
    };
    image_parallel::parallel_for(count, count, run);

    const int out_w = jpeg_shrink::scaled_side(l.width, scale, jpeg_shrink::Decoder::libjpeg), out_h = jpeg_shrink::scaled_side(l.height, scale, jpeg_shrink::Decoder::libjpeg);
    const QImage::Format format = parts[0].format();
    QImage out(out_w, out_h, format);
    if (out.isNull()) return {};
    const size_t row_bytes = size_t(out.bytesPerLine());
    for (int s = 0; s < count; ++s) {
        const QImage& part = parts[size_t(s)];
        if (part.isNull() || part.format() != format || part.width() < out_w) return {};
        const int y0 = bounds[size_t(s)] * l.mcu_h / scale;
        const int h = std::min(part.height(), out_h - y0);
        for (int y = 0; y < h; ++y)
            std::memcpy(out.scanLine(y0 + y), part.constScanLine(y), std::min(row_bytes, size_t(part.bytesPerLine())));
    }
    return upright(std::move(out), orientation);
}

}  // namespace jpeg_stripes
