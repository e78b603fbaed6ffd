/*
 * Scans throwaway folder trees with the feed's scan worker and checks both the folders that come
 * back and the reports sent on the way. Each scan goes through `run_worker`, which connects
 * listeners, hands the worker to the global thread pool, waits for the pool and then lets the
 * event loop deliver the queued reports. The listeners must be connected before the start, and the
 * worker must not be touched after it, because the pool deletes it. Failures are provoked with a
 * directory reader that refuses or throws for one chosen folder. Expected values are written as
 * folder names relative to the temporary root or as plain event strings.
 */
#include "app/imagemgr/library/feed_scan_worker.h"
#include "app/imagemgr/library/state.h"
#include "support/hostile_files.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <stdexcept>

namespace {

void touch(const QString& path) { testenv::write_file(path, "x"); }

// Runs one worker on the global pool and records its reports in order.
struct Run {
    QStringList events;  // "started", "progress N", "finished", "error TEXT"
    FeedFolderList result;
    // True once the worker's signal object has been deleted, which has to happen even when the
    // scan ends in an error.
    bool holder_released = false;
};

// Takes a worker made with `new`; the pool deletes it after its run, so callers must not use the
// pointer afterwards.
Run run_worker(FeedScanWorker* worker) {
    Run out;
    QObject ctx;  // on this thread: the reports arrive queued, in order
    QObject::connect(worker->signals, &FeedScanSignals::started, &ctx, [&] { out.events << "started"; });
    QObject::connect(worker->signals, &FeedScanSignals::progress,
                     &ctx, [&](int n, const QString&) { out.events << QStringLiteral("progress %1").arg(n); });
    QObject::connect(worker->signals, &FeedScanSignals::finished, &ctx, [&](const FeedFolderList& r) {
        out.events << "finished";
        out.result = r;
    });
    QObject::connect(worker->signals, &FeedScanSignals::error, &ctx, [&](const QString& m) { out.events << "error " + m; });
    // Copied before the start because `worker` may be gone as soon as the pool has run it. The
    // QPointer turns null when the signal object dies.
    const QPointer<FeedScanSignals> holder = worker->signals;
    QThreadPool::globalInstance()->start(worker);
    // This blocks without running the event loop, so the queued reports are still undelivered
    // here. It also means that a reader on the caller's stack outlives the scan.
    QThreadPool::globalInstance()->waitForDone();
    // Queued reports first, then the holder's own deletion.
    for (int i = 0; i < 200 && holder; ++i) QTest::qWait(10);
    // The wait gives up after 200 rounds of 10 ms, about two seconds, and a signal object still
    // alive then leaves this false.
    out.holder_released = !holder;
    return out;
}

// Turns the result into short names in result order, so a test can compare them without the random
// temporary path. The root itself becomes ".".
QStringList folder_names(const FeedFolderList& r, const QString& root) {
    QStringList out;
    for (const FeedFolder& f : r) out << (f.first == root ? QStringLiteral(".") : QDir(root).relativeFilePath(f.first));
    return out;
}

// Lists like the real reader, except that one folder fails or throws.
class FailingReader : public platform::DirReader {
public:
    // Compared byte for byte with the path being listed, so it must be the encoded full path. Set
    // it before the worker starts, since `list` runs on a pool thread.
    QByteArray bad;
    bool throw_instead = false;
    platform::FsResult<std::vector<platform::DirListEntry>> list(const QByteArray& dir) const override {
        if (dir == bad) {
            if (throw_instead) throw std::runtime_error("device gone");
            return {platform::FsStatus::PermissionDenied,
                    platform::Error::worded("Permission denied: '" + QString::fromUtf8(dir) + "'")};
        }
        return platform::DirReader::list(dir);
    }
};

}  // namespace

