// Times group_duplicates over a folder's JPEGs against findimagedupes on the
// same files: bench_dupe_finder DIR.
// Last line: files=N groups=G ms=T peer_ms=P rss_mb=M (P is -1 without the peer).
#include "app/imagemgr/commands/ai/dupe_finder.h"

#include "peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Returns the wall time of the whole peer process, start-up included, or -1 when the program is
// not found, does not start or does not finish normally waiting.
qint64 run_peer(const QStringList& paths) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("findimagedupes"));
    if (program.isEmpty()) return -1;
    QProcess peer;
    // Errors go straight to this process's stderr, while standard output stays buffered for the
    // line count below.
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // The "--" ends the options, so a path that begins with a dash is still read as a file.
    peer.start(program, QStringList{QStringLiteral("--")} + paths);
    if (!peer.waitForStarted() || !peer.waitForFinished(-1)) return -1;
    const qint64 ms = timer.elapsed();
    std::fprintf(stderr, "findimagedupes: %lld lines of groups\n",
                 static_cast<long long>(peer.readAllStandardOutput().count('\n')));
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_dupe_finder DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QStringList paths;
    // Subfolders are not searched. The directory is listed once against all patterns, so a name
    // that matches two of them appears once.
    for (const QString& name : dir.entryList({"*.jpg", "*.jpeg", "*.JPG", "*.JPEG"}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    QElapsedTimer timer;
    timer.start();
    const QList<QStringList> groups = imagemgr::ai::group_duplicates(paths);
    const qint64 ms = timer.elapsed();
    // Read before run_peer, so that buffering the peer's output cannot raise the figure.
    const long rss = peak_rss_mb();
    const qint64 peer_ms = run_peer(paths);
    std::printf("files=%lld groups=%lld ms=%lld peer_ms=%lld rss_mb=%ld\n", static_cast<long long>(paths.size()),
                static_cast<long long>(groups.size()), static_cast<long long>(ms), static_cast<long long>(peer_ms),
                rss);
    return 0;
}
