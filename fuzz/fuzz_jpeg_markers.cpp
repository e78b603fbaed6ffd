// The marker walk over any bytes: what it lists lies inside the file.
#include "fuzz_target.h"
#include "jpeg_seeds.h"
#include "image/jpeg_markers.h"

std::vector<QByteArray> fuzz::seeds() { return jpeg_seeds(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(bytes);
    if (!mk) return 0;
    // Starts after the two-byte SOI marker. A segment at offset 2 with length 16 ends at 2 + 2 +
    // 16 = 20, the lowest offset the next may have: gaps pass, overlaps do not.
    qsizetype at = 2;
    for (const jpeg_markers::Segment& s : mk->segments) {
        fuzz::require(s.offset >= at && s.offset + 2 + s.length <= qsizetype(size), "a segment inside the file");
        at = s.offset + 2 + s.length;
    }
    // Here `at` is the end of the last segment listed, so no gap is allowed before the data.
    fuzz::require(mk->data == at, "the data right after the scan header");
    for (const jpeg_markers::HuffmanTable& t : mk->huffman) {
        int n = 0;
        // Code lengths run from 1 to 16, so index 0 is left out of the sum.
        for (int i = 1; i <= 16; ++i) n += t.bits[size_t(i)];
        fuzz::require(n == int(t.values.size()) && n <= 256 && t.cls <= 1 && t.slot <= 3, "a Huffman table as stored");
    }
    for (const jpeg_markers::QuantTable& t : mk->quant)
        fuzz::require(t.precision <= 1 && t.slot <= 3, "a quantisation table as stored");
    fuzz::require(!mk->frame.components.empty(), "a frame before the scan");
    return 0;
}
