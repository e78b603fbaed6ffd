#include "image/jpeg_huffman.h"

#include "image/jpeg_entropy.h"
#include "image/jpeg_markers.h"

#include <algorithm>
#include <new>

namespace jpeg_huffman {

namespace {

using u8 = std::uint8_t;
using jpeg_entropy::BitWriter;
using jpeg_entropy::DecodeTable;

// libjpeg starts its search for the smallest count below this; a table whose
// counts add up to it is left to libjpeg itself.
constexpr std::uint64_t kCountCeiling = 1000000000ULL;
// The longest code length libjpeg counts before it limits them to 16.
constexpr int kMaxCount = 32;

struct Encoder {
    std::array<std::uint16_t, 256> code{};
    std::array<u8, 256> size{};

    void build(const Table& t) {
        std::uint32_t c = 0;
        size_t k = 0;
        for (int len = 1; len <= 16; ++len) {
            for (int i = 0; i < t.bits[len]; ++i, ++k, ++c) {
                code[t.values[k]] = std::uint16_t(c);
                size[t.values[k]] = u8(len);
            }
            c <<= 1;
        }
    }
};

struct ScanComponent {
    int blocks_h = 1;
    int blocks_v = 1;
    int dc = 0;  // table slots
    int ac = 0;
};

struct Scan {
    std::vector<ScanComponent> comps;
    long mcus = 0;
    int restart = 0;  // MCUs per interval, 0 for none
    qsizetype data = 0;  // offset in the file where the entropy-coded data starts
};

// Tables by class (0 DC, 1 AC) and slot (0..3).
template <class T>
using BySlot = std::array<std::array<T, 4>, 2>;

// Runs over every symbol of the scan with its extra bits. Pass 1 counts
// (`Write` false), pass 2 writes each symbol with the new codes. False for a
// stream that does not decode exactly to its end.
template <bool Write>
bool walk(const QByteArray& file, const Scan& scan, const BySlot<DecodeTable>& dec,
          BySlot<std::array<std::uint64_t, 257>>* counts, const BySlot<Encoder>* enc, BitWriter* out) {
    const u8* const p = reinterpret_cast<const u8*>(file.constData());
    jpeg_entropy::StreamReader stream(file, scan.data);
    jpeg_entropy::BitReader& in = stream.in();
    int next_restart = 0;
    for (long m = 0; m < scan.mcus; ++m) {
        if (scan.restart > 0 && m > 0 && m % scan.restart == 0) {
            // The interval ends in its padding, right at the restart marker
            // it is due.
            const u8 marker = jpeg_entropy::restart_marker(next_restart);
            if (!stream.padded_end()) return false;
            const qsizetype at = stream.marker();
            if (at + 1 >= file.size() || p[at + 1] != marker) return false;
            if constexpr (Write) {
                out->flush();
                const char rst[2] = {char(0xFF), char(marker)};
                out->raw(rst, 2);
            }
            stream.start(at + 2);
            ++next_restart;
        }
        for (const ScanComponent& c : scan.comps) {
            const DecodeTable& dcd = dec[0][size_t(c.dc)];
            const DecodeTable& acd = dec[1][size_t(c.ac)];
            for (int b = c.blocks_h * c.blocks_v; b > 0; --b) {
                stream.ensure();
                const int s = in.decode(dcd);
                if (s < 0 || s > 15) return false;
                const std::uint32_t extra = in.take(s);
                if constexpr (Write) {
                    const Encoder& e = (*enc)[0][size_t(c.dc)];
                    out->put(e.code[size_t(s)], e.size[size_t(s)]);
                    out->put(extra, s);
                } else {
                    ++(*counts)[0][size_t(c.dc)][size_t(s)];
                }
                for (int k = 1; k < 64;) {
                    const int rs = in.decode(acd);
                    if (rs < 0) return false;
                    const int run = rs >> 4;
                    const int size = rs & 15;
                    if (size == 0 && run != 15 && run != 0) return false;
                    const std::uint32_t bits = in.take(size);
                    if constexpr (Write) {
                        const Encoder& e = (*enc)[1][size_t(c.ac)];
                        out->put(e.code[size_t(rs)], e.size[size_t(rs)]);
                        out->put(bits, size);
                    } else {
                        ++(*counts)[1][size_t(c.ac)][size_t(rs)];
                    }
                    if (rs == 0) break;  // end of block
                    k += run + 1;
                    if (k > 64) return false;
                }
                // Bits past the data are no block's (and reading on would
                // leave the slack behind it).
                if (in.past_end()) return false;
            }
        }
    }
    // The picture ends right after the data: its last two bytes are the end marker.
    if (!stream.padded_end() || stream.marker() != file.size() - 2) return false;
    if constexpr (Write) out->flush();
    return true;
}

// One DHT segment holding the tables `which`, in that order.
void append_dht(QByteArray& out, const std::vector<std::pair<int, int>>& which, const BySlot<Table>& tables) {
    int len = 2;
    for (const auto& [cls, slot] : which) len += 17 + int(tables[size_t(cls)][size_t(slot)].values.size());
    out.append(char(0xFF)).append(char(0xC4)).append(char(len >> 8)).append(char(len & 0xFF));
    for (const auto& [cls, slot] : which) {
        const Table& t = tables[size_t(cls)][size_t(slot)];
        out.append(char((cls << 4) | slot));
        for (int i = 1; i <= 16; ++i) out.append(char(t.bits[size_t(i)]));
        out.append(reinterpret_cast<const char*>(t.values.data()), qsizetype(t.values.size()));
    }
}

}  // namespace

std::optional<Table> optimal_table(const std::array<std::uint64_t, 257>& counts) {
    // Huffman's procedure with one extra symbol of count 1, which takes the
    // longest code: so no real symbol gets a code of all 1-bits.
    std::array<std::uint64_t, 257> freq = counts;
    freq[256] = 1;
    std::array<int, 257> codesize{};
    std::array<int, 257> others;
    others.fill(-1);
    for (;;) {
        // The smallest count, then the next smallest; ties go to the larger symbol.
        int c1 = -1;
        std::uint64_t v = kCountCeiling;
        for (int i = 0; i <= 256; ++i)
            if (freq[size_t(i)] && freq[size_t(i)] <= v) {
                v = freq[size_t(i)];
                c1 = i;
            }
        int c2 = -1;
        v = kCountCeiling;
        for (int i = 0; i <= 256; ++i)
            if (freq[size_t(i)] && freq[size_t(i)] <= v && i != c1) {
                v = freq[size_t(i)];
                c2 = i;
            }
        if (c2 < 0) break;
        freq[size_t(c1)] += freq[size_t(c2)];
        freq[size_t(c2)] = 0;
        // Every symbol in both branches moves one level down.
        ++codesize[size_t(c1)];
        while (others[size_t(c1)] >= 0) {
            c1 = others[size_t(c1)];
            ++codesize[size_t(c1)];
        }
        others[size_t(c1)] = c2;
        ++codesize[size_t(c2)];
        while (others[size_t(c2)] >= 0) {
            c2 = others[size_t(c2)];
            ++codesize[size_t(c2)];
        }
    }
    // libjpeg counts lengths up to 32 and gives up beyond.
    std::array<int, kMaxCount + 1> bits{};
    for (int i = 0; i <= 256; ++i) {
        if (codesize[size_t(i)] > kMaxCount) return std::nullopt;
        if (codesize[size_t(i)]) ++bits[size_t(codesize[size_t(i)])];
    }
    // Longer than 16: a pair of codes of the longest length gives way to one
    // code a level up and two below the deepest shorter length that has a code.
    for (int i = kMaxCount; i > 16; --i) {
        while (bits[size_t(i)] > 0) {
            int j = i - 2;
            while (bits[size_t(j)] == 0) --j;
            bits[size_t(i)] -= 2;
            ++bits[size_t(i - 1)];
            bits[size_t(j + 1)] += 2;
            --bits[size_t(j)];
        }
    }
    // The extra symbol's code goes.
    int longest = 16;
    while (longest > 0 && bits[size_t(longest)] == 0) --longest;
    if (longest > 0) --bits[size_t(longest)];
    Table t;
    for (int i = 1; i <= 16; ++i) t.bits[size_t(i)] = u8(bits[size_t(i)]);
    for (int len = 1; len <= kMaxCount; ++len)
        for (int s = 0; s < 256; ++s)
            if (codesize[size_t(s)] == len) t.values.push_back(u8(s));
    return t;
}

std::optional<QByteArray> optimized(const QByteArray& jpeg) try {
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(jpeg);
    // Every table whole: libjpeg refuses a DQT or DHT segment whose length
    // does not hold its tables exactly.
    if (!mk || !mk->huffman_ok || !mk->quant_ok) return std::nullopt;
    const u8* const file = reinterpret_cast<const u8*>(jpeg.constData());
    const u8* const file_end = file + jpeg.size();

    // Only the segments the encoder writes, one right after another.
    qsizetype at = 2;
    for (const jpeg_markers::Segment& seg : mk->segments) {
        const u8 m = seg.marker;
        if (seg.offset != at) return std::nullopt;  // fill bytes
        // Progressive, lossless, arithmetic, hierarchical or a stray restart.
        if ((m >= 0xC2 && m <= 0xCF && m != 0xC4) || (m >= 0xD0 && m <= 0xD9) || m < 0xC0 || m == 0xFF ||
            m == 0xDC || m == 0xDE || m == 0xDF || (m >= 0xF0 && m <= 0xFD))
            return std::nullopt;
        if (m == 0xDD && seg.length != 4) return std::nullopt;
        at = seg.offset + 2 + seg.length;
    }

    const jpeg_markers::Frame& frame = mk->frame;
    const int nf = int(frame.components.size());
    if (frame.precision != 8 || frame.width == 0 || frame.height == 0 || nf > 4 ||
        mk->segments[size_t(frame.segment)].length != 8 + 3 * nf)
        return std::nullopt;
    int hmax = 1;
    int vmax = 1;
    for (const jpeg_markers::FrameComponent& f : frame.components) {
        if (f.h < 1 || f.h > 4 || f.v < 1 || f.v > 4) return std::nullopt;
        // Its quantisation table is one a DQT defined.
        const auto defines = [&](const jpeg_markers::QuantTable& q) { return q.slot == f.tq; };
        if (f.tq > 3 || std::none_of(mk->quant.begin(), mk->quant.end(), defines)) return std::nullopt;
        hmax = std::max(hmax, f.h);
        vmax = std::max(vmax, f.v);
    }

    BySlot<std::optional<Table>> tables;
    for (const jpeg_markers::HuffmanTable& h : mk->huffman) {
        std::optional<Table>& t = tables[size_t(h.cls)][size_t(h.slot)];
        if (t) return std::nullopt;
        t = Table{h.bits, h.values};
    }

    const jpeg_markers::Scan& sos = mk->scan;
    const int ns = int(sos.components.size());
    if (ns != nf || mk->segments.back().length != 2 + 1 + 2 * ns + 3) return std::nullopt;
    if (sos.ss != 0 || sos.se != 63 || sos.ah != 0 || sos.al != 0) return std::nullopt;
    Scan scan;
    scan.restart = mk->restart_interval;
    std::vector<bool> seen(size_t(nf), false);
    for (size_t i = 0; i < sos.components.size(); ++i) {
        const jpeg_markers::ScanComponent& c = sos.components[i];
        // The scan codes the components in the frame's order, as libjpeg
        // asks of a single scan of them all.
        if (frame.components[i].id != c.id || seen[i]) return std::nullopt;
        seen[i] = true;
        ScanComponent sc;
        sc.dc = c.td;
        sc.ac = c.ta;
        if (sc.dc > 3 || sc.ac > 3 || !tables[0][size_t(sc.dc)] || !tables[1][size_t(sc.ac)]) return std::nullopt;
        // One component alone is coded block by block, not in MCUs.
        sc.blocks_h = ns == 1 ? 1 : frame.components[i].h;
        sc.blocks_v = ns == 1 ? 1 : frame.components[i].v;
        scan.comps.push_back(sc);
    }
    const int width = frame.width;
    const int height = frame.height;
    if (ns == 1) {
        const long cols = ((long(width) * frame.components[0].h + hmax - 1) / hmax + 7) / 8;
        const long rows = ((long(height) * frame.components[0].v + vmax - 1) / vmax + 7) / 8;
        scan.mcus = cols * rows;
    } else {
        scan.mcus = ((width + 8 * hmax - 1) / (8 * hmax)) * long((height + 8 * vmax - 1) / (8 * vmax));
    }
    scan.data = mk->data;
    // The scan's data runs to the end of the picture, the last two bytes.
    if (file_end - (file + scan.data) < 2 || file_end[-2] != 0xFF || file_end[-1] != 0xD9) return std::nullopt;

    // Every table is one the scan uses: optimised coding writes no others.
    BySlot<bool> used{};
    for (const ScanComponent& c : scan.comps) {
        used[0][size_t(c.dc)] = true;
        used[1][size_t(c.ac)] = true;
    }
    BySlot<DecodeTable> decoders;
    for (size_t cls = 0; cls < 2; ++cls)
        for (size_t slot = 0; slot < 4; ++slot) {
            if (tables[cls][slot].has_value() != used[cls][slot]) return std::nullopt;
            // A DC symbol is a count of bits, 15 at most: libjpeg refuses
            // a DC table with any other.
            if (cls == 0 && tables[cls][slot] &&
                std::any_of(tables[cls][slot]->values.begin(), tables[cls][slot]->values.end(),
                            [](u8 v) { return v > 15; }))
                return std::nullopt;
            const std::optional<Table>& t = tables[cls][slot];
            if (t && !jpeg_entropy::build(&decoders[cls][slot], t->bits.data() + 1, t->values)) return std::nullopt;
        }

    BySlot<std::array<std::uint64_t, 257>> counts{};
    if (!walk<false>(jpeg, scan, decoders, &counts, nullptr, nullptr)) return std::nullopt;

    BySlot<Table> best;
    BySlot<Encoder> encoders;
    for (size_t cls = 0; cls < 2; ++cls)
        for (size_t slot = 0; slot < 4; ++slot) {
            if (!used[cls][slot]) continue;
            std::uint64_t total = 0;
            for (std::uint64_t c : counts[cls][slot]) total += c;
            if (total + 1 >= kCountCeiling) return std::nullopt;
            std::optional<Table> t = optimal_table(counts[cls][slot]);
            if (!t) return std::nullopt;
            best[cls][slot] = *std::move(t);
            encoders[cls][slot].build(best[cls][slot]);
        }

    QByteArray out;
    out.reserve(jpeg.size());
    out.append(reinterpret_cast<const char*>(file), 2);
    for (size_t k = 0; k < mk->segments.size(); ++k) {
        const jpeg_markers::Segment& seg = mk->segments[k];
        if (seg.marker != 0xC4) {
            out.append(jpeg.constData() + seg.offset, 2 + seg.length);
            continue;
        }
        std::vector<std::pair<int, int>> which;
        for (const jpeg_markers::HuffmanTable& h : mk->huffman)
            if (h.segment == int(k)) which.emplace_back(h.cls, h.slot);
        append_dht(out, which, best);
    }
    BitWriter writer(out);
    if (!walk<true>(jpeg, scan, decoders, nullptr, &encoders, &writer)) return std::nullopt;
    const char eoi[2] = {char(0xFF), char(0xD9)};
    writer.raw(eoi, 2);
    writer.done();
    return out;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

}  // namespace jpeg_huffman
