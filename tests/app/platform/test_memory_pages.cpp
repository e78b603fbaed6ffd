/*
 * Fills half of a buffer, lets a PageMapper work on it while the other half is written, then
 * checks both halves.
 */
#include "app/platform/memory_pages.h"
#include "support/test_env.h"

#include <QtTest>

#include <cstring>
#include <memory>

class TestMemoryPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The pages are mapped while the owner writes: nothing it wrote, before
    // or during the mapping, changes, whatever the buffer's alignment.
    void contents_kept_while_mapping_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("megabytes");
        QTest::newRow("aligned, large") << 0 << 40;
        QTest::newRow("unaligned, large") << 123 << 40;
        QTest::newRow("small: nothing to do") << 5 << 1;
    }
    void contents_kept_while_mapping() {
        QFETCH(int, offset);
        QFETCH(int, megabytes);
        const std::size_t bytes = std::size_t(megabytes) << 20;
        auto storage = std::make_unique<unsigned char[]>(bytes + std::size_t(offset));
        unsigned char* data = storage.get() + offset;
        std::memset(data, 0xA5, bytes / 2);
        {
            platform::PageMapper pages(data, bytes);
            // 251 does not divide the page size, so neighbouring pages hold different patterns and
            // a swapped or shifted page would show.
            for (std::size_t i = bytes / 2; i < bytes; ++i) data[i] = static_cast<unsigned char>(i % 251);
            pages.wait();
        }
        // A step just under 4096 samples every 4 KiB page at a changing offset, which is far
        // quicker than comparing 40 MB byte by byte.
        for (std::size_t i = 0; i < bytes / 2; i += 4093) QCOMPARE(int(data[i]), 0xA5);
        for (std::size_t i = bytes / 2; i < bytes; i += 4093) QCOMPARE(int(data[i]), int(i % 251));
        QCOMPARE(int(data[bytes - 1]), int((bytes - 1) % 251));
    }
};

MOREL_TEST_MAIN(TestMemoryPages)
#include "test_memory_pages.moc"
