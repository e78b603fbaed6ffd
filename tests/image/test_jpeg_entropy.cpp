// The JPEG entropy code every decoder and coder of the library shares:
// tables built or refused as the JPEG library does, stuffed bytes taken out
// at any piece boundary and at the end of the file, the padding before a
// marker, restart markers found and renumbered.
#include "image/jpeg_entropy.h"

#include <QtTest>

#include <algorithm>
#include <random>

namespace {

using Counts = QList<int>;  // codes of each length 1..16

QByteArray bytes(std::initializer_list<int> b) {
    QByteArray s;
    for (int x : b) s.append(char(x));
    return s;
}

QByteArray symbols_up_to(int n) {
    QByteArray s;
    for (int i = 0; i < n; ++i) s.append(char(i));
    return s;
}

// libjpeg's standard DC luminance table.
const Counts kDcLuminance = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

// Plain byte by byte: the data up to the first marker, stuffed zeros dropped.
QByteArray unstuffed_slowly(const QByteArray& file, qsizetype from, qsizetype* marker) {
    QByteArray out;
    qsizetype k = from;
    while (k < file.size()) {
        if (uchar(file[k]) == 0xFF) {
            if (k + 1 < file.size() && file[k + 1] == 0) {
                out.append(char(0xFF));
                k += 2;
                continue;
            }
            break;
        }
        out.append(file[k++]);
    }
    *marker = k;
    return out;
}

}  // namespace

class TestJpegEntropy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builds_tables_data();
    void builds_tables();
    void unstuffs_data();
    void unstuffs();
    void streams_across_windows_data();
    void streams_across_windows();
    void padding_before_a_marker_data();
    void padding_before_a_marker();
    void finds_and_renumbers_restarts();
};

void TestJpegEntropy::builds_tables_data() {
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QByteArray>("symbols");
    QTest::addColumn<bool>("built");
    QTest::newRow("libjpeg's DC luminance table") << kDcLuminance << symbols_up_to(12) << true;
    Counts all_ones = kDcLuminance;
    ++all_ones[8];
    QTest::newRow("a code of all 1-bits") << all_ones << symbols_up_to(13) << false;
    QTest::newRow("a length overfilled") << Counts{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << symbols_up_to(3)
                                         << false;
    QTest::newRow("one symbol short") << kDcLuminance << symbols_up_to(11) << false;
    QTest::newRow("one symbol more") << kDcLuminance << symbols_up_to(13) << false;
    // 0, 10, 110, ... up to fifteen 1s and a 0: the longest codes there are.
    QTest::newRow("a code of every length") << Counts(16, 1) << symbols_up_to(16) << true;
    // AC symbols (run << 4 | size) whose extra bits fit the fast lookup or not.
    QTest::newRow("AC symbols") << Counts{0, 2, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}
                                << bytes({0x01, 0x00, 0x13, 0xF0, 0x2A}) << true;
}

// A table built decodes each of its codes to its symbol, whatever bits
// follow, and the fast AC lookup gives each code's value with its extra bits.
void TestJpegEntropy::builds_tables() {
    QFETCH(Counts, counts);
    QFETCH(QByteArray, symbols);
    QFETCH(bool, built);
    std::array<uint8_t, 16> c{};
    for (int i = 0; i < 16; ++i) c[size_t(i)] = uint8_t(counts[i]);
    jpeg_entropy::DecodeTable t;
    const auto* s = reinterpret_cast<const uint8_t*>(symbols.constData());
    QCOMPARE(jpeg_entropy::build(&t, c.data(), std::span(s, size_t(symbols.size()))), built);
    if (!built) return;
    uint64_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len, code <<= 1) {
        for (int i = 0; i < counts[len - 1]; ++i, ++code, ++k) {
            const int symbol = s[k];
            const int size = symbol & 15;
            for (const uint64_t after : {uint64_t(0), ~uint64_t(0)}) {
                const uint64_t window = (code << (64 - len)) | (after >> len);
                int got_len = 0;
                QCOMPARE(jpeg_entropy::symbol(t, window, &got_len), symbol);
                QCOMPARE(got_len, len);
                const int32_t fast = t.ac[size_t(window >> (64 - jpeg_entropy::kFastBits))];
                if (size > 0 && len + size <= jpeg_entropy::kFastBits) {
                    const int value = after ? (1 << size) - 1 : 1 - (1 << size);
                    QCOMPARE(fast, int32_t(uint32_t(value) << 16) | ((symbol >> 4) << 8) | (len + size));
                } else if (size > 0) {
                    QCOMPARE(fast, 0);
                }
            }
        }
    }
    // The code no symbol has: all 1s.
    int len = 0;
    QCOMPARE(jpeg_entropy::symbol(t, ~uint64_t(0), &len), -1);
}

