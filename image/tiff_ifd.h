#pragma once
// Reads the directories of a classic TIFF structure (either byte order): what
// an EXIF block holds after its "Exif\0\0", what a TIFF file is, and what a
// maker note written as a plain directory is. The one reader of such
// directories: every read is checked against the end of the bytes (with
// 64-bit sums, so no offset or count wraps), and nothing is followed by
// itself, so a directory that points back at itself cannot make a loop.
// A Reader is a view: the bytes are the caller's and must outlive it; they
// may be patched in place while it reads them. Safe on any thread.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace tiff_ifd {

inline constexpr quint16 kShort = 3;
inline constexpr quint16 kLong = 4;
inline constexpr quint16 kIfd = 13;

// Bytes of one element of a TIFF type; 0 for a type that is not known.
int type_size(quint16 type);
// The width of the numbers an element of `type` holds, which a change of byte
// order reverses one by one (a RATIONAL is two LONGs).
int swap_width(quint16 type);

// One directory: its entry count at `at`, its 12-byte entries after it.
struct Directory {
    qint64 at = 0;
    int count = 0;
    // Where the link to the next directory stands (after the entries); -1
    // when those four bytes are not inside the structure.
    qint64 next = -1;
    qint64 entry(int i) const { return at + 2 + qint64(i) * 12; }
};

class Reader {
public:
    // A structure that starts with its header ("II*\0" or "MM\0*" and the
    // offset of its main directory); ok() is false for any other bytes.
    explicit Reader(const QByteArray& bytes);
    // Bytes without a header, in the byte order given (a maker note's own
    // directory): a directory may start at 0.
    Reader(const QByteArray& bytes, bool little);
    // A view of bytes that would be gone at once is refused.
    explicit Reader(QByteArray&&) = delete;
    Reader(QByteArray&&, bool) = delete;

    bool ok() const { return _ok; }
    bool little() const { return _little; }
    const QByteArray& bytes() const { return _b; }

    // True when `n` bytes at `at` lie inside the structure.
    bool fits(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at <= qint64(_b.size()) - n; }
    // The unsigned number of `size` bytes (1..4) at `at`; 0 when those bytes
    // are not inside the structure.
    quint32 u(qint64 at, int size) const;
    quint16 u16(qint64 at) const { return quint16(u(at, 2)); }
    quint32 u32(qint64 at) const { return u(at, 4); }

    // The offset of the main directory, as the header gives it.
    quint32 first() const { return u32(4); }
    // The directory at `at`, when its count and every one of its entries lie
    // inside the structure (and, for a structure with a header, not in the
    // header); nothing otherwise.
    std::optional<Directory> directory(qint64 at) const;

    // The fields of the entry that starts at `e` (Directory::entry).
    quint16 tag(qint64 e) const { return u16(e); }
    quint16 type(qint64 e) const { return u16(e + 2); }
    quint32 count(qint64 e) const { return u32(e + 4); }
    // Where the entry's value of `bytes` bytes stands: in the entry itself up
    // to four bytes, else at the offset the entry holds; -1 when that is not
    // inside the structure.
    qint64 value_at(qint64 e, qint64 bytes) const;

private:
    const QByteArray& _b;
    bool _little = false;
    bool _ok = false;
    qint64 _first_directory = 0;  // no directory starts before (the header)
};

}  // namespace tiff_ifd
