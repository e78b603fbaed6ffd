#include "image/tiff_exif.h"

#include "image/exif_block.h"
#include "image/tiff_ifd.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

namespace image_io {

namespace {

using tiff_ifd::Reader;
using tiff_ifd::swap_width;
using tiff_ifd::type_size;

struct Entry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    QByteArray value;  // in the output's byte order
    qint64 sub_ifd = -1;  // for a pointer to a directory: its offset in the source
    qint64 source_at = -1;  // where an out-of-line value stood in the source
    bool same_order = true;  // the source's byte order is the output's
};

constexpr quint16 kMakerNote = 0x927C;

// A maker note that is a plain directory whose values are found by offsets
// from the start of the block (as Canon's are): those offsets that point
// inside the note are moved by `delta` with it, and when the output's byte
// order is not the source's, every number of the directory and of its values
// inside the note is turned to the output's order, so its tags stay readable
// where the note now stands. Any other note is left as stored.
QByteArray relocated_maker_note(const QByteArray& note, qint64 source_at, qint64 delta, bool src_little,
                                bool dst_little) {
    // Read in the source's byte order through the shared reader, which
    // checks every read against the note's end.
    const Reader src(note, src_little);
    const auto get = [&](qsizetype at, int size) { return src.u(at, size); };
    const std::optional<tiff_ifd::Directory> dir = src.directory(0);
    if (!dir || dir->next < 0) return note;
    const qint64 n = dir->count;
    if (n == 0 || n > 512) return note;
    const qint64 end = source_at + note.size();
    QByteArray out = note;
    const auto put = [&](qsizetype at, quint32 v, int size) {
        for (int k = 0; k < size; ++k) out[at + k] = char(v >> (dst_little ? 8 * k : 8 * (size - 1 - k)));
    };
    const bool swap = src_little != dst_little;
    // Checked whole before anything is turned: a note that is no such
    // directory (or whose values lie elsewhere) cannot be turned safely.
    for (qint64 i = 0; i < n; ++i) {
        const qsizetype e = qsizetype(2 + i * 12);
        const int size = type_size(quint16(get(e + 2, 2)));
        if (size == 0) return note;
        const qint64 bytes = qint64(get(e + 4, 4)) * size;
        if (bytes <= 4) continue;
        const qint64 offset = get(e + 8, 4);
        const bool inside = offset >= source_at && offset + bytes <= end;
        if (swap && !inside) return note;
    }
    if (swap) put(0, quint32(n), 2);
    for (qint64 i = 0; i < n; ++i) {
        const qsizetype e = qsizetype(2 + i * 12);
        const quint16 type = quint16(get(e + 2, 2));
        const int size = type_size(type), w = swap_width(type);
        const quint32 count = get(e + 4, 4);
        const qint64 bytes = qint64(count) * size;
        if (swap) {
            put(e, get(e, 2), 2);
            put(e + 2, type, 2);
            put(e + 4, count, 4);
        }
        qsizetype values = e + 8;
        if (bytes > 4) {
            const qint64 offset = get(e + 8, 4);
            if (offset < source_at || offset >= end) continue;
            put(e + 8, quint32(offset + delta), 4);
            values = qsizetype(offset - source_at);
        }
        if (swap && w > 1)
            for (qsizetype k = 0; k + w <= bytes; k += w)
                std::reverse(out.begin() + values + k, out.begin() + values + k + w);
    }
    if (swap) put(qsizetype(2 + n * 12), get(qsizetype(2 + n * 12), 4), 4);
    return out;
}

// The directory at `ifd` of `src`, values read out and put in `dst_little`
// order, entries that do not lie in the block or are of no known type
// skipped. `pointers` names the tags that lead to further directories.
std::vector<Entry> read_ifd(const Reader& src, qint64 ifd, bool dst_little, std::initializer_list<quint16> pointers) {
    std::vector<Entry> out;
    const std::optional<tiff_ifd::Directory> dir = src.directory(ifd);
    if (!dir) return out;
    for (int i = 0; i < dir->count; ++i) {
        const qint64 e = dir->entry(i);
        Entry entry{src.tag(e), src.type(e), src.count(e), {}, -1};
        const int size = type_size(entry.type);
        if (size == 0 || entry.count == 0) continue;
        const qint64 bytes = qint64(entry.count) * size;
        const qint64 at = src.value_at(e, bytes);
        if (at < 0) continue;
        if (std::find(pointers.begin(), pointers.end(), entry.tag) != pointers.end()) {
            if (entry.count != 1 || (entry.type != 4 && entry.type != 13)) continue;
            entry.sub_ifd = src.u32(e + 8);
            entry.type = 4;
        }
        entry.value = src.bytes().mid(qsizetype(at), qsizetype(bytes));
        if (bytes > 4) entry.source_at = at;
        entry.same_order = src.little() == dst_little;
        // Each element turned to the output's byte order; text and opaque
        // bytes (a maker note) are copied as stored.
        const int w = swap_width(entry.type);
        if (src.little() != dst_little && w > 1)
            for (qsizetype k = 0; k + w <= entry.value.size(); k += w)
                std::reverse(entry.value.begin() + k, entry.value.begin() + k + w);
        out.push_back(std::move(entry));
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    return out;
}

// Appends TIFF directories to `out`, whose first byte stands at file offset
// `base`, in one byte order.
class Writer {
public:
    Writer(QByteArray& out, qint64 base, bool little) : _out(out), _base(base), _little(little) {}

    qint64 offset() const { return _base + _out.size(); }
    void align() {
        if (offset() % 2) _out.append('\0');
    }
    void put(qsizetype at, quint32 v, int size) {
        for (int i = 0; i < size; ++i) _out[at + i] = char(v >> (_little ? 8 * i : 8 * (size - 1 - i)));
    }
    void append(quint32 v, int size) {
        const qsizetype at = _out.size();
        _out.append(QByteArray(size, '\0'));
        put(at, v, size);
    }

    // Writes `entries` as one directory (next pointer `next`) with their
    // values after it; `child` writes the directory a pointer leads to and
    // gives its offset (0 when it could not be written, and the entry goes).
    template <typename Child>
    qint64 write(std::vector<Entry> entries, quint32 next, Child&& child) {
        for (Entry& e : entries)
            if (e.sub_ifd >= 0) e.sub_ifd = -2 - e.sub_ifd;  // marks: still to write
        // Directories a pointer leads to first, so their offsets are known.
        std::vector<qint64> children(entries.size(), 0);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].sub_ifd <= -2) children[i] = child(entries[i].tag, -2 - entries[i].sub_ifd);
        std::vector<Entry> kept;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].sub_ifd <= -2) {
                if (children[i] <= 0) continue;
                Entry e = entries[i];
                e.value = QByteArray(4, '\0');
                for (int k = 0; k < 4; ++k)
                    e.value[k] = char(quint32(children[i]) >> (_little ? 8 * k : 8 * (3 - k)));
                kept.push_back(std::move(e));
            } else {
                kept.push_back(entries[i]);
            }
        }
        if (kept.empty()) return 0;
        align();
        const qint64 dir = offset();
        const qsizetype dir_at = _out.size();
        append(quint32(kept.size()), 2);
        _out.append(QByteArray(qsizetype(kept.size()) * 12 + 4, '\0'));
        put(dir_at + 2 + qsizetype(kept.size()) * 12, next, 4);
        for (size_t i = 0; i < kept.size(); ++i) {
            const Entry& e = kept[i];
            const qsizetype at = dir_at + 2 + qsizetype(i) * 12;
            put(at, e.tag, 2);
            put(at + 2, e.type, 2);
            put(at + 4, e.count, 4);
            if (e.value.size() <= 4) {
                std::memcpy(_out.data() + at + 8, e.value.constData(), size_t(e.value.size()));
            } else {
                align();
                put(at + 8, quint32(offset()), 4);
                _out.append(e.tag == kMakerNote && e.source_at >= 0
                                ? relocated_maker_note(e.value, e.source_at, offset() - e.source_at,
                                                       e.same_order ? _little : !_little, _little)
                                : e.value);
            }
        }
        return dir;
    }

