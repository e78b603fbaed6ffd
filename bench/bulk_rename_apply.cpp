// Time the advanced rename dialog holds its window for Apply and for Undo Last
// on a folder of N files: Apply lists the folder, plans every file, checks the
// plan and renames with its undo log; Undo finds the newest log and plays it
// back. The peer renames the same files one by one with plain rename(2) calls
// in a loop, there and back, in this process: the floor for one rename each.
// Rounds alternate ours and the peer; figures are medians.
// Run: ./bench_bulk_rename_apply [count [rounds]]
#include "tools/bulk_rename.h"
#include "tools/rename_preview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir dir;
    if (!dir.isValid()) return fail("cannot make a temporary folder");
    const QString folder = dir.path();
    QList<QByteArray> olds, news;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1 photo.jpg").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(folder + u'/' + name);
        if (!f.open(QIODevice::WriteOnly)) return fail("cannot write a file");
        olds << QFile::encodeName(folder + u'/' + name);
        news << QFile::encodeName(folder + QStringLiteral("/LOT_") + name);
    }
    const bulk_rename::Params params{{QStringLiteral("prefix"), QStringLiteral("LOT_")}};

    std::vector<double> apply_ms, undo_ms, peer_ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        const QStringList files = bulk_rename::list_files(folder, QStringLiteral("*"), true).value();
        const rename_preview::Plan plan = rename_preview::plan(files, QStringLiteral("prefix"), params).value();
        const bulk_rename::ApplyResult applied = bulk_rename::apply_renames(plan.pairs, folder, params.to_json());
        apply_ms.push_back(t.nsecsElapsed() / 1e6);
        if (applied.count != count || !applied.undo_log) return fail("apply did not rename every file");

        t.start();
        const std::optional<QString> log = bulk_rename::find_latest_undo_log(folder);
        const bulk_rename::UndoResult undone = bulk_rename::undo_from_log(log.value_or(QString()));
        undo_ms.push_back(t.nsecsElapsed() / 1e6);
        if (undone.count != count || !undone.errors.isEmpty()) return fail("undo did not restore every file");
        QFile::remove(*log);

        t.start();
        for (int i = 0; i < count; ++i)
            if (std::rename(olds[i].constData(), news[i].constData()) != 0) return fail("peer rename failed");
        for (int i = count - 1; i >= 0; --i)
            if (std::rename(news[i].constData(), olds[i].constData()) != 0) return fail("peer rename failed");
        peer_ms.push_back(t.nsecsElapsed() / 1e6 / 2);  // one way, like each of ours
    }
    const double apply = median(apply_ms), undo = median(undo_ms), peer = median(peer_ms);
    std::printf("files=%d apply_ms=%.1f undo_ms=%.1f peer_ms=%.1f ratio=%.1f\n", count, apply, undo, peer,
                std::max(apply, undo) / peer);
    return 0;
}
