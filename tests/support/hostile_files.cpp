/*
 * Writes image files byte by byte, so that a header can claim far more than the data behind it
 * holds, and sets up awkward places for files: a FIFO and a small tmpfs. The picture builders only
 * return bytes and leave saving them to the caller. Both PNG builders end in one deflate loop, and
 * the JPEG one patches a real encoder's output. The file system object mounts when constructed and
 * detaches when destroyed, so the filling and the remount belong between the two.
 */
#include "support/hostile_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

namespace testenv {

namespace {

// The length counts the data alone while the CRC covers type and data, so those two are joined
// first. An empty chunk such as IEND has length 0 and still carries a CRC over its four letters.
void append_chunk(QByteArray& png, const char* type, const QByteArray& data) {
    char len[4];
    qToBigEndian<quint32>(quint32(data.size()), len);
    png.append(len, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    char crc[4];
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                          crc);
    png.append(crc, 4);
}

}  // namespace

QByteArray bmp_1bit(int w, int h) {
    // Rows are padded to whole 4-byte units: 16200 pixels give 16231 / 32 = 507 units, or 2028
    // bytes. The 64-bit type keeps row * h from overflowing an int.
    const qint64 row = (qint64(w) + 31) / 32 * 4;
    const quint32 offset = 14 + 40 + 8;
    QByteArray b("BM");
    const auto put32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
    };
    const auto put16 = [&b](int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    put32(offset + quint32(row * h));
    put32(0);
    put32(offset);
    put32(40);
    put32(quint32(w));
    put32(quint32(h));
    put16(1);
    put16(1);
    put32(0);
    put32(quint32(row * h));
    put32(2835);
    put32(2835);
    put32(2);
    put32(0);
    // Palette entry 0 is black and entry 1 white, so the 0xff fill below is all white. The
    // explicit length is needed because the literal holds zero bytes.
    b.append(QByteArray("\x00\x00\x00\x00\xff\xff\xff\x00", 8));
    b.append(QByteArray(row * h, char(0xff)));
    return b;
}

QByteArray gif_claiming(int w, int h) {
    QByteArray gif("GIF89a");
    // Low byte first: 40000 (0x9c40) goes in as 40 9c. Higher bits are dropped, hence the limit of
    // 65535.
    const auto put16 = [&gif](int v) { gif.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    put16(w);
    put16(h);
    gif.append(char(0x80)).append('\0').append('\0');  // a global table of 2 colours
    gif.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    gif.append(char(0x2c));  // the frame, over the whole screen
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    gif.append('\0');
    // LZW of minimum code size 2: a clear code and the end code, nothing between.
    gif.append(QByteArray("\x02\x01\x2c\x00", 4));
    gif.append(char(0x3b));
    return gif;
}

QByteArray jpeg_claiming(int w, int h, bool progressive) {
    QImage small(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) small.setPixel(x, y, qRgb(x * 16, y * 16, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    // An empty result tells the caller that no JPEG was made, for instance when Qt has no JPEG
    // writer.
    if (!writer.write(small)) return {};
    const qsizetype sof = bytes.indexOf(QByteArray(progressive ? "\xff\xc2" : "\xff\xc0", 2));
    if (sof < 0) return {};
    // The marker (2 bytes), segment length (2) and sample precision (1) come first, so the height
    // is at offset 5 and the width at 7, both big-endian.
    qToBigEndian<quint16>(quint16(h), bytes.data() + sof + 5);
    qToBigEndian<quint16>(quint16(w), bytes.data() + sof + 7);
    return bytes;
}

QByteArray black_png(int w, int h) { return short_png(w, h, h); }

QByteArray short_png(int w, int h, int rows) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(w), ihdr.data());
    qToBigEndian<quint32>(quint32(h), ihdr.data() + 4);
    ihdr[8] = 1;  // bit depth
    ihdr[9] = 0;  // grey
    append_chunk(png, "IHDR", ihdr);
    // Each row: filter byte 0, then w bits of zero; compressed as a stream.
    const QByteArray row(1 + (w + 7) / 8, '\0');
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    QByteArray idat;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // One pass more than there are rows: the last feeds no input and only finishes the stream, so
    // the zlib data ends properly even when rows are missing or `rows` is 0.
    for (int y = 0; y <= rows; ++y) {
        const bool last = y == rows;
        // deflate advances next_in, so each pass points it back at the one shared row; the picture
        // is never held whole in memory.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        int rc = Z_OK;
        // A full output buffer may mean that more is pending, so deflate runs again until it
        // leaves room, and on the last pass until the stream has ended.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    append_chunk(png, "IDAT", idat);
    append_chunk(png, "IEND", {});
    return png;
}

qint64 peak_rss_bytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a call's
    // cost shows only where it exceeds the earlier peak.
    return qint64(usage.ru_maxrss) * 1024;
}

qint64 peak_child_rss_bytes() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

bool make_fifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

void release_fifo(const QString& path) {
    // Without O_NONBLOCK this open would itself wait for a reader; with it, the open fails at once
    // when there is none.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

SmallFileSystem::SmallFileSystem(const QString& folder, qint64 bytes) : _folder(folder) {
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    _mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open, where a
    // plain unmount would fail as busy.
    if (_mounted) ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
}

bool SmallFileSystem::make_read_only() {
    return _mounted && ::mount("tmpfs", QFile::encodeName(_folder).constData(), "tmpfs",
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

bool SmallFileSystem::fill_leaving(qint64 free_bytes) {
    QFile filler(_folder + QStringLiteral("/filler"));
    // Append keeps what an earlier call wrote; truncating would give that space back.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray block(4096, 'x');
    for (;;) {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(_folder).constData(), &st) != 0) return false;
        // Space is measured before each 4096-byte block: asked to leave 10000 with 12288 free, it
        // writes one more and stops at 8192.
        if (qint64(st.f_bavail) * qint64(st.f_frsize) <= free_bytes) return true;
        // The flush hands the block to the file system, so that the next statvfs counts it.
        if (filler.write(block) != block.size() || !filler.flush()) return false;
    }
}

}  // namespace testenv
