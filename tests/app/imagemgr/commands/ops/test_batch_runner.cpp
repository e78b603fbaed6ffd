#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/core/jobs.h"
#include "support/test_env.h"
#include "image/image_io.h"

#include <QHash>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace imagemgr::ops;

namespace {

// What a budgeted batch did: for each start, the held bytes of the items
// running with it, itself included.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> running, order;
    int begun = 0;
    int most_at_once = 0;
    std::vector<int> most_beside;  // per item: the most that ran with it, itself included
    double most_held = 0;  // while more than one ran
};

}  // namespace

class TestBatchRunner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The workers end by freeing libvips' buffers of their thread.
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void budget_bounds_what_runs_at_once_data() {
        QTest::addColumn<QList<double>>("held");
        QTest::addColumn<double>("budget");
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("together");
        QTest::addColumn<bool>("every");  // every item runs with `together` others, not only some
        QTest::newRow("two fit at a time") << QList<double>{4, 4, 4, 4, 4, 4} << 8.0 << 8 << 2 << true;
        QTest::newRow("all fit") << QList<double>{1, 1, 1, 1, 1, 1} << 8.0 << 8 << 6 << true;
        QTest::newRow("threads bound") << QList<double>{1, 1, 1, 1} << 100.0 << 2 << 2 << true;
        QTest::newRow("a large one beside a small one") << QList<double>{1, 6, 2, 1} << 8.0 << 8 << 2 << false;
        QTest::newRow("over the budget runs alone") << QList<double>{1, 10, 1} << 8.0 << 8 << 1 << true;
    }

    // Each item waits (a while at most) until `together` items run, so a
    // runner that holds items back needlessly shows; one that lets too many
    // run shows in the bytes held together.
    void budget_bounds_what_runs_at_once() {
        QFETCH(QList<double>, held);
        QFETCH(double, budget);
        QFETCH(int, workers);
        QFETCH(int, together);
        QFETCH(bool, every);
        const int n = int(held.size());
        std::vector<QStringList> keys;
        for (int i = 0; i < n; ++i) keys.push_back({QString::number(i)});
        Watch w;
        w.most_beside.assign(size_t(n), 0);
        const std::vector<char> started = run_within_budget(
            keys, std::vector<double>(held.begin(), held.end()), budget,
            [&](int i) {
                std::unique_lock lock(w.mutex);
                w.running.push_back(i);
                ++w.begun;
                double sum = 0;
                for (int r : w.running) sum += held[r];
                w.most_at_once = std::max(w.most_at_once, int(w.running.size()));
                for (int r : w.running) w.most_beside[r] = std::max(w.most_beside[r], int(w.running.size()));
                if (w.running.size() > 1) w.most_held = std::max(w.most_held, sum);
                w.changed.notify_all();
                w.changed.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return int(w.running.size()) >= together || w.begun == n; });
                // ... and lingers, so that a runner letting more start has the time to.
                w.changed.wait_for(lock, std::chrono::milliseconds(30), [&] { return w.begun == n; });
                w.running.erase(std::find(w.running.begin(), w.running.end(), i));
            },
            workers);
        QCOMPARE(std::count(started.begin(), started.end(), 1), qsizetype(n));
        QCOMPARE(w.begun, n);
        QVERIFY2(w.most_held <= budget, qPrintable(QString::number(w.most_held)));
        const int fewest = *std::min_element(w.most_beside.begin(), w.most_beside.end());
        if (every) QVERIFY2(fewest >= together, qPrintable(QString::number(fewest)));
        QVERIFY2(w.most_at_once >= together && w.most_at_once <= workers, qPrintable(QString::number(w.most_at_once)));
    }

    void order_data() {
        QTest::addColumn<QList<double>>("held");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("largest first") << QList<double>{1, 3, 2} << QStringList{"a", "b", "c"} << QList<int>{1, 2, 0};
        QTest::newRow("equal ones keep list order") << QList<double>{2, 2, 2} << QStringList{"a", "b", "c"}
                                                    << QList<int>{0, 1, 2};
        // Items 0 and 2 share a file: one chain, as large as its largest, in list order.
        QTest::newRow("chain by its largest") << QList<double>{1, 5, 6} << QStringList{"a", "b", "a"}
                                              << QList<int>{0, 2, 1};
    }

    void order() {
        QFETCH(QList<double>, held);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, order);
        std::vector<QStringList> item_keys;
        for (const QString& k : keys) item_keys.push_back({k});
        QList<int> ran;
        run_within_budget(item_keys, std::vector<double>(held.begin(), held.end()), 100, [&](int i) { ran << i; }, 1);
        QCOMPARE(ran, order);
    }

    // A batch started on a thread of a pool runs its items on that pool
    // alone, the starting thread among its workers: with one thread, which
    // the batch itself holds, every item runs there; with two, on those two,
    // side by side. Started from another thread, it waits while the pool's
    // threads run them. Items that share a file keep their list order.
    void items_run_on_the_pool_that_runs_the_batch_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("budgeted");
        QTest::addColumn<bool>("on_pool");
        QTest::newRow("one thread") << 1 << false << true;
        QTest::newRow("one thread, within a budget") << 1 << true << true;
        QTest::newRow("two threads") << 2 << false << true;
        QTest::newRow("two threads, within a budget") << 2 << true << true;
        QTest::newRow("from another thread") << 2 << false << false;
        QTest::newRow("from another thread, within a budget") << 2 << true << false;
    }
    void items_run_on_the_pool_that_runs_the_batch() {
        QFETCH(int, threads);
        QFETCH(bool, budgeted);
        QFETCH(bool, on_pool);
        auto pool = std::make_unique<jobs::Pool>(QStringLiteral("test batch"), threads);
        const int n = 12;
        std::vector<QStringList> keys;  // six chains of two
        for (int i = 0; i < n; ++i) keys.push_back({QStringLiteral("k%1").arg(i % 6)});
        BatchControl control;
        control.pool = pool.get();
        Watch w;
        QSet<QThread*> seen;
        QHash<QString, QList<int>> per_chain;
        const auto job = [&](int i) {
            std::unique_lock lock(w.mutex);
            seen.insert(QThread::currentThread());
            per_chain[keys[size_t(i)].first()] << i;
            w.running.push_back(i);
            ++w.begun;
            w.most_at_once = std::max(w.most_at_once, int(w.running.size()));
            w.changed.notify_all();
            // Waits (a while at most) until as many as the pool can run have
            // run at once.
            w.changed.wait_for(lock, std::chrono::seconds(5), [&] { return w.most_at_once >= threads || w.begun == n; });
            w.running.erase(std::find(w.running.begin(), w.running.end(), i));
        };
        QThread* outer = nullptr;
        const auto batch = [&] {
            outer = QThread::currentThread();
            return budgeted ? run_within_budget(keys, std::vector<double>(size_t(n), 1.0), 2.0, job, 4, &control)
                            : run_in_chains(keys, job, 4, &control);
        };
        QObject context;
        QFuture<std::vector<char>> run =
            on_pool ? jobs::run(
                          *pool, &context, [&](const jobs::Control&) { return batch(); }, [](const std::vector<char>&) {})
                    : QtConcurrent::run(batch);  // a thread of another pool
        // Bounded: a batch that waits for the thread it holds fails here
        // instead of hanging (and its pool is left to the process).
        if (!QTest::qWaitFor([&] { return run.isFinished(); }, 20000)) {
            (void)pool.release();
            QFAIL("the batch waits for a thread of its pool that it holds");
        }
        const std::vector<char> started = run.result();
        QCOMPARE(std::count(started.begin(), started.end(), 1), qsizetype(n));
        QCOMPARE(w.begun, n);
        QCOMPARE(seen.contains(outer), on_pool);
        QCOMPARE(int(seen.size()), threads);
        QCOMPARE(w.most_at_once, threads);
        for (int c = 0; c < 6; ++c) QCOMPARE(per_chain.value(QStringLiteral("k%1").arg(c)), (QList<int>{c, c + 6}));
    }

    void cancelled_batch_starts_nothing() {
        std::atomic<bool> cancel{true};
        BatchControl control;
        control.cancel = &cancel;
        int ran = 0;
        const std::vector<char> started =
            run_within_budget({{"a"}, {"b"}, {"c"}}, {5, 5, 5}, 8, [&](int) { ++ran; }, 4, &control);
        QCOMPARE(ran, 0);
        QCOMPARE(std::count(started.begin(), started.end(), 1), qsizetype(0));
    }
};

MOREL_TEST_MAIN(TestBatchRunner)
#include "test_batch_runner.moc"
