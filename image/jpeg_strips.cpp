#include "image/jpeg_strips.h"
#include "image/parallel_for.h"

#include "image/image_io.h"
#include "image/jpeg_entropy.h"
#include "image/jpeg_markers.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

namespace jpeg_strips {

namespace {

// Rows of one block row at 4:2:0.
constexpr int MCU_ROWS = 16;
// Rows per strip: whole block rows, large enough to be worth a call.
constexpr int STRIP_ROWS = 16 * MCU_ROWS;
constexpr int MAX_THREADS = 8;

struct Coded {
    QByteArray bytes;
    int header_end = 0;  // first byte after the scan header
    int height_at = 0;   // the frame height's two bytes
    std::vector<qsizetype> restarts;  // offsets of the restart markers in the coded rows
};

// Encodes rows [y0, y0 + rows) with a restart marker after every block row.
QByteArray encode_strip(const QImage& image, int y0, int rows, int quality) {
    // Packed RGB, which the encoder takes as it is (Qt's converter is far
    // quicker than reordering the bands in libvips).
    const QImage strip(image.constScanLine(y0), image.width(), rows, image.bytesPerLine(), image.format());
    QImage rgb = strip.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    QByteArray packed;
    try {
        const vips::VImage pixels = image_io::view_of(rgb, packed);
        const int blocks_per_row = (image.width() + MCU_ROWS - 1) / MCU_ROWS;
        VipsBlob* blob = pixels.jpegsave_buffer(vips::VImage::option()
                                                    ->set("Q", quality)
                                                    ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)
                                                    ->set("optimize_coding", false)
                                                    ->set("interlace", false)
                                                    ->set("strip", true)
                                                    ->set("restart_interval", blocks_per_row));
        QByteArray bytes(static_cast<const char*>(VIPS_AREA(blob)->data), qsizetype(VIPS_AREA(blob)->length));
        vips_area_unref(VIPS_AREA(blob));
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

// The JFIF header Qt's writer puts first: version 1.01, resolution in dots
// per inch, no thumbnail.
QByteArray jfif_header(const QImage& image) {
    auto dpi = [](int dots_per_metre) {
        return std::clamp((qint64(dots_per_metre) * 254 + 5000) / 10000, qint64(1), qint64(65535));
    };
    const qint64 x = dpi(image.dotsPerMeterX());
    const qint64 y = dpi(image.dotsPerMeterY());
    const char bytes[] = {char(0xFF), char(0xE0), 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1,
                          char(x >> 8), char(x & 0xFF), char(y >> 8), char(y & 0xFF), 0, 0};
    return QByteArray(bytes, sizeof bytes);
}

// Finds the scan header's end and the frame height of a baseline stream
// that restarts every `interval` blocks; none for anything else.
std::optional<Coded> parse(QByteArray bytes, int interval) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 6 || p[n - 2] != 0xFF || p[n - 1] != 0xD9) return std::nullopt;
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(bytes);
    if (!m || m->frame.marker != 0xC0 || m->restart_interval != interval || m->data > n - 2) return std::nullopt;
    for (const jpeg_markers::Segment& s : m->segments)
        if (s.marker == 0xE0) return std::nullopt;  // a JFIF header of its own: not the layout expected
    const jpeg_markers::Segment& frame = m->segments[size_t(m->frame.segment)];
    const int height_at = int(frame.offset) + 5;
    const int end = int(m->data);
    // The coded rows run to the end marker, cut by restarts alone.
    std::vector<qsizetype> restarts;
    qsizetype rows_end = 0;
    if (!jpeg_entropy::find_restarts(bytes, end, &restarts, &rows_end) || rows_end != n - 2) return std::nullopt;
    return Coded{std::move(bytes), end, height_at, std::move(restarts)};
}

}  // namespace

QByteArray encode_jpeg_strips(const QImage& image, int quality) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) return {};
    if (image.isNull() || image.height() > 65535 || image.width() > 65535) return {};
    if (image.bytesPerLine() != qsizetype(image.width()) * 4) return {};
    try {
        image_io::init(QCoreApplication::applicationFilePath());
    } catch (const std::exception&) {
        return {};
    }
    // Strips of a fixed height, handed out to a few threads in turn: each
    // thread holds one strip's packed copy at a time.
    const int height = image.height();
    const int strip_count = (height + STRIP_ROWS - 1) / STRIP_ROWS;
    std::vector<QByteArray> coded(static_cast<std::size_t>(strip_count));
    {
        const int threads = std::clamp(std::min(QThread::idealThreadCount(), strip_count), 1, MAX_THREADS);
        image_parallel::parallel_for(strip_count, threads, [&](int i) {
            const int y0 = i * STRIP_ROWS;
            coded[std::size_t(i)] = encode_strip(image, y0, std::min(STRIP_ROWS, height - y0), quality);
        });
    }
    const int interval = (image.width() + MCU_ROWS - 1) / MCU_ROWS;
    std::vector<Coded> strips;
    for (QByteArray& bytes : coded) {
        std::optional<Coded> strip = parse(std::move(bytes), interval);
        if (!strip) return {};
        strips.push_back(std::move(*strip));
    }
    // Every strip must carry the same header but for its height.
    const Coded& head = strips.front();
    for (const Coded& strip : strips) {
        QByteArray a = head.bytes.left(head.header_end);
        QByteArray b = strip.bytes.left(strip.header_end);
        if (a.size() != b.size() || strip.height_at != head.height_at) return {};
        b[strip.height_at] = a[head.height_at];
        b[strip.height_at + 1] = a[head.height_at + 1];
        if (a != b) return {};
    }
    QByteArray out = head.bytes.left(2) + jfif_header(image) + head.bytes.mid(2, head.header_end - 2);
    const int height_at = head.height_at + int(out.size()) - head.header_end;
    out[height_at] = char(height >> 8);
    out[height_at + 1] = char(height & 0xFF);
    int restart = 0;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (i > 0) jpeg_entropy::append_restart(out, &restart);
        const Coded& strip = strips[i];
        jpeg_entropy::append_renumbered(out, strip.bytes, strip.header_end, strip.bytes.size() - 2, strip.restarts,
                                        &restart);
    }
    out.append(char(0xFF));
    out.append(char(0xD9));
    return out;
}

}  // namespace jpeg_strips