private:
    QByteArray& _out;
    qint64 _base;
    bool _little;
};

constexpr quint16 kExifIfd = 0x8769;
constexpr quint16 kGpsIfd = 0x8825;
constexpr quint16 kInteropIfd = 0xA005;

// Text tags of the main directory worth keeping; sizes, resolution and the
// orientation belong to the new image and stay as the saver wrote them.
constexpr quint16 kMainTextTags[] = {0x010E /* ImageDescription */, 0x010F /* Make */, 0x0110 /* Model */,
                                     0x0131 /* Software */,         0x0132 /* DateTime */, 0x013B /* Artist */,
                                     0x8298 /* Copyright */};

}  // namespace

std::optional<QByteArray> tiff_with_exif(const QByteArray& tiff, const QByteArray& exif) {
    const QByteArray block = exif_block::without_prefix(exif);
    const Reader src(block);
    const Reader dst(tiff);
    if (!src.ok() || !dst.ok() || tiff.size() > 0xFFFFFFF0LL) return std::nullopt;
    const std::vector<Entry> src_main = read_ifd(src, src.first(), dst.little(), {kExifIfd, kGpsIfd});
    const qint64 dst_ifd0 = dst.first();
    std::vector<Entry> main = read_ifd(dst, dst_ifd0, dst.little(), {});
    if (main.empty()) return std::nullopt;
    // The main directory's values are read out and written again with it;
    // what they point to (the strips) stays where it is. A main directory
    // cut before its link to the next one links to none.
    const qint64 next_of_main = dst.u32(dst.directory(dst_ifd0)->next);

    QByteArray appended;
    Writer writer(appended, tiff.size(), dst.little());
    const auto has_tag = [](const std::vector<Entry>& entries, quint16 tag) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == tag; });
    };
    // The Exif directory (with its interoperability directory) and the GPS
    // directory, every value as stored: rationals stay the numbers written.
    const auto child = [&](auto&& self, quint16 tag, qint64 at, int depth) -> qint64 {
        if (depth > 2) return 0;
        const std::vector<Entry> entries =
            read_ifd(src, at, dst.little(), tag == kExifIfd ? std::initializer_list<quint16>{kInteropIfd}
                                                          : std::initializer_list<quint16>{});
        return writer.write(entries, 0, [&](quint16 t, qint64 a) { return self(self, t, a, depth + 1); });
    };
    bool any = false;
    for (const Entry& e : src_main) {
        if (e.sub_ifd < 0 || has_tag(main, e.tag)) continue;
        const qint64 at = child(child, e.tag, e.sub_ifd, 0);
        if (at <= 0) continue;
        Entry pointer{e.tag, 4, 1, QByteArray(4, '\0'), -1};
        for (int k = 0; k < 4; ++k) pointer.value[k] = char(quint32(at) >> (dst.little() ? 8 * k : 8 * (3 - k)));
        main.push_back(std::move(pointer));
        any = true;
    }
    for (const Entry& e : src_main)
        if (e.type == 2 && std::find(std::begin(kMainTextTags), std::end(kMainTextTags), e.tag) != std::end(kMainTextTags) &&
            !has_tag(main, e.tag)) {
            main.push_back(e);
            any = true;
        }
    if (!any) return std::nullopt;
    std::stable_sort(main.begin(), main.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    // The main directory is written anew after the rest, every value with
    // it, and the header pointed at it; the old one stays unreferenced.
    const qint64 new_main = writer.write(main, quint32(next_of_main), [](quint16, qint64) { return qint64(0); });
    if (new_main <= 0 || tiff.size() + appended.size() > 0xFFFFFFFFLL) return std::nullopt;
    QByteArray out = tiff + appended;
    for (int k = 0; k < 4; ++k) out[4 + k] = char(quint32(new_main) >> (dst.little() ? 8 * k : 8 * (3 - k)));
    return out;
}

}  // namespace image_io
