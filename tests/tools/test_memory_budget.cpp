// The byte budget of the script workers: holds that fit go at once, one that
// does not waits for a release, one larger than the whole budget runs alone.
#include "support/test_env.h"
#include "tools/memory_budget.h"

#include <atomic>
#include <optional>
#include <chrono>
#include <thread>

using script_support::MemoryBudget;

class TestMemoryBudget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holds_that_fit_go_at_once_data() {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::newRow("both fit") << qint64(40) << qint64(60);
        QTest::newRow("nothing to hold") << qint64(100) << qint64(0);
        QTest::newRow("over the budget, nothing else held") << qint64(0) << qint64(250);
    }
    void holds_that_fit_go_at_once() {
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        MemoryBudget budget(100);
        {
            const auto a = budget.take(first);
            const auto b = budget.take(second);
            QCOMPARE(budget.held(), first + second);
        }
        QCOMPARE(budget.held(), qint64(0));
    }

    // A hold that does not fit waits until an earlier one goes; so does one
    // over the whole budget while anything else is held.
    void a_hold_that_does_not_fit_waits_data() {
        QTest::addColumn<qint64>("second");
        QTest::newRow("too much next to the first") << qint64(60);
        QTest::newRow("over the whole budget") << qint64(250);
    }
    void a_hold_that_does_not_fit_waits() {
        QFETCH(qint64, second);
        MemoryBudget budget(100);
        std::atomic<bool> got{false};
        std::optional<MemoryBudget::Hold> first(budget.take(50));
        std::thread waiter([&] {
            const auto hold = budget.take(second);
            got = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool got_early = got;
        const qint64 held_early = budget.held();
        first.reset();
        waiter.join();
        QVERIFY(!got_early);
        QCOMPARE(held_early, qint64(50));
        QVERIFY(got);
        QCOMPARE(budget.held(), qint64(0));
    }
};

MOREL_TEST_MAIN(TestMemoryBudget)
#include "test_memory_budget.moc"
