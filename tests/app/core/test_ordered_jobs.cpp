// Numbered jobs on a few workers, taken strictly in order: every result comes
// back under its own number, and each worker runs its end hook once, on its
// own thread, after its last job.
#include "support/test_env.h"
#include "app/core/ordered_jobs.h"

#include <QSet>
#include <QThread>

#include <mutex>

using jobs::OrderedJobs;

class TestOrderedJobs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void results_in_order_and_one_end_per_worker_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("ends");
        QTest::newRow("more jobs than workers") << 12 << 3 << 3;
        QTest::newRow("fewer jobs than workers") << 2 << 5 << 2;
        QTest::newRow("no jobs") << 0 << 4 << 0;
    }
    void results_in_order_and_one_end_per_worker() {
        QFETCH(int, count);
        QFETCH(int, workers);
        QFETCH(int, ends);
        std::mutex mutex;
        QSet<QThread*> job_threads;
        QList<QThread*> end_threads;
        {
            OrderedJobs jobs(
                count, workers, 2,
                [&](int i) {
                    std::lock_guard lock(mutex);
                    job_threads.insert(QThread::currentThread());
                    return i % 3 == 1 ? QStringLiteral("failed %1").arg(i) : QString();
                },
                [&] {
                    std::lock_guard lock(mutex);
                    end_threads.append(QThread::currentThread());
                });
            for (int i = 0; i < count; ++i)
                QCOMPARE(jobs.take(i), i % 3 == 1 ? QStringLiteral("failed %1").arg(i) : QString());
        }
        QCOMPARE(int(end_threads.size()), ends);
        // Each end ran on a worker of this run, never on the caller's thread.
        QCOMPARE(int(QSet<QThread*>(end_threads.begin(), end_threads.end()).size()), ends);
        QVERIFY(!end_threads.contains(QThread::currentThread()));
    }
};

MOREL_TEST_MAIN(TestOrderedJobs)
#include "test_ordered_jobs.moc"
