#pragma once
// The entropy-coded part of a sequential Huffman JPEG, shared by every
// reader and writer of it in this library: Huffman decode tables as the JPEG
// library builds them (and refuses them), the stuffed bytes taken out and put
// back, reading bits at any place of the data, and the restart markers found
// and renumbered when data is cut or joined. Nothing here keeps state between
// calls; everything is safe on any thread.
#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace jpeg_entropy {

// Bits a Huffman code is looked up by at once; longer codes are rare.
inline constexpr int kFastBits = 9;

struct DecodeTable {
    std::array<uint16_t, 1 << kFastBits> fast{};  // (length << 8) | symbol; 0 for longer codes
    std::array<int32_t, 17> maxcode{};            // largest code of each length, -1 when none
    std::array<int32_t, 17> offset{};             // a code's symbol index less the code
    std::array<uint8_t, 256> symbols{};
    // For an AC table, codes that fit kFastBits with their extra bits:
    // (value << 16) | (run << 8) | bits, the value 0 for an end of block
    // (run 0) or 16 zeros (run 15); 0 for the others.
    std::array<int32_t, 1 << kFastBits> ac{};
    bool defined = false;
};

// Builds `t` from a table as a DHT segment stores it: `counts[0..15]` codes of
// each length 1..16 and their `symbols` (at most 256, as many as the counts
// add up to). False for symbols the counts do not account for and, as the
// JPEG library refuses them, for counts that overfill a length's code space
// or leave it no room but the code of all 1-bits.
bool build(DecodeTable* t, const uint8_t* counts, std::span<const uint8_t> symbols);

// The symbol whose code starts the top of `window` and its length, or -1 for
// a code the table does not have.
inline int symbol(const DecodeTable& t, uint64_t window, int* len) {
    if (const unsigned e = t.fast[size_t(window >> (64 - kFastBits))]) {
        *len = int(e >> 8);
        return int(e & 0xFF);
    }
    for (int l = kFastBits + 1; l <= 16; ++l) {
        const auto code = int32_t(window >> (64 - l));
        if (code <= t.maxcode[size_t(l)]) {
            *len = l;
            return t.symbols[size_t(code + t.offset[size_t(l)])];
        }
    }
    return -1;
}

// The signed value of `s` extra bits `v` (s of 1..16).
inline int extend(uint64_t v, int s) {
    const int x = int(v);
    return x < (1 << (s - 1)) ? x - (1 << s) + 1 : x;
}

// Entropy-coded data with its stuffed bytes (0x00 after 0xFF) taken out.
struct Unstuffed {
    static constexpr qsizetype kSlack = 1024;  // zero bytes after the data, for reading ahead
    std::unique_ptr<uint8_t[]> bytes;
    qsizetype capacity = 0;  // of `bytes`, less the slack; kept for the next call
    uint64_t bits = 0;
    // Offset in the file of the 0xFF of the marker that ends the data (a
    // 0xFF followed by anything but 0x00, or by nothing); the file's size
    // when the data runs to the end.
    qsizetype marker = 0;
};

// Runs `job(0 .. count - 1)`, at once or in turn, all ended on return: the
// caller's own way onto its threads.
using RunAll = std::function<void(int count, const std::function<void(int)>& job)>;

// The data of `file` from offset `from` up to the next marker, in up to
// `pieces` pieces handed to `run` (in turn, on the calling thread, without
// it). `out`'s buffer is reused when it is large enough. Throws
// std::bad_alloc when memory runs out.
void unstuff(const QByteArray& file, qsizetype from, Unstuffed* out, int pieces = 1, const RunAll& run = {});

// The data from bit `pos` on, at the top; at least 57 bits are right. The
// slack after the data allows reading up to kSlack - 8 bytes past its end.
inline uint64_t peek(const uint8_t* d, uint64_t pos) {
    uint64_t w;
    std::memcpy(&w, d + (pos >> 3), 8);
    return __builtin_bswap64(w) << (pos & 7);
}

// Reads unstuffed data in order, bits past its end being zeros (as far as
// the slack goes: callers check `past_end` at least once a block).
struct BitReader {
    const uint8_t* data = nullptr;
    uint64_t pos = 0, bits = 0;

