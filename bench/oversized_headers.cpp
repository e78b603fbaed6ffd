// Benchmark of the pixel limit on crafted headers: a 35-byte GIF claiming
// 65535 x 65535 pixels and a progressive JPEG of about 1 KB claiming
// 65500 x 65500, each through the folder view's and the feed's thumbnail
// decode, the lot renamer's and the search results', many times over: every
// one refused from its header, with the time each took and the process's
// peak memory (a decode at the claimed size would take 12 to 17 GB).
//
//   bench_oversized_headers [--rounds N]
//
// Last line: refused=R of=N ms_per_file=T rss_mb=M
#include "app/imagemgr/library/thumb_worker.h"
#include "app/launcher/dialog_lot_renamer.h"
#include "bench/bench_support.h"
#include "image/image_io.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using bench::peak_rss_kb;
using bench::say;

QByteArray gif_claiming(int side) {
    QByteArray gif("GIF89a");
    const auto put16 = [&gif](int v) { gif.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    put16(side);
    put16(side);
    gif.append(char(0x80)).append('\0').append('\0');
    gif.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    gif.append(char(0x2c));
    put16(0);
    put16(0);
    put16(side);
    put16(side);
    gif.append('\0');
    gif.append(QByteArray("\x02\x01\x2c\x00", 4));
    gif.append(char(0x3b));
    return gif;
}

QByteArray progressive_jpeg_claiming(int side) {
    const vips::VImage small = vips::VImage::xyz(16, 16).extract_band(0).cast(VIPS_FORMAT_UCHAR);
    const vips::VImage rgb = vips::VImage::bandjoin({small, small, small})
                                 .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* data = nullptr;
    size_t len = 0;
    rgb.write_to_buffer(".jpg", &data, &len, vips::VImage::option()->set("interlace", true)->set("strip", true));
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc2", 2));
    if (sof < 0) return {};
    for (const qsizetype at : {sof + 5, sof + 7}) {
        bytes[at] = char(side >> 8);
        bytes[at + 1] = char(side & 0xff);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rounds = 50;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--rounds")) rounds = std::max(1, args[i + 1].toInt());
    image_io::init_untrusted_blocked();
    thumbs::init();

    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("tiny.gif"));
    const QString jpg = dir.filePath(QStringLiteral("tiny.jpg"));
    for (const auto& [path, bytes] : {std::pair{gif, gif_claiming(65535)}, std::pair{jpg, progressive_jpeg_claiming(65500)}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
        say(QStringLiteral("%1: %2 bytes").arg(path).arg(bytes.size()));
    }

    int refused = 0, total = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        for (const QString& path : {gif, jpg}) {
            const auto refused_as_too_large = [](const platform::Result<QImage>& made) {
                return !made.ok() && made.text().contains(QLatin1String("too large"));
            };
            // Folder view, feed and (at twice its cell) the search results.
            for (const int box : {160, 80}) {
                ++total;
                if (refused_as_too_large(thumbs::make_thumbnail(path, box))) ++refused;
            }
            ++total;  // the lot renamer
            if (refused_as_too_large(ThumbnailWorker::make_thumbnail(path, 150))) ++refused;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / std::max(1, total);
    std::printf("refused=%d of=%d ms_per_file=%.3f rss_mb=%ld\n", refused, total, ms, peak_rss_kb() / 1024);
    return refused == total ? 0 : 1;
}
