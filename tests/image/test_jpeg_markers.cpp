// The one walk over a JPEG's markers: what it lists, and the files it cannot walk.
#include "image/jpeg_markers.h"

#include <QtTest>

namespace {

// One segment: marker and body, the length field put in front.
QByteArray seg(int marker, const QByteArray& body) {
    // The length field is big-endian and counts its own two bytes but not the marker. A body of
    // two bytes gives 4, so kDri becomes FF DD 00 04 00 03.
    const int len = int(body.size()) + 2;
    QByteArray s;
    s.append(char(0xFF)).append(char(marker)).append(char(len >> 8)).append(char(len & 0xFF));
    return s + body;
}

QByteArray bytes(std::initializer_list<int> b) {
    QByteArray s;
    for (int x : b) s.append(char(x));
    return s;
}

// The constants below are whole segments, joined in different orders to make test files. Cutting
// four bytes off the front of one leaves its bare body, which seg() can wrap again with a fitting
// length.
const QByteArray kSoi = bytes({0xFF, 0xD8});
// 8-bit baseline frame, 16 x 8, components 1 (2x1, table 0) and 2 (1x1, table 1).
const QByteArray kSof = seg(0xC0, bytes({8, 0, 8, 0, 16, 2, 1, 0x21, 0, 2, 0x11, 1}));
const QByteArray kSof2 = seg(0xC2, bytes({8, 0, 8, 0, 16, 1, 1, 0x11, 0}));
// One DC table (slot 1) with two one-bit codes, then one AC table (slot 0) with one.
const QByteArray kDht = seg(0xC4, bytes({0x01, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5,
                                         0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
const QByteArray kDri = seg(0xDD, bytes({0, 3}));
// The size is given because the text holds a zero byte, at which a plain C string would end.
const QByteArray kApp0 = seg(0xE0, QByteArray("JFIF\0\1\1", 7));
// Component 2 comes before component 1, so the entries must be reported in the order of the scan,
// not of the frame. 0x10 means DC table 1 with AC table 0, and 0x01 the reverse.
const QByteArray kSos = seg(0xDA, bytes({2, 2, 0x10, 1, 0x01, 0, 63, 0}));
// Two bytes of data and the end marker. They need not decode to a picture, as these tests look
// only at the segments before them.
const QByteArray kData = bytes({0x12, 0x34, 0xFF, 0xD9});

}  // namespace

class TestJpegMarkers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void walks_data();
    void walks();
    void describes();
    void tables_at_their_boundary_data();
    void tables_at_their_boundary();
};

void TestJpegMarkers::walks_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("markers");  // of the segments in order; empty when refused
    QTest::addColumn<int>("data");            // where the scan's data starts
    const QByteArray plain = kSoi + kApp0 + kDht + kSof + kDri + kSos;
    QTest::newRow("plain") << plain + kData << bytes({0xE0, 0xC4, 0xC0, 0xDD, 0xDA}) << int(plain.size());
    // A marker may be preceded by extra FF bytes. The scan's data starts at 2 + 2 + 16 + 1 + 12 =
    // 33 here, so the fill bytes count towards positions but are not listed as segments.
    const QByteArray filled = kSoi + bytes({0xFF, 0xFF}) + kSof + bytes({0xFF}) + kSos;
    QTest::newRow("fill bytes") << filled + kData << bytes({0xC0, 0xDA}) << int(filled.size());
    // A restart marker has no length field, so the scan header must be found directly after its
    // two bytes.
    const QByteArray stray = kSoi + kSof + bytes({0xFF, 0xD3}) + kSos;
    QTest::newRow("standalone restart") << stray + kData << bytes({0xC0, 0xD3, 0xDA}) << int(stray.size());
    const QByteArray other = kSoi + seg(0x20, "xy") + kSof2 + kSos;
    QTest::newRow("reserved marker and progressive")
        << other + kData << bytes({0x20, 0xC2, 0xDA}) << int(other.size());
    QByteArray past = kSoi + kSof + kSos;
    // Offset 3 is the low byte of the length. It now claims 32 bytes where 10 are left after the
    // marker.
    past[int(kSoi.size() + kSof.size() + 3)] = char(0x20);  // the scan header claims more than the file has
    QTest::newRow("length past the end") << past << QByteArray() << 0;
    QTest::newRow("length below two") << kSoi + bytes({0xFF, 0xE1, 0, 1}) + kSof + kSos + kData << QByteArray() << 0;
    QTest::newRow("two frames") << kSoi + kSof + kSof2 + kSos + kData << QByteArray() << 0;
    QTest::newRow("no scan") << kSoi + kApp0 + kSof + bytes({0xFF, 0xD9}) << QByteArray() << 0;
    // The bytes 0, 2 after the end marker would pass for a length field. A walk that took the end
    // marker for an ordinary segment would step over it and reach the scan.
    QTest::newRow("picture ends before the scan")
        << kSoi + kSof + bytes({0xFF, 0xD9, 0, 2}) + kSos + kData << QByteArray() << 0;
    QTest::newRow("runs out before the scan") << kSoi + kApp0 + kSof << QByteArray() << 0;
    QTest::newRow("scan before the frame") << kSoi + kSos + kSof + kData << QByteArray() << 0;
    QTest::newRow("short frame") << kSoi + seg(0xC0, bytes({8, 0, 8, 0, 16, 2, 1, 0x21, 0})) + kSos + kData << QByteArray() << 0;
    QTest::newRow("not a JPEG") << bytes({0x89, 'P', 'N', 'G'}) + kSof + kSos << QByteArray() << 0;
    // Each length at its boundary: a segment that ends the file exactly is
    // whole; one byte more than the file holds is a cut file.
    QTest::newRow("scan header ends the file") << kSoi + kSof + kSos << bytes({0xC0, 0xDA})
                                               << int((kSoi + kSof + kSos).size());
    QTest::newRow("scan header one byte past the end") << kSoi + kSof + kSos.chopped(1) << QByteArray() << 0;
    // seg() writes a length that fits the shortened body, so the segment itself is whole. What
    // fails is the component count: two components need 6 + 2 * 3 = 12 bytes and 11 are there.
    QTest::newRow("frame one byte short of its components")
        << kSoi + seg(0xC0, kSof.mid(4).chopped(1)) + kSos + kData << QByteArray() << 0;
    QTest::newRow("restart interval one byte short") << kSoi + kSof + seg(0xDD, bytes({0})) + kSos + kData
                                                     << QByteArray() << 0;
    // Two components need 1 + 2 * 2 + 3 = 8 bytes of body, and this one has 7.
    QTest::newRow("scan one byte short of its components")
        << kSoi + kSof + seg(0xDA, kSos.mid(4).chopped(1)) + kData << QByteArray() << 0;
    QTest::newRow("junk between segments") << kSoi + kSof + bytes({0}) + kSos + kData << QByteArray() << 0;
}

void TestJpegMarkers::walks() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, markers);
    QFETCH(int, data);
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(file);
    // An empty marker list in the row stands for a refusal, and then there is nothing further to
    // compare.
    QCOMPARE(mk.has_value(), !markers.isEmpty());
    if (!mk) return;
    QByteArray seen;
    // `at` is the earliest place the next segment may start, beginning after the two-byte start
    // marker. Gaps are allowed for fill bytes, overlaps are not.
    qsizetype at = 2;
    for (const jpeg_markers::Segment& s : mk->segments) {
        seen.append(char(s.marker));
        QVERIFY(s.offset >= at);
        QCOMPARE(uchar(file[s.offset]), uchar(0xFF));
        QCOMPARE(uchar(file[s.offset + 1]), uchar(s.marker));
        // The length includes its own field, so marker plus length reaches the end of the segment.
        // For the standalone restart marker it must be 0 for the sums to come out.
        at = s.offset + 2 + s.length;
    }
    QCOMPARE(seen, markers);
    QCOMPARE(mk->data, qsizetype(data));
    // The scan header is the last segment, and the coded data begins right where it ends.
    QCOMPARE(at, qsizetype(data));
}