void TestJpegEntropy::unstuffs_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("from");
    const QByteArray head = bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02});
    QTest::newRow("no stuffing") << head + QByteArray(9000, 'a') + bytes({0xFF, 0xD9}) << int(head.size());
    // Stuffed bytes every few bytes, the length shifted by one byte at a
    // time, so that pieces start on the 0xFF of a pair, on its 0x00 and
    // right after it.
    for (int shift = 0; shift < 5; ++shift) {
        QByteArray data;
        for (int i = 0; data.size() < 40000 + shift; ++i)
            data += i % 3 == 0 ? bytes({0xFF, 0x00}) : QByteArray(1 + i % 4, char(0x40 + i % 7));
        QTest::newRow(qPrintable(QStringLiteral("stuffed, length +%1").arg(shift)))
            << head + data + bytes({0xFF, 0xD9}) << int(head.size());
    }
    QTest::newRow("a restart marker ends it") << head + bytes({1, 2, 0xFF, 0, 3, 0xFF, 0xD3, 4, 0xFF, 0xD9})
                                              << int(head.size());
    QTest::newRow("fill bytes before the end") << head + bytes({1, 0xFF, 0xFF, 0xD9}) << int(head.size());
    QTest::newRow("the file ends in 0xFF") << head + bytes({1, 2, 0xFF, 0, 0xFF}) << int(head.size());
    QTest::newRow("the file ends in a stuffed zero") << head + bytes({1, 2, 0xFF, 0}) << int(head.size());
    QTest::newRow("the data starts with a stuffed byte") << head + bytes({0xFF, 0, 7, 0xFF, 0xD9}) << int(head.size());
    QTest::newRow("nothing") << head << int(head.size());
}

// Whatever the pieces and the order they run in, the bytes are those of a
// plain walk, with zeros behind them, and the marker is where it ends; a
// buffer reused from longer data holds nothing of it after the new data.
void TestJpegEntropy::unstuffs() {
    QFETCH(QByteArray, file);
    QFETCH(int, from);
    qsizetype marker = 0;
    const QByteArray want = unstuffed_slowly(file, from, &marker);
    const jpeg_entropy::RunAll backwards = [](int count, const std::function<void(int)>& job) {
        for (int i = count - 1; i >= 0; --i) job(i);
    };
    for (int pieces = 1; pieces <= 9; ++pieces) {
        jpeg_entropy::Unstuffed u;
        jpeg_entropy::unstuff(QByteArray(70000, char(0x5A)), 0, &u);  // a larger buffer to reuse
        jpeg_entropy::unstuff(file, from, &u, pieces, backwards);
        QCOMPARE(u.marker, marker);
        QCOMPARE(u.bits, uint64_t(want.size()) * 8);
        const QByteArray got(reinterpret_cast<const char*>(u.bytes.get()), want.size());
        QVERIFY2(got == want, qPrintable(QStringLiteral("%1 pieces").arg(pieces)));
        const auto* slack = u.bytes.get() + want.size();
        QVERIFY(std::all_of(slack, slack + jpeg_entropy::Unstuffed::kSlack, [](uint8_t b) { return b == 0; }));
    }
}

void TestJpegEntropy::streams_across_windows_data() {
    QTest::addColumn<QByteArray>("file");
    const QByteArray head = bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02});
    const qsizetype window = jpeg_entropy::StreamReader::kWindow;
    // A stuffed pair astride each window's end, or its 0xFF the window's
    // last byte, or a marker right after a window.
    for (const int at : {-2, -1, 0}) {
        QByteArray data(3 * window, char(0x35));
        for (qsizetype k = 1; k <= 2; ++k) {
            data[k * window + at - 1] = char(0xFF);
            data[k * window + at] = 0;
        }
        QTest::newRow(qPrintable(QStringLiteral("stuffed pair at the window's end %1").arg(at)))
            << head + data + bytes({0xFF, 0xD9});
    }
    QTest::newRow("a restart right after the first window")
        << head + QByteArray(window, char(0x35)) + bytes({0xFF, 0xD0, 1, 2, 0xFF, 0xD9});
    QTest::newRow("no end marker") << head + QByteArray(window + 7, char(0x35));
}

