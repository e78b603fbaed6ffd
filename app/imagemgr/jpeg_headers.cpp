/*
 * Reads the headers of a JPEG file up to its first scan and fills a Frame with the tables,
 * components and sampling a decoder needs. parse() walks the marker segments and hands table
 * segments to read_dht() and read_dqt(); the scan header then ties each component to tables that
 * must already be defined. It takes sequential Huffman files with one scan and no restart
 * interval, and returns false for others.
 */
#include "app/imagemgr/jpeg_headers.h"

#include <algorithm>
#include <cstring>

namespace jpeg_headers {

namespace {

// JPEG stores its 16-bit numbers high byte first: 0x01 0x2C gives 300.
int be16(const uchar* p) { return (p[0] << 8) | p[1]; }

bool build_huffman(Huffman* h, const uchar* counts, const uchar* symbols, int n) {
    std::memcpy(h->symbols.data(), symbols, size_t(n));
    h->fast.fill(0);
    h->ac.fill(0);
    int code = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
        const int c = counts[len - 1];
        // -1 marks a length without codes: no code value is as small as that.
        h->maxcode[size_t(len)] = -1;
        if (c) {
            // A code's symbol is found at offset + code. Counts of 0, 2, 1 give the codes 00, 01
            // and 100; for the last, offset is 2 - 4 = -2, so code 4 leads to symbol 2.
            h->offset[size_t(len)] = k - code;
            for (int i = 0; i < c; ++i, ++k, ++code) {
                if (len > kFastBits) continue;
                const int base = code << (kFastBits - len);
                const int run = symbols[k] >> 4, size = symbols[k] & 15;
                for (int j = 0; j < 1 << (kFastBits - len); ++j) {
                    h->fast[size_t(base + j)] = uint16_t((len << 8) | symbols[k]);
                    if (size == 0) {
                        // Without value bits the symbol either skips sixteen zeros (run 15) or
                        // ends the block, which is stored as run 0.
                        h->ac[size_t(base + j)] = ((run == 15 ? 15 : 0) << 8) | len;
                    } else if (len + size <= kFastBits) {
                        const int extra = (j >> (kFastBits - len - size)) & ((1 << size) - 1);
                        // A leading 0 bit means a negative value. With size 3, the bits 010 give 2
                        // - 8 + 1 = -5, while 101 stays 5.
                        const int value = extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
                        // The value sits in the upper 16 bits, the run above the low byte, and the
                        // bits used by code and value together in the low byte. The shift is done
                        // unsigned because the value may be negative.
                        h->ac[size_t(base + j)] = int32_t(uint32_t(value) << 16) | (run << 8) | (len + size);
                    }
                }
            }
            // A code of all ones is not allowed.
            if (code >= 1 << len) return false;
            h->maxcode[size_t(len)] = code - 1;
        }
        code <<= 1;
    }
    h->defined = true;
    return true;
}

// One segment may hold several tables, each with a class and number byte, 16 counts and then the
// symbols. A later table with the same class and number replaces the earlier one.
bool read_dht(const uchar* s, int len, Frame* f) {
    int i = 0;
    while (i < len) {
        if (i + 17 > len) return false;
        const int tc = s[i] >> 4, th = s[i] & 15;
        if (tc > 1 || th > 3) return false;
        int n = 0;
        for (int j = 0; j < 16; ++j) n += s[i + 1 + j];
        if (n > 256 || i + 17 + n > len) return false;
        Huffman* h = tc ? &f->ac[size_t(th)] : &f->dc[size_t(th)];
        if (!build_huffman(h, s + i + 1, s + i + 17, n)) return false;
        i += 17 + n;
    }
    return true;
}

// Each table is one byte of precision and number, then 64 values of one or two bytes. They arrive
// in zigzag order and are stored at the places kZigzag gives.
bool read_dqt(const uchar* s, int len, Frame* f) {
    int i = 0;
    while (i < len) {
        const int pq = s[i] >> 4, tq = s[i] & 15;
        if (pq > 1 || tq > 3) return false;
        const int bytes = pq ? 128 : 64;
        if (i + 1 + bytes > len) return false;
        for (int k = 0; k < 64; ++k)
            f->quant[size_t(tq)][size_t(kZigzag[size_t(k)])] =
                uint16_t(pq ? be16(s + i + 1 + 2 * k) : s[i + 1 + k]);
        f->quant_defined[size_t(tq)] = true;
        i += 1 + bytes;
    }
    return true;
}

}  // namespace

