#include "image/parallel_for.h"
#include "support/test_env.h"

#include <QtTest>

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// While it lives, no new thread can start: every thread asks for a stack as
// large as the address space. The caller's thread is left as it is.
class NoNewThreads {
public:
    NoNewThreads() {
        _saved_ok = pthread_getattr_default_np(&_saved) == 0;
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        _set = pthread_attr_setstacksize(&huge, size_t(1) << 47) == 0 && pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        if (_saved_ok) {
            pthread_setattr_default_np(&_saved);
            pthread_attr_destroy(&_saved);
        }
    }
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;
    bool in_force() const { return _set && _saved_ok; }

private:
    pthread_attr_t _saved;
    bool _saved_ok = false;
    bool _set = false;
};

}  // namespace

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

    // After a failure no further index starts (one thread, so that none was
    // taken before the failure was seen).
    void no_index_starts_after_a_failure() {
        std::atomic<int> started_after{0};
        std::atomic<bool> thrown{false};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, image_parallel::parallel_for(1000, 1, [&](int i) {
            if (thrown) ++started_after;
            if (i == 5) {
                thrown = true;
                throw std::runtime_error("band 5 failed");
            }
        }));
        QCOMPARE(started_after.load(), 0);
    }

    // When no thread can be started, the caller's does every index, once.
    void without_new_threads_the_caller_does_all() {
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> runs(200);
        std::mutex ids_mutex;
        std::set<std::thread::id> ids;
        {
            const NoNewThreads no_threads;
            QVERIFY(no_threads.in_force());
            image_parallel::parallel_for(200, 8, [&](int i) {
                ++runs[size_t(i)];
                const std::lock_guard lock(ids_mutex);
                ids.insert(std::this_thread::get_id());
            });
        }
        for (size_t i = 0; i < runs.size(); ++i) QCOMPARE(runs[i].load(), 1);
        QCOMPARE(ids, std::set<std::thread::id>{caller});
    }
};

MOREL_TEST_MAIN(TestParallelFor)
#include "test_parallel_for.moc"
