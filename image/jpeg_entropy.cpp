/*
 * Turns counts and symbols into lookup tables, then strips stuffed bytes so that codes can be read
 * as one run of bits. The stripping measures before it copies: each piece's kept bytes are
 * counted, the sums give its place in the output, and pieces can then be copied independently. The
 * stream reader repeats this a window at a time, carrying the unread tail to the front of its
 * buffer. Restart markers are handled on the raw, still stuffed bytes, since their offsets are
 * file offsets.
 */
#include "image/jpeg_entropy.h"

namespace jpeg_entropy {

// Codes are handed out by counting up within a length and doubling when the length grows.
// `defined` is set only at the end, while a refused table may already be partly overwritten.
bool build(DecodeTable* t, const uint8_t* counts, std::span<const uint8_t> symbols) {
    int total = 0;
    for (int len = 0; len < 16; ++len) total += counts[len];
    // Symbols the counts do not account for, or codes without one.
    if (total > 256 || size_t(total) != symbols.size()) return false;
    std::copy(symbols.begin(), symbols.end(), t->symbols.begin());
    t->fast.fill(0);
    t->ac.fill(0);
    int code = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
        const int c = counts[len - 1];
        t->maxcode[size_t(len)] = -1;
        // Turns a code into its symbol index by one addition. With two codes of length 2 and none
        // shorter, length 3 starts at code 4 and index 2, so the offset is -2.
        t->offset[size_t(len)] = k - code;
        if (c) {
            for (int i = 0; i < c; ++i, ++k, ++code) {
                // A code past the length's space fails below; it has no place in `fast`.
                if (len > kFastBits || code >= (1 << len)) continue;
                // A short code owns every index that begins with it: code 01 of length 2 fills 128
                // to 255, whatever the 7 bits after it are.
                const int base = code << (kFastBits - len);
                const int run = symbols[size_t(k)] >> 4, size = symbols[size_t(k)] & 15;
                for (int j = 0; j < 1 << (kFastBits - len); ++j) {
                    t->fast[size_t(base + j)] = uint16_t((len << 8) | symbols[size_t(k)]);
                    if (size == 0) {
                        t->ac[size_t(base + j)] = ((run == 15 ? 15 : 0) << 8) | len;
                    } else if (len + size <= kFastBits) {
                        // The extra bits follow the code within the index. For length 2 and size
                        // 3, `j` has 7 bits and its top 3 count: 010 gives -5, stored with 5 bits
                        // to consume.
                        const int extra = (j >> (kFastBits - len - size)) & ((1 << size) - 1);
                        t->ac[size_t(base + j)] = int32_t(uint32_t(extend(uint64_t(extra), size)) << 16) |
                                                  (run << 8) | (len + size);
                    }
                }
            }
            // The code of all 1-bits is not allowed: the JPEG library refuses
            // a table that needs it.
            if (code >= 1 << len) return false;
            t->maxcode[size_t(len)] = code - 1;
        }
        code <<= 1;
    }
    t->defined = true;
    return true;
}

void unstuff(const QByteArray& file, qsizetype from, Unstuffed* out, int pieces_wanted, const RunAll& run_all) {
    const auto run = [&](int count, const std::function<void(int)>& job) {
        if (run_all && count > 1) {
            run_all(count, job);
        } else {
            for (int i = 0; i < count; ++i) job(i);
        }
    };
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype n = file.size();
    // Pieces are not cut below 4096 bytes unless there is just one: 10000 bytes with 8 wanted make
    // 2.
    const int count = int(std::clamp<qsizetype>((n - from) / 4096, 1, std::max(pieces_wanted, 1)));
    struct Piece {
        qsizetype from = 0, to = 0;
        qsizetype end = -1;  // a marker's first byte, when one is in the piece
        qsizetype kept = 0, at = 0;
    };
    std::vector<Piece> pieces(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        pieces[size_t(i)].from = from + (n - from) * i / count;
        pieces[size_t(i)].to = from + (n - from) * (i + 1) / count;
    }
    // A byte is dropped when it is 0x00 after 0xFF; a 0xFF followed by
    // anything else (or by nothing) starts a marker, which ends the data.
    const auto dropped = [&](qsizetype i) { return i > from && p[i] == 0 && p[i - 1] == 0xFF; };
    run(count, [&](int i) {
        Piece& piece = pieces[size_t(i)];
        qsizetype drops = 0;
        for (qsizetype k = piece.from; k < piece.to;) {
            const void* hit = std::memchr(p + k, 0xFF, size_t(piece.to - k));
            if (!hit) break;
            k = static_cast<const uchar*>(hit) - p;
            if (k + 1 >= n || p[k + 1] != 0) {
                piece.end = k;
                break;
            }
            // A stuffed zero just past the piece's end belongs to the next piece, which counts it
            // through `dropped` below; counting it here too would shift the later output.
            if (k + 1 < piece.to) ++drops;
            k += 2;
        }
        if (piece.from < piece.to && dropped(piece.from)) ++drops;
        piece.kept = (piece.end >= 0 ? piece.end : piece.to) - piece.from - drops;
    });
    // Pieces after the first one holding a marker add nothing, even if they found markers of their
    // own.
    qsizetype size = 0, end = n;
    for (Piece& piece : pieces) {
        piece.at = size;
        size += piece.kept;
        if (piece.end >= 0) {
            end = piece.end;
            break;
        }
    }
    if (out->capacity < size || !out->bytes) {
        out->bytes.reset(new uint8_t[size_t(size + Unstuffed::kSlack)]);
        out->capacity = size;
    }
    uint8_t* d = out->bytes.get();
    run(count, [&](int i) {
        const Piece& piece = pieces[size_t(i)];
        // Also keeps `dropped` from reading past the file when there is no data at all.
        if (piece.from >= end) return;
        const qsizetype stop = std::min(piece.to, end);
        uint8_t* o = d + piece.at;
        qsizetype k = piece.from;
        if (dropped(k)) ++k;
        while (k < stop) {
            const void* hit = std::memchr(p + k, 0xFF, size_t(stop - k));
            const qsizetype ff = hit ? static_cast<const uchar*>(hit) - p : stop;
            // The run takes the 0xFF along, as it is data; only the zero after it is skipped. 12
            // FF 00 34 is copied as 12 FF, then 34.
            const qsizetype run_bytes = std::min(ff + 1, stop) - k;
            std::memcpy(o, p + k, size_t(run_bytes));
            o += run_bytes;
            k += run_bytes;
            if (k < stop && dropped(k)) ++k;
        }
    });
    // The buffer may be new and unset, or hold bytes of an earlier, longer call.
    std::memset(d + size, 0, size_t(Unstuffed::kSlack));
    out->bits = uint64_t(size) * 8;
    out->marker = end;
}