void TestJpegMarkers::describes() {
    // After the name come two bytes each of version and two flag fields, then the colour
    // transform, here 1: 5 + 2 + 2 + 2 + 1 = 12 bytes.
    const QByteArray adobe = seg(0xEE, QByteArray("Adobe\0\144\0\0\0\0\1", 12));
    const QByteArray dqt = seg(0xDB, bytes({0x01}) + QByteArray(64, 7));
    const QByteArray file = kSoi + kApp0 + adobe + dqt + kDht + kSof + kDri + kSos + kData;
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(file);
    QVERIFY(mk);
    QCOMPARE(int(mk->frame.marker), 0xC0);
    // Index into the list of segments, counted from 0 without the start marker: APP0, Adobe,
    // quantisation, Huffman, then the frame at 4. The Huffman tables below come from segment 3.
    QCOMPARE(mk->frame.segment, 4);
    QCOMPARE(mk->frame.precision, 8);
    QCOMPARE(mk->frame.width, 16);
    QCOMPARE(mk->frame.height, 8);
    QCOMPARE(mk->frame.components.size(), size_t(2));
    const jpeg_markers::FrameComponent& c0 = mk->frame.components[0];
    QCOMPARE((QList<int>{c0.id, c0.h, c0.v, c0.tq}), (QList<int>{1, 2, 1, 0}));
    QCOMPARE(mk->frame.components[1].tq, 1);
    QCOMPARE(mk->quant.size(), size_t(1));
    QCOMPARE(mk->quant[0].slot, 1);
    QCOMPARE(int(mk->quant[0].values[63]), 7);
    QVERIFY(mk->quant_ok && mk->huffman_ok);
    QCOMPARE(mk->huffman.size(), size_t(2));
    const jpeg_markers::HuffmanTable& dc = mk->huffman[0];
    // `bits` is indexed by code length, so bits[1] = 2 stands for the two one-bit codes.
    QCOMPARE((QList<int>{dc.cls, dc.slot, dc.bits[1], dc.segment}), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(dc.values, (std::vector<std::uint8_t>{4, 5}));
    QCOMPARE((QList<int>{mk->huffman[1].cls, mk->huffman[1].slot}), (QList<int>{1, 0}));
    QCOMPARE(mk->restart_interval, 3);
    QCOMPARE(mk->scan.components.size(), size_t(2));
    const jpeg_markers::ScanComponent& s1 = mk->scan.components[1];
    // Component 1 is second in the scan, and its byte 0x01 splits into DC table 0 and AC table 1.
    QCOMPARE((QList<int>{s1.id, s1.td, s1.ta}), (QList<int>{1, 0, 1}));
    QCOMPARE((QList<int>{mk->scan.ss, mk->scan.se, mk->scan.ah, mk->scan.al}), (QList<int>{0, 63, 0, 0}));
    QVERIFY(mk->jfif);
    QCOMPARE(mk->adobe_transform, std::optional<int>(1));

    // A table running past its segment is told, not fatal.
    const QByteArray cut = seg(0xC4, kDht.mid(4, 20));
    const std::optional<jpeg_markers::Markers> bad = jpeg_markers::walk(kSoi + cut + kSof + kSos + kData);
    QVERIFY(bad);
    QVERIFY(!bad->huffman_ok);
    // The 20 bytes hold the whole DC table and just the first byte of the AC table. The table read
    // before the damage is kept.
    QCOMPARE(bad->huffman.size(), size_t(1));
}

// A table whose segment holds exactly its bytes is read; one byte short is a
// damaged table, never read on into the next segment's bytes.
void TestJpegMarkers::tables_at_their_boundary_data() {
    QTest::addColumn<int>("marker");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("tables");
    const QByteArray dc = kDht.mid(4, 19);  // one DC table: 1 + 16 counts + 2 values
    QTest::newRow("huffman whole") << 0xC4 << dc << true << 1;
    QTest::newRow("huffman one value short") << 0xC4 << dc.chopped(1) << false << 0;
    // 16 bytes are the class byte and only 15 of the 16 counts.
    QTest::newRow("huffman counts cut") << 0xC4 << dc.left(16) << false << 0;
    // The first table is complete and the second lacks its only value, so one table is reported
    // although the flag is false.
    QTest::newRow("huffman second table one value short") << 0xC4 << kDht.mid(4).chopped(1) << false << 1;
    const QByteArray q8 = bytes({0x00}) + QByteArray(64, 9);
    // The 1 in the high half of the first byte means two bytes per value, which makes 128 for the
    // 64 values.
    const QByteArray q16 = bytes({0x10}) + QByteArray(128, 1);
    QTest::newRow("8-bit quantisation whole") << 0xDB << q8 << true << 1;
    QTest::newRow("8-bit quantisation one value short") << 0xDB << q8.chopped(1) << false << 0;
    QTest::newRow("16-bit quantisation whole") << 0xDB << q16 << true << 1;
    QTest::newRow("16-bit quantisation one byte short") << 0xDB << q16.chopped(1) << false << 0;
}

void TestJpegMarkers::tables_at_their_boundary() {
    QFETCH(int, marker);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(int, tables);
    // The next segment's bytes follow, so a read one byte too far would find one.
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(kSoi + seg(marker, body) + kSof + kSos + kData);
    // A damaged table does not stop the walk; it shows only in the flag for its kind and in the
    // number of tables.
    QVERIFY(mk);
    const bool huffman = marker == 0xC4;
    QCOMPARE(huffman ? mk->huffman_ok : mk->quant_ok, ok);
    QCOMPARE(int(huffman ? mk->huffman.size() : mk->quant.size()), tables);
    if (huffman && tables > 0) QCOMPARE(mk->huffman[0].values, (std::vector<std::uint8_t>{4, 5}));
    // A body of 65 bytes is the 8-bit table filled with 9. In the 16-bit one both bytes of a value
    // are 1, which reads as 1 * 256 + 1 = 257.
    if (!huffman && tables > 0) QCOMPARE(int(mk->quant[0].values[63]), marker == 0xDB && body.size() == 65 ? 9 : 257);
}

QTEST_GUILESS_MAIN(TestJpegMarkers)
#include "test_jpeg_markers.moc"