class TestFeedScanWorker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The interval 5 is raised to 10, while the image cap is kept as given. Auto-delete must stay
    // on, as `run_worker` never frees a worker.
    void constructor_stores_arguments() {
        const QSet<QString> noscan{"/x"};
        FeedScanWorker w("/lib", noscan, std::nullopt, 80, 5);
        QCOMPARE(w.progress_every, 10);
        QCOMPARE(w.max_images_per_folder, 80);
        QVERIFY(!w.max_folders);
        QVERIFY(w.autoDelete());
        FeedScanWorker d("/lib", {});
        QCOMPARE(d.progress_every, 75);
    }

    void root_outcomes_data() {
        QTest::addColumn<QString>("root_rel");
        QTest::addColumn<bool>("noscan_root");
        QTest::addColumn<QStringList>("events");
        // The rows are built before the temporary folder exists, so ROOT stands in the text until
        // the test puts the real path there. A missing root fails before "started" is sent.
        QTest::newRow("missing root") << "missing" << false << QStringList{"error Library root not found: ROOT"};
        QTest::newRow("root is a file") << "file.jpg" << false << QStringList{"started", "finished"};
        QTest::newRow("root is no-scan") << "" << true << QStringList{"started", "finished"};
    }
    void root_outcomes() {
        QFETCH(QString, root_rel);
        QFETCH(bool, noscan_root);
        QFETCH(QStringList, events);
        QTemporaryDir dir;
        touch(dir.filePath("file.jpg"));
        touch(dir.filePath("a/1.jpg"));
        const QString root = root_rel.isEmpty() ? dir.path() : dir.filePath(root_rel);
        QSet<QString> noscan;
        // The no-scan set holds normalized paths, so the root goes through the same function
        // before it is inserted.
        if (noscan_root) noscan.insert(imagemgr::_norm_path(root));
        const Run r = run_worker(new FeedScanWorker(root, noscan));
        QCOMPARE(r.events, events.replaceInStrings("ROOT", root));
        QVERIFY(r.holder_released);
        QVERIFY(r.result.isEmpty());
    }

    void noscan_cap_and_order() {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* f : {"Jan/1.jpg", "x/Jan/2.MOV", "april/IMG_0001.JPG", "skip/a.jpg", "skip/under/b.jpg",
                              "april/notes.txt", "april/photo.jpg.bak", "april/.jpg", "april/photo.", "txt/only.txt"})
            touch(root + "/" + f);
        // A hundred files, so that the default cap of 80 images per folder takes effect.
        for (int i = 0; i < 100; ++i) touch(root + QStringLiteral("/many/%1.png").arg(i));
        const Run r = run_worker(new FeedScanWorker(root, {imagemgr::_norm_path(root + "/skip")}));
        QCOMPARE(r.events.first(), QStringLiteral("started"));
        QCOMPARE(r.events.last(), QStringLiteral("finished"));
        // "x" and "txt" hold no media of their own and get no entry, and "skip" takes its
        // subfolder "under" out with it. "april" before "Jan" shows that case is ignored: by
        // character code, "J" (74) would come before "a" (97).
        const QStringList names = folder_names(r.result, root);
        // By the folder's own name: april, then both Jan in walk order, then many.
        QCOMPARE(names.size(), 4);
        QCOMPARE(names[0], QStringLiteral("april"));
        // Compared as a set because the two equal names keep the walk order, which depends on the
        // file system.
        QCOMPARE(QSet<QString>(names.begin() + 1, names.begin() + 3), QSet<QString>({"Jan", "x/Jan"}));
        QCOMPARE(names[3], QStringLiteral("many"));
        QCOMPARE(r.result[0].second, QStringList{root + "/april/IMG_0001.JPG"});
        // The first 80 media files in listing order.
        const std::vector<platform::DirListEntry> entries =
            platform::system_dir_reader().list(QFile::encodeName(root + "/many")).value();
        QStringList listed;
        for (const auto& e : entries) listed << root + "/many/" + QString::fromUtf8(e.name);
        // The expected list is read with the system reader, as a directory's order is not known
        // beforehand.
        QCOMPARE(r.result[3].second, listed.mid(0, 80));
    }

    void cap_below_one_gives_the_first_file() {
        QTemporaryDir dir;
        for (int i = 0; i < 5; ++i) touch(dir.filePath(QStringLiteral("a/%1.jpg").arg(i)));
        touch(dir.filePath("b/x.mp4"));
        // A cap of 0 or less does not mean "no files" or "no limit": each folder still gives one.
        for (int cap : {0, -3}) {
            const Run r = run_worker(new FeedScanWorker(dir.path(), {}, std::nullopt, cap));
            QCOMPARE(r.result.size(), 2);
            for (const FeedFolder& f : r.result) QCOMPARE(f.second.size(), 1);
        }
    }

    void max_folders_data() {
        QTest::addColumn<int>("max");  // -1000: no value
        QTest::addColumn<int>("folders");
        QTest::newRow("3") << 3 << 3;
        // Zero means no limit, just like no value, so all ten folders come back.
        QTest::newRow("0") << 0 << 10;
        QTest::newRow("no value") << -1000 << 10;
        // A negative limit is not "no limit": the scan stops with one folder.
        QTest::newRow("negative") << -1 << 1;
    }
    void max_folders() {
        QFETCH(int, max);
        QFETCH(int, folders);
        QTemporaryDir dir;
        for (int i = 0; i < 10; ++i) touch(dir.filePath(QStringLiteral("f%1/a.jpg").arg(i)));
        const std::optional<int> m = max == -1000 ? std::nullopt : std::optional<int>(max);
        const Run r = run_worker(new FeedScanWorker(dir.path(), {}, m));
        QCOMPARE(r.result.size(), folders);
    }

    void progress_interval_data() {
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("subfolders");
        QTest::addColumn<QStringList>("progress");
        // With 34 subfolders the last full ten is 30, whether or not the root is counted as well,
        // so no "progress 40" may follow.
        QTest::newRow("5 becomes 10") << 5 << 34 << QStringList{"progress 10", "progress 20", "progress 30"};
        QTest::newRow("default 75") << 75 << 159 << QStringList{"progress 75", "progress 150"};
    }
    void progress_interval() {
        QFETCH(int, every);
        QFETCH(int, subfolders);
        QFETCH(QStringList, progress);
        QTemporaryDir dir;
        // Folders without media count too.
        for (int i = 0; i < subfolders; ++i) QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("d%1").arg(i))));
        const Run r = run_worker(new FeedScanWorker(dir.path(), {}, std::nullopt, 80, every));
        QCOMPARE(r.events, QStringList{"started"} + progress + QStringList{"finished"});
    }

    void unreadable_folder_is_left_out() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        touch(dir.filePath("b/1.jpg"));
        touch(dir.filePath("b/c/1.jpg"));
        FailingReader reader;
        reader.bad = QFile::encodeName(dir.filePath("b"));
        auto* w = new FeedScanWorker(dir.path(), {});
        w->set_dir_reader(&reader);
        const Run r = run_worker(w);
        // Listing "b" fails, so its own picture and the one in "b/c" are both lost, yet the scan
        // carries on and ends with "finished" instead of an error.
        QCOMPARE(folder_names(r.result, dir.path()), QStringList{"a"});
        QCOMPARE(r.events.last(), QStringLiteral("finished"));
    }

    void failure_during_the_walk() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        FailingReader reader;
        reader.bad = QFile::encodeName(dir.filePath("a"));
        reader.throw_instead = true;
        auto* w = new FeedScanWorker(dir.path(), {});
        w->set_dir_reader(&reader);
        const Run r = run_worker(w);
        // An exception from the reader becomes one "error" report with the exception's type and
        // text, and no "finished" follows it.
        QCOMPARE(r.events, QStringList({"started", "error Scan failed: std::runtime_error: device gone"}));
    }

    void link_cycle() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        // The link leads from inside "a" back to the root, so a walk that followed it without
        // remembering visited folders would list "a" again and again.
        QVERIFY(QFile::link(dir.path(), dir.filePath("a/loop")));
        const Run r = run_worker(new FeedScanWorker(dir.path(), {}));
        QCOMPARE(folder_names(r.result, dir.path()), QStringList{"a"});
    }

    // A FIFO named like a picture (or a link to one) never becomes a tile: a
    // tile's thumbnail would wait on it for ever.
    void only_regular_files_listed() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        QVERIFY(testenv::make_fifo(dir.filePath("a/x.jpg")));
        QVERIFY(QFile::link(dir.filePath("a/1.jpg"), dir.filePath("a/link.jpg")));
        QVERIFY(QFile::link(dir.filePath("a/x.jpg"), dir.filePath("a/fifo_link.jpg")));
        QVERIFY(QDir().mkpath(dir.filePath("b")));
        QVERIFY(testenv::make_fifo(dir.filePath("b/only.png")));
        const Run r = run_worker(new FeedScanWorker(dir.path(), {}));
        QCOMPARE(folder_names(r.result, dir.path()), QStringList{"a"});
        // Sorted because the tiles come in listing order. The link to a real picture stays, the
        // link to the FIFO does not, and "b", holding only a FIFO, gets no entry at all.
        QStringList tiles = r.result[0].second;
        tiles.sort();
        QCOMPARE(tiles, QStringList({dir.filePath("a/1.jpg"), dir.filePath("a/link.jpg")}));
    }

    void media_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("media");
        QTest::newRow("IMG_0001.JPG") << "IMG_0001.JPG" << true;
        QTest::newRow("clip.MOV") << "clip.MOV" << true;
        QTest::newRow("notes.txt") << "notes.txt" << false;
        QTest::newRow("photo.jpg.bak") << "photo.jpg.bak" << false;
        // A leading dot starts a hidden file's name and not a suffix, so this counts as having
        // none.
        QTest::newRow(".jpg") << ".jpg" << false;
        QTest::newRow("photo.") << "photo." << false;
    }
    void media_names() {
        QFETCH(QString, name);
        QFETCH(bool, media);
        QCOMPARE(feed_scan::_is_media_name(name), media);
    }
};

MOREL_TEST_MAIN(TestFeedScanWorker)
#include "test_feed_scan_worker.moc"
