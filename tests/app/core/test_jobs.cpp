/*
 * Tests jobs::run, which does work on a pool's thread and hands the result to a callback on the
 * interface thread. A cancelled future, a generation that has moved on or a destroyed context each
 * stop that hand-over. Semaphores hold the work at a known point to fix the order of events, and
 * the QTRY macros run the event loop the callback needs. To show that a result was dropped, a test
 * sends a second job through the same one-thread pool and waits until its 2 has landed alone.
 */
#include "app/core/jobs.h"
#include "support/test_env.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <memory>

namespace {

// Carries the thread the work ran on along with the value, to be compared with the thread the
// callback runs on.
struct Made {
    int value = 0;
    QThread* made_on = nullptr;
};

// Bounded, so that a cancel that never arrives fails instead of hanging.
bool spin_until_cancelled(const jobs::Control& c) {
    // The steady clock does not follow changes to the system time, so the limit stays at twenty
    // seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!c.cancelled() && std::chrono::steady_clock::now() < give_up) QThread::yieldCurrentThread();
    // Asked again after the loop, so running out of time gives false.
    return c.cancelled();
}

}  // namespace

class TestJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Work knows the pool it runs on (a batch spreads its items over it):
    // jobs::run's and Pool::start's work, and no other thread.
    void work_knows_its_pool() {
        jobs::Pool pool(QStringLiteral("test"), 1);
        QObject context;
        // The test's own thread belongs to no pool, here and again at the end after the pool has
        // been used.
        QCOMPARE(jobs::current_pool(), nullptr);
        QFuture<jobs::Pool*> ran = jobs::run(
            pool, &context, [](const jobs::Control&) { return jobs::current_pool(); }, [](jobs::Pool*) {});
        QCOMPARE(ran.result(), &pool);
        std::atomic<jobs::Pool*> started{nullptr};
        QSemaphore done;
        pool.start([&] {
            started = jobs::current_pool();
            done.release();
        });
        // Limited to 20 seconds, so that work which does not run fails the test instead of hanging
        // it.
        QVERIFY(done.tryAcquire(1, 20000));
        QCOMPARE(started.load(), &pool);
        // The semaphore and the atomic are declared after the pool and so destroyed before it; the
        // worker has to be done with them by then.
        pool.wait();
        QCOMPARE(jobs::current_pool(), nullptr);
    }

    void result_lands_on_the_interface_thread() {
        jobs::Pool pool(QStringLiteral("test"), 2);
        QObject context;
        std::optional<Made> landed;
        QThread* landed_on = nullptr;
        jobs::run(
            pool, &context, [](const jobs::Control&) { return Made{7, QThread::currentThread()}; },
            [&](Made m) {
                landed = m;
                landed_on = QThread::currentThread();
            });
        // The callback comes through this thread's event loop, which QTRY_VERIFY keeps turning
        // while it waits.
        QTRY_VERIFY(landed.has_value());
        QCOMPARE(landed->value, 7);
        QVERIFY(landed->made_on != QThread::currentThread());
        QCOMPARE(landed_on, QThread::currentThread());
        QCOMPARE(landed_on, qApp->thread());
    }

    // A result for what went stale lands nowhere, whether the generation
    // moved on before the work began (it does not run then) or while it ran;
    // work given after the move lands.
    void stale_result_is_dropped_data() {
        QTest::addColumn<bool>("while_running");
        QTest::newRow("stale before it began") << false;
        QTest::newRow("stale while it ran") << true;
    }
    void stale_result_is_dropped() {
        QFETCH(bool, while_running);
        jobs::Pool pool(QStringLiteral("test"), 1);
        jobs::Generation generation;
        QObject context;
        QSemaphore started, release;
        std::atomic<bool> stale_ran{false};
        QList<int> landed;
        const auto land = [&](int v) { landed << v; };
        // Takes up the one worker first, so that the job below is still queued when its generation
        // moves on.
        if (!while_running)
            pool.threads()->start([&] {
                started.release();
                release.acquire();
            });
        jobs::run(
            pool, &context, generation,
            [&](const jobs::Control&) {
                stale_ran = true;
                if (while_running) {
                    started.release();
                    release.acquire();
                }
                return 1;
            },
            land);
        // In both rows the worker is now held at release, by the blocker or by the job itself, so
        // advance() falls at a known point: before the job begins, or in the middle of it.
        started.acquire();
        generation.advance();
        release.release();
        jobs::run(pool, &context, generation, [](const jobs::Control&) { return 2; }, land);
        // One worker: the second lands after the first would have.
        QTRY_COMPARE(landed, QList<int>{2});
        QCOMPARE(stale_ran.load(), while_running);
    }

    // Work sees its cancel, and what it returns then lands nowhere.
    void cancelled_work_stops_and_lands_nowhere() {
        jobs::Pool pool(QStringLiteral("test"), 1);
        QObject context;
        QSemaphore started;
        std::atomic<bool> saw_cancel{false};
        QList<int> landed;
        const auto land = [&](int v) { landed << v; };
        QFuture<int> future = jobs::run(
            pool, &context,
            [&](const jobs::Control& c) {
                started.release();
                saw_cancel = spin_until_cancelled(c);
                return 1;
            },
            land);
        // Cancelled any earlier, the work might not run at all, and saw_cancel would stay false.
        started.acquire();
        future.cancel();
        jobs::run(pool, &context, [](const jobs::Control&) { return 2; }, land);
        QTRY_COMPARE(landed, QList<int>{2});
        // Already set: the 2 came from the same single worker, which had to finish the first job
        // before it.
        QVERIFY(saw_cancel);
    }

    // A stale generation also reads as cancelled inside the work.
    void a_stale_generation_reads_as_cancelled() {
        jobs::Pool pool(QStringLiteral("test"), 1);
        jobs::Generation generation;
        QObject context;
        QSemaphore started;
        std::atomic<bool> saw_cancel{false};
        jobs::run(
            pool, &context, generation,
            [&](const jobs::Control& c) {
                started.release();
                saw_cancel = spin_until_cancelled(c);
                return 1;
            },
            [](int) {});
        started.acquire();
        generation.advance();
        // No second job is needed here, as wait() returns when the work is through and saw_cancel
        // has been set.
        pool.wait();
        QVERIFY(saw_cancel);
    }

    // The context owns the watcher: once it is gone nothing lands.
    void nothing_lands_after_the_context_is_gone() {
        jobs::Pool pool(QStringLiteral("test"), 1);
        // Held by pointer, so that it can be destroyed while the job is still pending.
        auto context = std::make_unique<QObject>();
        QObject other;
        QSemaphore release;
        QList<int> landed;
        const auto land = [&](int v) { landed << v; };
        jobs::run(
            pool, context.get(),
            [&](const jobs::Control&) {
                release.acquire();
                return 1;
            },
            land);
        // The work cannot return its 1 until release is given on the next line, so the context is
        // gone first, whether or not the work has begun.
        context.reset();
        release.release();
        jobs::run(pool, &other, [](const jobs::Control&) { return 2; }, land);
        QTRY_COMPARE(landed, QList<int>{2});
    }

    // Progress reported by the work reaches the watcher's signal.
    void progress_reaches_the_interface_thread() {
        jobs::Pool pool(QStringLiteral("test"), 1);
        QObject context;
        QSemaphore release;
        QFuture<int> future = jobs::run(
            pool, &context,
            [&](const jobs::Control& c) {
                c.progress(3, 10);
                // Keeps the job open until the 3 has been seen, so that its end cannot overtake
                // the progress report.
                release.acquire();
                return 1;
            },
            [](int) {});
        QFutureWatcher<int> watcher;
        QList<int> values;
        QThread* seen_on = nullptr;
        // Connected before setFuture(), since a report made before the connection would be lost.
        connect(&watcher, &QFutureWatcherBase::progressValueChanged, this, [&](int v) {
            values << v;
            seen_on = QThread::currentThread();
        });
        watcher.setFuture(future);
        // Looks for the 3 among the values, as the watcher may report others too, such as a
        // starting 0.
        QTRY_VERIFY(values.contains(3));
        QCOMPARE(seen_on, qApp->thread());
        release.release();
        QCOMPARE(future.result(), 1);
    }

    // A synchronous caller waits on the future without an event loop.
    void a_synchronous_caller_may_wait_for_the_result() {
        jobs::Pool pool(QStringLiteral("test"), 1);
        QObject context;
        QFuture<int> future = jobs::run(pool, &context, [](const jobs::Control&) { return 5; }, [](int) {});
        // result() blocks until the work has returned. This thread has not been back to its event
        // loop by then, so the callback has not run and the value has to be taken from the future.
        QCOMPARE(future.result(), 5);
        QCOMPARE(pool.name(), QStringLiteral("test"));
    }
};

MOREL_TEST_MAIN(TestJobs)
#include "test_jobs.moc"