// `f` must come in fresh: the table flags and sampling maxima add to what it already holds. After
// a false return it may be partly filled.
bool parse(const QByteArray& data, Frame* f) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    bool frame = false, jfif = false, adobe = false;
    int transform = -1;
    std::array<int, 3> ids{};
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF) return false;
        const uchar m = p[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if ((m >= 0xD0 && m <= 0xD8) || m == 0x01) return false;  // out of place
        const int len = be16(p + i + 2);
        // The length counts its own two bytes but not the marker, so the contents are len - 2
        // bytes from i + 4 and the next segment starts at i + 2 + len.
        if (len < 2 || i + 2 + len > n) return false;
        const uchar* s = p + i + 4;
        const int body = len - 2;
        if (m == 0xC0 || m == 0xC1) {
            if (frame || body < 6) return false;
            f->count = s[5];
            if (s[0] != 8 || (f->count != 1 && f->count != 3) || body < 6 + 3 * f->count) return false;
            f->height = be16(s + 1);
            f->width = be16(s + 3);
            if (f->width <= 0 || f->height <= 0) return false;
            for (int c = 0; c < f->count; ++c) {
                Component& k = f->comp[size_t(c)];
                k.id = s[6 + 3 * c];
                k.h = s[7 + 3 * c] >> 4;
                k.v = s[7 + 3 * c] & 15;
                k.tq = s[8 + 3 * c];
                ids[size_t(c)] = k.id;
                if (k.h < 1 || k.h > 4 || k.v < 1 || k.v > 4 || k.tq > 3) return false;
            }
            frame = true;
        } else if (m >= 0xC2 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            return false;  // progressive, lossless or arithmetic coded
        } else if (m == 0xC4) {
            if (!read_dht(s, body, f)) return false;
        } else if (m == 0xDB) {
            if (!read_dqt(s, body, f)) return false;
        } else if (m == 0xDD) {
            if (body < 2 || be16(s) != 0) return false;  // restarts are the stripes' business
        } else if (m == 0xE0) {
            jfif = jfif || (body >= 5 && std::memcmp(s, "JFIF\0", 5) == 0);
        } else if (m == 0xEE) {
            if (body >= 12 && std::memcmp(s, "Adobe", 5) == 0) {
                adobe = true;
                transform = s[11];
            }
        } else if (m == 0xDA) {
            if (!frame || body < 1) return false;
            const int ns = s[0];
            if (ns != f->count || body < 1 + 2 * ns + 3) return false;
            std::array<Component, 3> ordered;
            for (int c = 0; c < ns; ++c) {
                // The scan may name the components in another order than the frame did, so each is
                // looked up by its id.
                const auto it = std::find(ids.begin(), ids.begin() + f->count, s[1 + 2 * c]);
                if (it == ids.begin() + f->count) return false;
                Component k = f->comp[size_t(it - ids.begin())];
                k.td = s[2 + 2 * c] >> 4;
                k.ta = s[2 + 2 * c] & 15;
                if (k.td > 3 || k.ta > 3 || !f->dc[size_t(k.td)].defined || !f->ac[size_t(k.ta)].defined ||
                    !f->quant_defined[size_t(k.tq)])
                    return false;
                ordered[size_t(c)] = k;
            }
            // With as many scan entries as components and no id twice, each component of the frame
            // is in the scan exactly once. Two frame components sharing an id also fail here,
            // since the lookup finds the first both times.
            for (int c = 0; c < ns; ++c)
                for (int d = 0; d < c; ++d)
                    if (ordered[size_t(c)].id == ordered[size_t(d)].id) return false;
            const uchar* e = s + 1 + 2 * ns;
            if (e[0] != 0 || e[1] != 63 || e[2] != 0) return false;  // one sequential scan
            f->comp = ordered;
            if (f->count == 1) {
                // One component is coded block by block, whatever its sampling.
                f->comp[0].h = f->comp[0].v = 1;
            }
            for (int c = 0; c < f->count; ++c) {
                f->hmax = std::max(f->hmax, f->comp[size_t(c)].h);
                f->vmax = std::max(f->vmax, f->comp[size_t(c)].v);
            }
            // As the JPEG library reads the colour space of three components.
            f->rgb = f->count == 3 &&
                     (adobe ? transform == 0
                            : !jfif && ids[0] == 'R' && ids[1] == 'G' && ids[2] == 'B');
            // The coded picture data starts right after the scan header; nothing of it is checked
            // here.
            f->scan = i + 2 + len;
            return true;
        }
        i += 2 + len;
    }
    return false;
}


}  // namespace jpeg_headers
