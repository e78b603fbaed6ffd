#include "image/parallel_for.h"
#include "support/test_env.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

class TestParallelFor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every index runs exactly once, whatever the thread count.
    void every_index_once_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threads");
        QTest::newRow("none") << 0 << 4;
        QTest::newRow("one thread") << 50 << 1;
        QTest::newRow("more threads than indices") << 3 << 16;
        QTest::newRow("many indices") << 1000 << 8;
        QTest::newRow("no threads asked: the caller's") << 7 << 0;
    }
    void every_index_once() {
        QFETCH(int, count);
        QFETCH(int, threads);
        std::vector<std::atomic<int>> runs(size_t(std::max(count, 1)));
        image_parallel::parallel_for(count, threads, [&](int i) { ++runs[size_t(i)]; });
        for (int i = 0; i < count; ++i) QCOMPARE(runs[size_t(i)].load(), 1);
    }

    // The caller's thread is one of the workers.
    void the_caller_works_too() {
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> caller_ran{false};
        image_parallel::parallel_for(1, 4, [&](int) { caller_ran = std::this_thread::get_id() == caller; });
        QVERIFY(caller_ran);
    }

    // A job's exception reaches the caller once every thread has ended.
    void a_failure_is_rethrown_after_all_ended() {
        std::atomic<int> running{0};
        std::atomic<int> still_running_at_throw{-1};
        bool caught = false;
        try {
            image_parallel::parallel_for(64, 4, [&](int i) {
                ++running;
                if (i == 5) throw std::runtime_error("band 5 failed");
                --running;
            });
        } catch (const std::runtime_error& e) {
            caught = QString::fromUtf8(e.what()) == QLatin1String("band 5 failed");
            still_running_at_throw = running.load();
        }
        QVERIFY(caught);
        // Only the failed job never got back; all others had ended.
        QCOMPARE(still_running_at_throw.load(), 1);
    }
};

MOREL_TEST_MAIN(TestParallelFor)
#include "test_parallel_for.moc"
