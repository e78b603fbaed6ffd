// The file-name search on the interface thread: query latency over an index of
// the paths in PATHS_FILE (one per line, UTF-8) with the engine's defaults and
// the window's limit of 500, and over 100,000 generated paths of a library
// with nearly one photo per folder, in random order; indexing the paths of
// PATHS_FILE as a real library on disk against find(1) listing its images;
// filling the results page with 500 hits.
// Usage: bench_file_search PATHS_FILE [QUERY ...]
#include "app/imagemgr/library/search/controller.h"
#include "app/imagemgr/library/search/engine.h"
#include "app/imagemgr/library/search/search_results_panel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <random>
#include <cstdio>
#include <vector>

using imagemgr::search::SearchEngine;

namespace {

constexpr int kRuns = 200;
constexpr int kLimit = 500;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// 100,000 paths where nearly every photo has a folder of its own (dated
// event folders under year folders), shuffled: consecutive paths rarely
// share a folder.
QStringList one_photo_per_folder() {
    const QStringList events = {"beach", "birthday", "wedding", "hike", "red car show", "garden", "city trip",
                                "concert", "family", "snow", "harbour", "museum"};
    std::mt19937 rng(2019);
    QStringList out;
    out.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        const int folder = i < 5000 ? i / 2 : i;  // a few folders hold two photos
        const int year = 2000 + folder % 25;
        out << QStringLiteral("/home/user/Pictures/%1/%1-%2-%3 %4 %5/IMG_%6.jpg")
                   .arg(year)
                   .arg(1 + folder % 12, 2, 10, QLatin1Char('0'))
                   .arg(1 + folder % 28, 2, 10, QLatin1Char('0'))
                   .arg(events[folder % events.size()])
                   .arg(folder)
                   .arg(i, 6, 10, QLatin1Char('0'));
    }
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

// The 99th percentile of each query over `paths`; prints a line per query
// and returns the worst, with its query in `worst`.
double query_p99s(const QString& set, const QStringList& paths, const QStringList& queries, QString* worst) {
    SearchEngine engine;
    engine.build_from_paths(paths);
    double worst_p99 = -1;
    for (const QString& q : queries) {
        std::vector<double> us;
        qsizetype hits = 0;
        for (int r = 0; r < kRuns; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            hits = engine.search(q, kLimit).size();
            const auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        const double p99 = percentile(us, 0.99);
        std::printf("set=%s query=%s hits=%lld p50_us=%.0f p99_us=%.0f\n", qPrintable(set), qPrintable(q),
                    static_cast<long long>(hits), percentile(us, 0.50), p99);
        if (p99 > worst_p99) {
            worst_p99 = p99;
            *worst = q;
        }
    }
    return worst_p99;
}

// Each path of the list made into an empty file below `root` (at its own
// relative place), so that the walk reads a real tree of that shape.
int materialise(const QString& root, const QStringList& paths) {
    int made = 0;
    QString last_dir;
    for (const QString& p : paths) {
        const QString target = root + "/" + QDir::cleanPath(p).remove(QRegularExpression("^/+"));
        const QString dir = target.left(target.lastIndexOf('/'));
        if (dir != last_dir) {
            QDir().mkpath(dir);
            last_dir = dir;
        }
        QFile f(target);
        if (f.open(QIODevice::WriteOnly)) ++made;
    }
    return made;
}

// Best of three: the first run warms the file system's caches for both sides.
template <typename Fn>
double best_ms(Fn&& fn) {
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_file_search PATHS_FILE [QUERY ...]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    QStringList paths;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) paths.append(QString::fromUtf8(line.trimmed()));
    QStringList queries;
    for (int i = 2; i < argc; ++i) queries.append(QString::fromUtf8(argv[i]));
    if (queries.isEmpty()) queries = {"beach", "red car", "img 2019", "jpg", "zzqx", "img zzqx"};

    QString worst_query;
    const double worst_p99 = query_p99s(QStringLiteral("file"), paths, queries, &worst_query);
    QString scattered_worst_query;
    const double scattered_worst_p99 =
        query_p99s(QStringLiteral("one_per_folder"), one_photo_per_folder(), queries, &scattered_worst_query);

    // The same paths as a library on disk: the controller's whole index call
    // (walk, sort, engine rebuild) against find listing the same images.
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/library";
    const int files = materialise(root, paths);
    int indexed = 0;
    const double index_ms = best_ms([&] {
        SearchController c;
        indexed = c.ensure_index_library(root).count;
    });
    QByteArray listed;
    const double find_ms = best_ms([&] {
        QProcess find;
        find.start("find", {root, "-type", "f", "(", "-iname", "*.jpg", "-o", "-iname", "*.jpeg", "-o", "-iname",
                            "*.png", "-o", "-iname", "*.webp", "-o", "-iname", "*.bmp", "-o", "-iname", "*.tif",
                            "-o", "-iname", "*.tiff", ")"});
        find.waitForFinished(-1);
        listed = find.readAllStandardOutput();
    });
    std::fprintf(stderr, "library: %d files, %d indexed, find listed %lld\n", files, indexed,
                 static_cast<long long>(listed.count('\n')));

    // 500 hits into a shown results page, with the layout and paint that follow.
    SearchResultsPanel panel;
    panel.resize(1200, 800);
    panel.show();
    QCoreApplication::processEvents();
    const QStringList hits = paths.mid(0, kLimit);
    std::vector<double> fills;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        panel.set_results(hits, QStringLiteral("beach"), QStringLiteral("Entire Library (100000 indexed)"));
        QCoreApplication::processEvents();
        fills.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const double fill_ms = percentile(fills, 0.5);

    std::printf("queries=%lld worst_p99_us=%.0f worst_query=%s one_per_folder_worst_p99_us=%.0f "
                "one_per_folder_worst_query=%s index_ms=%.0f find_ms=%.0f fill_ms=%.0f\n",
                static_cast<long long>(queries.size()), worst_p99, qPrintable(worst_query), scattered_worst_p99,
                qPrintable(scattered_worst_query), index_ms, find_ms, fill_ms);
    return 0;
}
