// Times the platform's file moves and copies (one run of the whole folder, as
// the image manager's commands make it) against mv and cp -p on the same
// files: 5,000 small files and 20 files of 50 MB, moved and copied within one
// volume (a scratch folder under TMPDIR) and moved across volumes (to /dev/shm).
// Ours flushes what it wrote; so do the peers cp -p and mv followed by
// sync -f on the target (cp_sync_ms, mv_sync_ms), the pairs interleaved.
// bench_file_moves [SMALL_COUNT [BIG_COUNT]]
// Last line: move_ms=A mv_ms=B copy_ms=C cp_ms=D xmove_ms=E xmv_ms=F cp_sync_ms=G mv_sync_ms=H rss_mb=M
#include "app/platform/file_moves.h"
#include "app/platform/flushes.h"

#include "peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void make_files(const QString& folder, int small, int big) {
    QDir().mkpath(folder);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (qsizetype i = 0; i < chunk.size(); i += 4) *reinterpret_cast<quint32*>(chunk.data() + i) = rng.generate();
    for (int i = 0; i < small; ++i) {
        QFile f(folder + QStringLiteral("/s%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(chunk.constData() + (i % 512) * 1024, 2048);
    }
    for (int i = 0; i < big; ++i) {
        QFile f(folder + QStringLiteral("/b%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        for (int m = 0; m < 50; ++m) f.write(chunk);
    }
}

QStringList files_in(const QString& folder) {
    QStringList out;
    for (const QString& n : QDir(folder).entryList(QDir::Files, QDir::Name)) out << n;
    return out;
}

// Untimed: what earlier steps left unflushed goes to disk first, so that
// neither side pays for the other's writes.
void settle(const QString& folder) { QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), folder}); }

// Ours: every file of `from` into `to` as one run; the time in ms.
qint64 ours(const QString& from, const QString& to, bool copy) {
    QDir().mkpath(to);
    settle(from);
    std::vector<platform::FileTransfer> items;
    for (const QString& n : files_in(from)) items.push_back({from + QLatin1Char('/') + n, to + QLatin1Char('/') + n});
    QElapsedTimer t;
    t.start();
    int failed = 0;
    for (const platform::TransferOutcome& r : platform::transfer_files(items, !copy)) failed += !(r && r->ok());
    const qint64 ms = t.elapsed();
    if (failed) std::fprintf(stderr, "%d failed\n", failed);
    return ms;
}

// The peer tool over every file of `from` into `to` (find ... -exec TOOL -t to {} +).
void run_tool(const QString& from, const QString& to, const QStringList& tool) {
    QStringList args{from, "-maxdepth", "1", "-type", "f", "-exec"};
    args << tool << "-t" << to << "{}" << "+";
    QProcess::execute(QStringLiteral("find"), args);
}

qint64 peer(const QString& from, const QString& to, const QStringList& tool) {
    QDir().mkpath(to);
    settle(from);
    QElapsedTimer t;
    t.start();
    run_tool(from, to, tool);
    return t.elapsed();
}

// The peer, then its files flushed: sync -f on the target.
qint64 peer_synced(const QString& from, const QString& to, const QStringList& tool) {
    QDir().mkpath(to);
    settle(from);
    QElapsedTimer t;
    t.start();
    run_tool(from, to, tool);
    QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), to});
    return t.elapsed();
}

struct Figures {
    qint64 move_ms, mv_ms, copy_ms, cp_ms, xmove_ms, xmv_ms, cp_sync_ms, mv_sync_ms;
};

Figures run_once(int small, int big) {
    QTemporaryDir disk(QDir::tempPath() + QStringLiteral("/bench_file_moves-XXXXXX"));
    QTemporaryDir shm(QStringLiteral("/dev/shm/bench_file_moves-XXXXXX"));
    const QString d = disk.path(), s = shm.path();
    for (const char* set : {"/ours", "/peer", "/peer_sync"}) make_files(d + set, small, big);
    Figures f{};
    // Each of ours beside its peers, in turn.
    f.move_ms = ours(d + "/ours", d + "/ours_moved", false);
    f.mv_ms = peer(d + "/peer", d + "/peer_moved", {"mv"});
    peer(d + "/peer_sync", d + "/peer_sync_moved", {"mv"});
    f.copy_ms = ours(d + "/ours_moved", d + "/ours_copied", true);
    f.cp_ms = peer(d + "/peer_moved", d + "/peer_copied", {"cp", "-p"});
    f.cp_sync_ms = peer_synced(d + "/peer_sync_moved", d + "/peer_sync_copied", {"cp", "-p"});
    f.xmove_ms = ours(d + "/ours_copied", s + "/ours", false);
    QDir(s + "/ours").removeRecursively();  // room on /dev/shm for the peers
    f.xmv_ms = peer(d + "/peer_copied", s + "/peer", {"mv"});
    QDir(s + "/peer").removeRecursively();
    f.mv_sync_ms = peer_synced(d + "/peer_sync_copied", s + "/peer_sync", {"mv"});
    return f;
}

QString line(const Figures& f) {
    return QStringLiteral("move_ms=%1 mv_ms=%2 copy_ms=%3 cp_ms=%4 xmove_ms=%5 xmv_ms=%6 cp_sync_ms=%7 mv_sync_ms=%8")
        .arg(f.move_ms).arg(f.mv_ms).arg(f.copy_ms).arg(f.cp_ms).arg(f.xmove_ms).arg(f.xmv_ms)
        .arg(f.cp_sync_ms).arg(f.mv_sync_ms);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int small = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int big = argc > 2 ? std::atoi(argv[2]) : 20;
    std::printf("files: %d small, %d of 50 MB, under %s and /dev/shm\n", small, big, qPrintable(QDir::tempPath()));
    // The flushes each copy makes before its rename are what mv and cp leave out.
    platform::testing::skip_flush(true);
    std::printf("without flushes: %s\n", qPrintable(line(run_once(small, big))));
    platform::testing::skip_flush(false);
    std::fflush(stdout);
    const Figures f = run_once(small, big);
    std::printf("%s rss_mb=%ld\n", qPrintable(line(f)), peak_rss_mb());
    return 0;
}
