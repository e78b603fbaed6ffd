// The one reader of TIFF directories, under the EXIF block's patcher and the
// TIFF saver's EXIF step: a directory or a value that does not lie inside
// the bytes is never read, whatever its offset or count says (no sum wraps),
// and a directory that points back at itself makes no loop in either user.
#include "image/tiff_ifd.h"

#include "image/exif_block.h"
#include "image/tiff_exif.h"

#include <QtTest>

#include <optional>

namespace {

// Little-endian bytes, written number by number.
struct Le {
    QByteArray b;
    Le& u16(quint32 v) {
        b.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF));
        return *this;
    }
    Le& u32(quint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Le& entry(quint16 tag, quint16 type, quint32 count, quint32 value) { return u16(tag).u16(type).u32(count).u32(value); }
};

// A header whose main directory is at `first`.
Le header(quint32 first) {
    Le t;
    t.b = QByteArray("II*\0", 4);
    t.u32(first);
    return t;
}

}  // namespace

class TestTiffIfd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void malformed_directories_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("count");  // -1: no directory is read
        QTest::addColumn<qint64>("next");
        QTest::newRow("whole, with its link") << header(8).u16(1).entry(0x0112, 3, 1, 6).u32(0).b << qint64(8) << 1
                                              << qint64(22);
        QTest::newRow("no entries") << header(8).u16(0).u32(0).b << qint64(8) << 0 << qint64(10);
        QTest::newRow("link to the next cut off") << header(8).u16(1).entry(0x0112, 3, 1, 6).b << qint64(8) << 1
                                                  << qint64(-1);
        QTest::newRow("offset past the end") << header(4000).u16(0).u32(0).b << qint64(4000) << -1 << qint64(-1);
        QTest::newRow("offset in the header") << header(4).u16(0).u32(0).b << qint64(4) << -1 << qint64(-1);
        QTest::newRow("offset at the last byte") << header(8).u16(0).b.left(9) << qint64(8) << -1 << qint64(-1);
        QTest::newRow("offset near 4 GB") << header(0xFFFFFFFE).u16(0).u32(0).b << qint64(0xFFFFFFFE) << -1
                                          << qint64(-1);
        QTest::newRow("count past the end") << header(8).u16(0xFFFF).entry(0x0112, 3, 1, 6).u32(0).b << qint64(8)
                                            << -1 << qint64(-1);
        QTest::newRow("count one entry too many") << header(8).u16(2).entry(0x0112, 3, 1, 6).u32(0).b << qint64(8)
                                                  << -1 << qint64(-1);
    }
    void malformed_directories() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, at);
        QFETCH(int, count);
        QFETCH(qint64, next);
        const tiff_ifd::Reader r(bytes);
        QVERIFY(r.ok());
        QCOMPARE(qint64(r.first()), at);
        const std::optional<tiff_ifd::Directory> d = r.directory(at);
        QCOMPARE(d.has_value(), count >= 0);
        if (!d) return;
        QCOMPARE(d->count, count);
        QCOMPARE(d->next, next);
        for (int i = 0; i < d->count; ++i) QVERIFY(r.fits(d->entry(i), 12));
    }

    void values_data() {
        QTest::addColumn<quint16>("type");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("offset");
        QTest::addColumn<qint64>("at");  // -1: not inside
        // The entry stands at 10, its value field at 18; the bytes end at 40.
        QTest::newRow("two SHORTs in the entry") << quint16(3) << quint32(2) << quint32(0) << qint64(18);
        QTest::newRow("two LONGs inside") << quint16(4) << quint32(2) << quint32(26) << qint64(26);
        QTest::newRow("two LONGs ending at the last byte") << quint16(4) << quint32(2) << quint32(32) << qint64(32);
        QTest::newRow("two LONGs one byte past the end") << quint16(4) << quint32(2) << quint32(33) << qint64(-1);
        QTest::newRow("offset past the end") << quint16(4) << quint32(2) << quint32(4000) << qint64(-1);
        QTest::newRow("count times size past 4 GB") << quint16(5) << quint32(0xFFFFFFFF) << quint32(8) << qint64(-1);
        QTest::newRow("offset and size wrap 32 bits") << quint16(4) << quint32(2) << quint32(0xFFFFFFFC)
                                                      << qint64(-1);
    }
    void values() {
        QFETCH(quint16, type);
        QFETCH(quint32, count);
        QFETCH(quint32, offset);
        QFETCH(qint64, at);
        Le t = header(8).u16(1).entry(0x8298, type, count, offset).u32(0);
        t.b.append(QByteArray(40 - t.b.size(), 'x'));
        const tiff_ifd::Reader r(t.b);
        const std::optional<tiff_ifd::Directory> d = r.directory(8);
        QVERIFY(d && d->count == 1);
        const qint64 e = d->entry(0);
        QCOMPARE(e, qint64(10));
        QCOMPARE(r.value_at(e, qint64(r.count(e)) * tiff_ifd::type_size(r.type(e))), at);
    }

    // Past the end a number reads as 0, never the bytes after the block.
    void numbers_past_the_end_read_as_zero() {
        const QByteArray bytes = header(8).u16(0).u32(0x01020304).b;
        const tiff_ifd::Reader r(bytes);
        QCOMPARE(r.u32(10), quint32(0x01020304));
        QCOMPARE(r.u32(11), quint32(0));
        QCOMPARE(r.u16(13), quint16(0));
        QCOMPARE(r.u16(-1), quint16(0));
        // A maker note's directory has no header and may start at 0.
        const QByteArray note_bytes = Le().u16(1).entry(0x0001, 3, 1, 2).u32(0).b;
        const tiff_ifd::Reader note(note_bytes, true);
        const std::optional<tiff_ifd::Directory> d = note.directory(0);
        QVERIFY(d && d->count == 1 && d->next == 14);
        QVERIFY(!tiff_ifd::Reader(note_bytes).ok());
        const QByteArray no_header("XX*\0\x08\0\0\0", 8);
        QVERIFY(!tiff_ifd::Reader(no_header).ok());
    }

    // Directories that lead back to themselves: each user reads a fixed
    // number of them and comes back.
    void loops_end_data() {
        QTest::addColumn<QByteArray>("block");
        // Main directory at 8 with an Exif pointer and a thumbnail link both to itself.
        QTest::newRow("main directory its own Exif directory and thumbnail")
            << exif_block::with_prefix(header(8).u16(2).entry(0x0112, 3, 1, 6).entry(0x8769, 4, 1, 8).u32(8).b);
        // The Exif directory (at 26) whose interoperability pointer leads to itself.
        QTest::newRow("Exif directory its own interoperability directory")
            << exif_block::with_prefix(header(8)
                                           .u16(1)
                                           .entry(0x8769, 4, 1, 26)
                                           .u32(0)
                                           .u16(2)
                                           .entry(0x9000, 7, 4, 0x31333230)
                                           .entry(0xA005, 4, 1, 26)
                                           .u32(0)
                                           .b);
    }
    void loops_end() {
        QFETCH(QByteArray, block);
        const QByteArray upright = image_io::exif_for_upright(block, 4, 4);
        QCOMPARE(upright.size(), block.size());
        QCOMPARE(image_io::exif_for_upright(upright, 4, 4), upright);
        // The saver's file, longer than the block: an offset of the block
        // copied as it stood points inside the file, never after it.
        const QByteArray tiff = header(8).u16(1).entry(0x0100, 3, 1, 4).u32(0).b + QByteArray(200, '\x80');
        const std::optional<QByteArray> with = image_io::tiff_with_exif(tiff, block);
        QVERIFY(with);
        // The directories written after the saver's file, reached from the new
        // main directory through the pointers a block may hold: the main
        // one, the Exif one and its interoperability one, each once. An
        // interoperability directory's own pointers are not followed.
        const tiff_ifd::Reader out(*with);
        QList<qint64> written;
        QList<qint64> todo{out.first()};
        while (!todo.isEmpty() && written.size() < 10) {
            const qint64 at = todo.takeFirst();
            const std::optional<tiff_ifd::Directory> d = out.directory(at);
            QVERIFY(d);
            if (written.contains(at)) continue;
            written << at;
            for (int i = 0; i < d->count; ++i) {
                const qint64 e = d->entry(i);
                const quint16 tag = out.tag(e);
                const qint64 to = out.u32(e + 8);
                if ((tag == 0x8769 || tag == 0x8825 || tag == 0xA005) && to >= tiff.size()) todo << to;
            }
        }
        QCOMPARE(written.size(), block.contains(QByteArray("\x05\xA0", 2)) ? 3 : 2);
    }
};

QTEST_GUILESS_MAIN(TestTiffIfd)
#include "test_tiff_ifd.moc"