// Read a window at a time, the data is that of a plain walk, bit for bit,
// up to the same marker.
void TestJpegEntropy::streams_across_windows() {
    QFETCH(QByteArray, file);
    const qsizetype from = 6;
    qsizetype marker = 0;
    const QByteArray want = unstuffed_slowly(file, from, &marker);
    jpeg_entropy::StreamReader stream(file, from);
    QByteArray got;
    for (qsizetype i = 0; i < want.size(); ++i) {
        stream.ensure();
        got.append(char(stream.in().take(3) << 5));
        got.back() = char(uchar(got.back()) | stream.in().take(5));
    }
    QVERIFY(got == want);
    QVERIFY(stream.padded_end());
    QCOMPARE(stream.marker(), marker);
}

void TestJpegEntropy::padding_before_a_marker_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("padded");
    QTest::newRow("nothing left") << bytes({0x12, 0x34}) << 16 << true;
    QTest::newRow("six 1s left") << bytes({0x12, 0x3F}) << 10 << true;
    QTest::newRow("a 0 among them") << bytes({0x12, 0x3B}) << 10 << false;
    QTest::newRow("a whole byte left") << bytes({0x12, 0xFF, 0x00}) << 8 << false;
    QTest::newRow("read past the end") << bytes({0x12, 0xFF, 0x00}) << 17 << false;
}

void TestJpegEntropy::padding_before_a_marker() {
    QFETCH(QByteArray, data);
    QFETCH(int, pos);
    QFETCH(bool, padded);
    jpeg_entropy::Unstuffed u;
    jpeg_entropy::unstuff(data + bytes({0xFF, 0xD9}), 0, &u);
    jpeg_entropy::BitReader in(u);
    in.pos = uint64_t(pos);
    QCOMPARE(in.padded_end(), padded);
}

// Restarts are found past stuffed bytes and fill bytes, numbered on modulo 8
// when joined, and any other marker in the data is refused.
void TestJpegEntropy::finds_and_renumbers_restarts() {
    const QByteArray head = bytes({0xFF, 0xD8});
    const QByteArray file =
        head + bytes({1, 0xFF, 0, 0xFF, 0xD5, 2, 0xFF, 0xD5, 0xFF, 0x00, 3, 0xFF, 0xD0, 4, 0xFF, 0xFF, 0xD9, 9});
    std::vector<qsizetype> markers;
    qsizetype end = 0;
    QVERIFY(jpeg_entropy::find_restarts(file, head.size(), &markers, &end));
    QCOMPARE(markers, (std::vector<qsizetype>{5, 8, 13}));
    QCOMPARE(end, qsizetype(17));
    QByteArray out("x");
    int next = 6;
    jpeg_entropy::append_renumbered(out, file, head.size(), end, markers, &next);
    QCOMPARE(out.toHex(), (QByteArray("x") + bytes({1, 0xFF, 0, 0xFF, 0xD6, 2, 0xFF, 0xD7, 0xFF, 0x00, 3, 0xFF, 0xD0, 4,
                                                     0xFF}))
                              .toHex());
    QCOMPARE(next, 9);
    jpeg_entropy::append_restart(out, &next);
    QCOMPARE(out.right(2).toHex(), bytes({0xFF, 0xD1}).toHex());

    markers.clear();
    QVERIFY(!jpeg_entropy::find_restarts(head + bytes({1, 0xFF, 0xD4, 2, 0xFF, 0xC4, 0xFF, 0xD9}), head.size(),
                                         &markers, &end));
    markers.clear();
    QVERIFY(jpeg_entropy::find_restarts(head + bytes({1, 0xFF, 0xD4, 2}), head.size(), &markers, &end));
    QCOMPARE(end, qsizetype(6));  // no end marker: the file's end
}

QTEST_GUILESS_MAIN(TestJpegEntropy)
#include "test_jpeg_entropy.moc"