    BitReader() = default;
    explicit BitReader(const Unstuffed& u) : data(u.bytes.get()), bits(u.bits) {}
    uint32_t take(int n) {
        if (n == 0) return 0;
        const auto v = uint32_t(peek(data, pos) >> (64 - n));
        pos += uint64_t(n);
        return v;
    }
    // The next symbol, or -1 for a code the table does not have.
    int decode(const DecodeTable& t) {
        int len = 0;
        const int s = symbol(t, peek(data, pos), &len);
        if (s >= 0) pos += uint64_t(len);
        return s;
    }
    bool past_end() const { return pos > bits; }
    // At the end of the data: fewer than 8 bits left, all 1s, as an encoder
    // pads the last byte before a marker.
    bool padded_end() const {
        if (pos > bits || bits - pos >= 8) return false;
        const int left = int(bits - pos);
        return left == 0 || (peek(data, pos) >> (64 - left)) == (uint64_t(1) << left) - 1;
    }
};

// Reads the data of `file` from offset `from` up to its marker in order,
// unstuffed a window at a time, so that no copy of the whole data is held.
// Call `ensure` before each block: a block then never reads past the window.
class StreamReader {
public:
    StreamReader(const QByteArray& file, qsizetype from);
    // Reads on from offset `from` of the file, as if made anew.
    void start(qsizetype from);
    void ensure() {
        if (!_ended && _u.bits - _in.pos < uint64_t(kAhead) * 8) fill();
    }
    BitReader& in() { return _in; }
    // Once the data's end is in the window: the reader's padded_end, and the
    // marker that ended the data (as Unstuffed::marker).
    bool padded_end() {
        ensure();
        return _ended && _in.padded_end();
    }
    bool past_end() const { return _in.past_end(); }
    qsizetype marker() const { return _u.marker; }

    static constexpr qsizetype kWindow = 256 * 1024;  // bytes of the file unstuffed at once

private:
    static constexpr qsizetype kAhead = 512;  // more than a block's codes can take
    void fill();

    const QByteArray& _file;
    qsizetype _next;  // the file offset the next window starts at
    bool _ended = false;
    Unstuffed _u, _fresh;
    BitReader _in;
};

// Writes codes as the JPEG library does: bytes from the top, each 0xFF
// followed by a stuffed 0x00, the last byte before a marker filled with 1s.
// Appends to `out` from its current size; `done` trims it.
struct BitWriter {
    QByteArray& out;
    qsizetype pos;
    uint64_t acc = 0;
    int n = 0;  // pending bits in the low end of `acc`

    explicit BitWriter(QByteArray& o) : out(o), pos(o.size()) {}
    void reserve(qsizetype more) {
        if (pos + more > out.size()) out.resize(std::max(pos + more, out.size() + out.size() / 2));
    }
    void put(uint32_t value, int len) {
        acc = (acc << len) | value;
        n += len;
        if (n < 8) return;
        reserve(16);
        char* d = out.data();
        while (n >= 8) {
            n -= 8;
            const auto b = uint8_t(acc >> n);
            d[pos++] = char(b);
            if (b == 0xFF) d[pos++] = 0;
        }
    }
    // Pads the last byte with 1s.
    void flush() {
        if (n > 0) put((1u << (8 - n)) - 1, 8 - n);
        acc = 0;
    }
    void raw(const char* bytes, qsizetype len) {
        reserve(len);
        std::memcpy(out.data() + pos, bytes, size_t(len));
        pos += len;
    }
    void done() { out.resize(pos); }
};

// Restart markers: 0xFF then 0xD0 + the interval's number modulo 8.
inline bool is_restart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }
inline uint8_t restart_marker(int number) { return uint8_t(0xD0 + (number & 7)); }

// Offsets in `file` of the restart markers of the data from `from`, and where
// it ends (the EOI marker's offset, or the file's size without one); false
// when another marker comes before the end.
bool find_restarts(const QByteArray& file, qsizetype from, std::vector<qsizetype>* markers, qsizetype* end);

// Appends `data[from, to)` to `out` with the restart markers at `markers`
// (offsets in `data`, all within the range, in order) numbered on from `*next`.
void append_renumbered(QByteArray& out, const QByteArray& data, qsizetype from, qsizetype to,
                       std::span<const qsizetype> markers, int* next);

// Appends the restart marker numbered `*next` and counts it.
inline void append_restart(QByteArray& out, int* next) {
    out.append(char(0xFF));
    out.append(char(restart_marker((*next)++)));
}

}  // namespace jpeg_entropy
