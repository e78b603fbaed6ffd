// The start-up seeding walk of the image manager over a generated library of
// about 20,000 folders, against find(1) pruning the same two names.
// Usage: bench_noscan_seed [ROOT]  (a temporary library when no ROOT is given)
#include "app/imagemgr/window.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// 20 × 20 × 50 leaf folders; every 40th leaf gets an internal folder (with a
// sub-folder that must not be entered), in both spellings.
int make_library(const QString& root) {
    int folders = 0;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int c = 0; c < 50; ++c) {
                const QString leaf = QString("%1/y%2/s%3/f%4").arg(root).arg(2000 + a).arg(b).arg(c);
                QDir().mkpath(leaf);
                ++folders;
                if (c % 40 == 0) {
                    QDir().mkpath(leaf + (b % 2 ? "/.morel_originals/x" : "/MOREL_ORIGINALS/x"));
                    folders += 2;
                }
            }
    return folders + 20 + 400;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path() + "/library";
    int folders = 0;
    if (argc > 1) {
        QStringList all{root};
        for (int i = 0; i < all.size(); ++i)
            for (const QString& n : QDir(all[i]).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
                all << all[i] + "/" + n;
        folders = int(all.size());
    } else {
        folders = make_library(root);
    }
    const QStringList find_args{root, "-type", "d", "(", "-iname", ".morel_originals", "-o", "-iname",
                                "morel_originals", ")", "-prune"};
    QProcess warm;
    warm.start("find", find_args);
    warm.waitForFinished(-1);

    QElapsedTimer t;
    t.start();
    const QStringList seeded = imagemgr::find_internal_originals(root);
    const double walk_ms = t.nsecsElapsed() / 1e6;

    QProcess find;
    t.restart();
    find.start("find", find_args);
    find.waitForFinished(-1);
    const double find_ms = t.nsecsElapsed() / 1e6;
    const int find_count = int(find.readAllStandardOutput().count('\n'));

    std::printf("find_seeded=%d\n", find_count);
    std::printf("folders=%d seeded=%lld walk_ms=%.1f find_ms=%.1f\n", folders, static_cast<long long>(seeded.size()),
                walk_ms, find_ms);
    return 0;
}
