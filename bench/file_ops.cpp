// Times the in-place resize over a folder's JPEGs: bench_file_ops DIR.
// The JPEGs are copied into a scratch folder first, so DIR is never changed.
// Last line: files=N ok=N fail=N ms=T rss_mb=M (T: the resize call alone).
#include "app/imagemgr/commands/ops/ops_resize.h"

#include "peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_file_ops DIR\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/bench_file_ops-XXXXXX"));
    QStringList paths;
    for (const QString& name : source.entryList({"*.jpg", "*.jpeg", "*.JPG", "*.JPEG"}, QDir::Files, QDir::Name)) {
        const QString copy = scratch.filePath(name);
        if (!QFile::copy(source.filePath(name), copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(name));
            return 1;
        }
        paths << copy;
    }
    imagemgr::ops::ResizeSettings settings;
    settings.mode = imagemgr::ops::ResizeMode::LONGEST_SIDE;
    settings.longest_side_px = 1600;
    QElapsedTimer timer;
    timer.start();
    const imagemgr::ops::OkFail r = imagemgr::ops::resize_images_to_subfolder(paths, settings);
    const qint64 ms = timer.elapsed();
    std::printf("files=%lld ok=%d fail=%d ms=%lld rss_mb=%ld\n", static_cast<long long>(paths.size()), r.ok, r.fail,
                static_cast<long long>(ms), peak_rss_mb());
    return 0;
}