// Only a reference to `file` is kept, so it must outlive the reader. The buffer fits a whole
// window behind the unread tail, which `ensure` lets be 512 bytes at most.
StreamReader::StreamReader(const QByteArray& file, qsizetype from) : _file(file) {
    _u.bytes.reset(new uint8_t[size_t(kAhead + kWindow + Unstuffed::kSlack)]);
    _u.capacity = kAhead + kWindow;
    start(from);
}

void StreamReader::start(qsizetype from) {
    _next = from;
    _ended = false;
    // Zeroed before the reader is made, so that `fill` finds no old bytes to keep.
    _u.bits = 0;
    _in = BitReader(_u);
    fill();
}

void StreamReader::fill() {
    // The bytes not yet read go to the front, the next window after them.
    const qsizetype at = qsizetype(_in.pos >> 3);
    const qsizetype kept = qsizetype(_u.bits >> 3) - at;
    uint8_t* d = _u.bytes.get();
    std::memmove(d, d + at, size_t(kept));
    // The byte offset went with the move; the bit within the byte stays. Position 8005 becomes bit
    // 5 of the new first byte.
    _in.pos &= 7;
    // A window ends before a 0xFF, whose meaning lies in the byte after it.
    const auto* p = reinterpret_cast<const uchar*>(_file.constData());
    const qsizetype n = _file.size();
    qsizetype to = std::min(n, _next + kWindow);
    if (to < n && p[to - 1] == 0xFF) --to;
    // A view cut at `to`, not a copy: it starts at the file's first byte, so the marker found is
    // still a file offset.
    unstuff(QByteArray::fromRawData(_file.constData(), to), _next, &_fresh);
    const qsizetype got = qsizetype(_fresh.bits >> 3);
    std::memcpy(d + kept, _fresh.bytes.get(), size_t(got));
    std::memset(d + kept + got, 0, size_t(Unstuffed::kSlack));
    _u.bits = uint64_t(kept + got) * 8;
    _in.bits = _u.bits;
    // A marker equal to `to` only means that the window ran out, unless the file ends there too.
    if (_fresh.marker < to || to == n) {
        _ended = true;
        _u.marker = _fresh.marker;
    }
    _next = to;
}

bool find_restarts(const QByteArray& file, qsizetype from, std::vector<qsizetype>* markers, qsizetype* end) {
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype n = file.size();
    *end = n;
    qsizetype i = from;
    while (i + 1 < n) {
        // The last byte is left out of the search, so `p[k + 1]` exists for whatever is found.
        const void* hit = std::memchr(p + i, 0xFF, size_t(n - 1 - i));
        if (!hit) break;
        const qsizetype k = static_cast<const uchar*>(hit) - p;
        const uchar m = p[k + 1];
        if (is_restart(m)) {
            markers->push_back(k);
        } else if (m == 0xD9) {
            *end = k;
            return true;
        } else if (m != 0x00) {
            if (m == 0xFF) {
                // The second 0xFF may itself start the marker, so it is looked at again: for FF FF
                // D3 the offset recorded is that of the second FF.
                i = k + 1;
                continue;
            }
            return false;
        }
        i = k + 2;
    }
    return true;
}

void append_renumbered(QByteArray& out, const QByteArray& data, qsizetype from, qsizetype to,
                       std::span<const qsizetype> markers, int* next) {
    // Where the copy begins in `out`: with base 100 and `from` 40, a marker at 52 has its number
    // byte at 113.
    const qsizetype base = out.size();
    out.append(data.constData() + from, to - from);
    char* d = out.data();
    for (const qsizetype m : markers) d[base + m - from + 1] = char(restart_marker((*next)++));
}

}  // namespace jpeg_entropy
