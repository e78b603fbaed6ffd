// The EXIF block's readers over any bytes: the orientation, the block made
// to fit upright pixels (patched in place, so never of another size), and
// the block carried into a TIFF (the file only grows, its header kept). All
// read TIFF directories through the one shared reader.
#include "fuzz_target.h"
#include "image/exif_block.h"
#include "image/tiff_exif.h"

namespace {

// TIFF bytes of one byte order, written number by number.
struct Out {
    bool little = true;
    QByteArray b;
    Out& n(quint32 v, int size) {
        for (int i = 0; i < size; ++i) b.append(char(v >> (little ? 8 * i : 8 * (size - 1 - i))));
        return *this;
    }
    Out& entry(quint16 tag, quint16 type, quint32 count, quint32 value) {
        n(tag, 2).n(type, 2).n(count, 4);
        // A SHORT value stands in the first two bytes of the field.
        if (type == 3 && count == 1) return n(value, 2).n(0, 2);
        return n(value, 4);
    }
};

Out header(bool little) {
    Out t{little, little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)};
    return t.n(8, 4);
}

// A camera's block: main directory (orientation, size, make, Exif and GPS
// pointers, a link to the thumbnail's directory), the Exif directory with a
// rational, the pixel size, a maker note that is a plain directory and an
// interoperability pointer, the GPS directory and the thumbnail's.
QByteArray camera_block(bool little) {
    Out t = header(little);
    // Offsets laid out by hand: main at 8 (7 entries: 2 + 84 + 4 = 90 bytes).
    const quint32 make = 98, exif = 104, note = 168, gps = 194, interop = 212, ifd1 = 230, thumb = 260;
    t.n(7, 2)
        .entry(0x0100, 3, 1, 64)
        .entry(0x0101, 3, 1, 48)
        .entry(0x010F, 2, 6, make)
        .entry(0x0112, 3, 1, 6)
        .entry(0x0131, 2, 4, 0x00414141)
        .entry(0x8769, 4, 1, exif)
        .entry(0x8825, 4, 1, gps)
        .n(ifd1, 4);
    t.b.append("Morel", 6);  // 98..104
    // The Exif directory at 104: 4 entries (2 + 48 + 4 = 54 bytes) to 158.
    t.n(4, 2)
        .entry(0x829A, 5, 1, 160)    // ExposureTime, 1/250 at 160
        .entry(0x927C, 7, 26, note)  // MakerNote, 26 bytes at 168
        .entry(0xA002, 4, 1, 64)
        .entry(0xA005, 4, 1, interop)
        .n(0, 4);
    t.b.append(QByteArray(2, '\0'));
    t.n(1, 4).n(250, 4);  // 160..168
    // The maker note: a directory of one entry whose two LONGs stand after
    // it, found by their offset from the block's start.
    t.n(1, 2).entry(0x0001, 4, 2, note + 18).n(0, 4).n(7, 4).n(9, 4);  // 168..194
    t.n(1, 2).entry(0x0000, 1, 4, 0x00000302).n(0, 4);  // GPS version, 194..212
    t.n(1, 2).entry(0x0001, 2, 4, 0x00383952).n(0, 4);  // "R98", 212..230
    // The thumbnail's directory: JPEGInterchangeFormat and its length.
    t.n(2, 2).entry(0x0201, 4, 1, thumb).entry(0x0202, 4, 1, 8).n(0, 4);  // 230..260
    t.b.append(QByteArray("\xff\xd8\xff\xd9thmb", 8));
    fuzz::require(t.b.size() == qsizetype(thumb) + 8, "the seed laid out as planned");
    return t.b;
}

// A one-pixel grey TIFF as a saver writes one: what a block is carried into.
QByteArray small_tiff(bool little) {
    Out t = header(little);
    t.n(8, 2)
        .entry(0x0100, 3, 1, 1)
        .entry(0x0101, 3, 1, 1)
        .entry(0x0102, 3, 1, 8)
        .entry(0x0103, 3, 1, 1)
        .entry(0x0106, 3, 1, 1)
        .entry(0x0111, 4, 1, 8 + 2 + 8 * 12 + 4)
        .entry(0x0116, 3, 1, 1)
        .entry(0x0117, 4, 1, 1)
        .n(0, 4);
    t.b.append('\x80');
    return t.b;
}

}  // namespace

std::vector<QByteArray> fuzz::seeds() {
    std::vector<QByteArray> out;
    for (const bool little : {true, false}) {
        out.push_back(exif_block::with_prefix(camera_block(little)));
        out.push_back(camera_block(little));  // as PNG keeps it
    }
    for (const QByteArray& seed : out) {
        fuzz::require(image_io::exif_orientation(seed) == 6, "a seed's orientation read");
        fuzz::require(image_io::exif_for_upright(seed, 48, 64).size() == exif_block::with_prefix(seed).size(),
                      "a seed made upright");
        const std::optional<QByteArray> with = image_io::tiff_with_exif(small_tiff(true), seed);
        fuzz::require(with && with->size() > 300, "a seed carried into a TIFF whole");
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const int orientation = image_io::exif_orientation(bytes);
    fuzz::require(orientation >= 1 && orientation <= 8, "an orientation of 1 to 8");
    const QByteArray upright = image_io::exif_for_upright(bytes, 48, 64);
    if (!upright.isEmpty()) {
        fuzz::require(exif_block::has_prefix(upright), "the block made upright starts with its prefix");
        fuzz::require(upright.size() == exif_block::with_prefix(bytes).size(), "the block patched in place");
        // Again: in place too, or refused when the thumbnail's pixels lay over the main directory.
        const QByteArray again = image_io::exif_for_upright(upright, 48, 64);
        fuzz::require(again.isEmpty() || again.size() == upright.size(), "patched again in place");
    }
    for (const bool little : {true, false}) {
        const QByteArray tiff = small_tiff(little);
        if (const std::optional<QByteArray> with = image_io::tiff_with_exif(tiff, bytes)) {
            fuzz::require(with->size() > tiff.size() && with->left(4) == tiff.left(4), "the TIFF only grows");
            fuzz::require(with->mid(8, tiff.size() - 8) == tiff.mid(8), "nothing the saver wrote moves");
        }
    }
    return 0;
}
