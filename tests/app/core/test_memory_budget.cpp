// The byte budget of the script workers: holds that fit go at once, one that
// does not waits for a release, one larger than the whole budget runs alone;
// and the rule that sizes every batch's budget from the machine's memory.
#include "support/test_env.h"
#include "app/core/memory_budget.h"

#include <atomic>
#include <optional>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using jobs::MemoryBudget;

namespace {

constexpr qint64 kMB = qint64(1) << 20;
constexpr qint64 kGB = qint64(1) << 30;

// `budget->take(bytes)` on a thread of its own, given ten seconds to return:
// a hold that should go at once but waits fails its row at once instead of
// hanging the test. A take left waiting keeps its thread and the budget to
// the end of the process (`budget` is then never freed).
std::optional<MemoryBudget::Hold> take_at_once(MemoryBudget* budget, qint64 bytes) {
    auto promise = std::make_shared<std::promise<MemoryBudget::Hold>>();
    std::future<MemoryBudget::Hold> taken = promise->get_future();
    std::thread([budget, bytes, promise] { promise->set_value(budget->take(bytes)); }).detach();
    if (taken.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
    return taken.get();
}

}  // namespace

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
        auto budget = std::make_unique<MemoryBudget>(100);
        {
            std::optional<MemoryBudget::Hold> a = take_at_once(budget.get(), first);
            if (!a) (void)budget.release();  // its waiter still uses it
            QVERIFY2(a, "the first hold waited");
            std::optional<MemoryBudget::Hold> b = take_at_once(budget.get(), second);
            if (!b) (void)budget.release();
            QVERIFY2(b, "the second hold waited");
            QCOMPARE(budget->held(), first + second);
        }
        QCOMPARE(budget->held(), qint64(0));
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

    // The machine's figures given: a small machine gets the floor or less, a
    // large one a quarter of its memory, and never more than half of what is
    // free of others' use.
    void budget_follows_the_machine_data() {
        QTest::addColumn<qint64>("physical");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("expected");
        const qint64 floor = jobs::kBudgetFloorBytes;
        QTest::newRow("4 GB laptop, 3 GB free: half of the free, under the floor")
            << 4 * kGB << 3 * kGB << 1536 * kMB;
        QTest::newRow("4 GB laptop, nearly all free: the floor") << 4 * kGB << 3900 * kMB << floor;
        QTest::newRow("8 GB, 7 GB free: a quarter") << 8 * kGB << 7 * kGB << 2 * kGB;
        QTest::newRow("24 GB workstation, 16 GB free: a quarter") << 24 * kGB << 16 * kGB << 6 * kGB;
        QTest::newRow("24 GB workstation, 8 GB free: half of the free") << 24 * kGB << 8 * kGB << 4 * kGB;
        QTest::newRow("64 GB, 60 GB free: a quarter") << 64 * kGB << 60 * kGB << 16 * kGB;
        QTest::newRow("nearly nothing free") << 64 * kGB << 200 * kMB << 100 * kMB;
        QTest::newRow("nothing known: the floor") << qint64(0) << qint64(0) << floor;
        QTest::newRow("only the free known") << qint64(0) << 2 * kGB << 1 * kGB;
    }
    void budget_follows_the_machine() {
        QFETCH(qint64, physical);
        QFETCH(qint64, available);
        QFETCH(qint64, expected);
        QCOMPARE(jobs::batch_budget_bytes(platform::MemoryFigures{physical, available}), expected);
    }

    // A forced figure stands in for the machine's until it is lifted.
    void a_forced_budget_stands_in_for_the_rule() {
        const qint64 machine = jobs::batch_budget_bytes(platform::memory_figures());
        jobs::force_batch_budget_bytes(1 * kGB);
        const qint64 forced = jobs::batch_budget_bytes();
        jobs::force_batch_budget_bytes(0);
        QCOMPARE(forced, 1 * kGB);
        QVERIFY(machine > 0);
        // The machine's own figures again (read afresh: within what is free now).
        QVERIFY(jobs::batch_budget_bytes() <= std::max(jobs::kBudgetFloorBytes,
                                                                  platform::memory_figures().physical / 4));
    }
};

MOREL_TEST_MAIN(TestMemoryBudget)
#include "test_memory_budget.moc"
