/*
 * Turns offsets into checked numbers: u() tests the range and applies the byte order, directory()
 * measures the entry table before returning it, and value_at() finds a value from the byte length
 * its caller supplies.
 */
#include "image/tiff_ifd.h"

namespace tiff_ifd {

int type_size(quint16 type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;    // BYTE ASCII SBYTE UNDEFINED
    case 3: case 8: return 2;                    // SHORT SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG SLONG FLOAT IFD
    case 5: case 10: case 12: return 8;          // RATIONAL SRATIONAL DOUBLE
    default: return 0;
    }
}

int swap_width(quint16 type) {
    if (type == 5 || type == 10) return 4;  // two LONGs each
    return type_size(type);
}

Reader::Reader(const QByteArray& bytes) : _b(bytes), _first_directory(8) {
    if (_b.size() < 8) return;
    if (_b.startsWith("II*\0")) _little = true;
    else if (!_b.startsWith(QByteArray("MM\0*", 4))) return;
    _ok = true;
}

Reader::Reader(const QByteArray& bytes, bool little) : _b(bytes), _little(little), _ok(true) {}

quint32 Reader::u(qint64 at, int size) const {
    if (size < 1 || size > 4 || !fits(at, size)) return 0;
    const auto* p = reinterpret_cast<const uchar*>(_b.constData()) + at;
    quint32 v = 0;
    // The most significant byte goes in first: little-endian 2A 00 takes p[1], then p[0], giving
    // 42.
    for (int i = 0; i < size; ++i) v = v << 8 | p[_little ? size - 1 - i : i];
    return v;
}

std::optional<Directory> Reader::directory(qint64 at) const {
    if (!_ok || at < _first_directory || !fits(at, 2)) return std::nullopt;
    Directory d;
    d.at = at;
    d.count = u16(at);
    if (!fits(at + 2, qint64(d.count) * 12)) return std::nullopt;
    const qint64 next = at + 2 + qint64(d.count) * 12;
    // A table cut off right after its last entry is still accepted, just without a link.
    d.next = fits(next, 4) ? next : -1;
    return d;
}

qint64 Reader::value_at(qint64 e, qint64 bytes) const {
    if (bytes < 0) return -1;
    // Two SHORTs (4 bytes) stand in the entry at e + 8; one RATIONAL (8 bytes) stands at the
    // offset stored there.
    if (bytes <= 4) return fits(e + 8, bytes) ? e + 8 : -1;
    const qint64 at = u32(e + 8);
    return fits(at, bytes) ? at : -1;
}

}  // namespace tiff_ifd
