/*
 * Steps through a JPEG's segments from SOI to the first SOS and gathers what their headers say
 * into one `Markers`. `walk` checks that each segment lies within the file before a branch reads
 * its body, so the table readers need only check against the segment's own length. A malformed
 * frame, scan or DRI ends the walk with nothing, while a bad table only clears `huffman_ok` or
 * `quant_ok` and the walk goes on.
 */
#include "image/jpeg_markers.h"

#include <cstring>

namespace jpeg_markers {

namespace {

using u8 = std::uint8_t;

int be16(const u8* p) { return (p[0] << 8) | p[1]; }

// Start of frame: every 0xCn but DHT (C4), the reserved C8 and DAC (CC).
bool is_frame(u8 m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// False when a table names no valid slot or runs past the segment.
bool read_dht(const u8* s, int len, int segment, std::vector<HuffmanTable>* out) {
    int i = 0;
    while (i < len) {
        // A table needs its class/slot byte and 16 counts before its symbols; one segment may hold
        // several tables back to back.
        if (i + 17 > len) return false;
        HuffmanTable t;
        t.cls = s[i] >> 4;
        t.slot = s[i] & 15;
        if (t.cls > 1 || t.slot > 3) return false;
        int n = 0;
        for (int j = 1; j <= 16; ++j) n += (t.bits[size_t(j)] = s[i + j]);
        if (n > 256 || i + 17 + n > len) return false;
        t.values.assign(s + i + 17, s + i + 17 + n);
        t.segment = segment;
        out->push_back(std::move(t));
        i += 17 + n;
    }
    return true;
}

// Tables are appended as they are read, so those before a bad one stay in `out` when this returns
// false. An 8-bit table takes 65 bytes with its header byte, a 16-bit one 129.
bool read_dqt(const u8* s, int len, std::vector<QuantTable>* out) {
    int i = 0;
    while (i < len) {
        QuantTable t;
        t.precision = s[i] >> 4;
        t.slot = s[i] & 15;
        if (t.precision > 1 || t.slot > 3) return false;
        const int bytes = t.precision ? 128 : 64;
        if (i + 1 + bytes > len) return false;
        for (int k = 0; k < 64; ++k)
            t.values[size_t(k)] = std::uint16_t(t.precision ? be16(s + i + 1 + 2 * k) : s[i + 1 + k]);
        out->push_back(t);
        i += 1 + bytes;
    }
    return true;
}

}  // namespace

std::optional<Markers> walk(const QByteArray& jpeg) {
    const auto* p = reinterpret_cast<const u8*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return std::nullopt;
    Markers out;
    bool frame = false;
    qsizetype i = 2;
    // Four bytes cover the marker and its length field, so both can be read below without another
    // check.
    while (i + 4 <= n) {
        if (p[i] != 0xFF) return std::nullopt;
        const u8 m = p[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if ((m >= 0xD0 && m <= 0xD7) || m == 0x01) {  // restart or TEM: no length
            out.segments.push_back({m, i, 0});
            i += 2;
            continue;
        }
        if (m == 0xD8 || m == 0xD9) return std::nullopt;  // the picture starts again or ends
        const int len = be16(p + i + 2);
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 2 + 2 + 16 = 20.
        if (len < 2 || i + 2 + len > n) return std::nullopt;
        const int index = int(out.segments.size());
        out.segments.push_back({m, i, len});
        const u8* s = p + i + 4;
        const int body = len - 2;
        if (is_frame(m)) {
            if (frame || body < 6) return std::nullopt;
            const int count = s[5];
            // Three components need 6 + 9 = 15 bytes of body.
            if (count < 1 || body < 6 + 3 * count) return std::nullopt;
            Frame& f = out.frame;
            f.marker = m;
            f.segment = index;
            f.precision = s[0];
            f.height = be16(s + 1);
            f.width = be16(s + 3);
            for (int c = 0; c < count; ++c) {
                const u8* k = s + 6 + 3 * c;
                f.components.push_back({k[0], k[1] >> 4, k[1] & 15, k[2]});
            }
            frame = true;
        } else if (m == 0xC4) {
            // After one bad segment, later DHTs are no longer read, so the flag stays false.
            if (out.huffman_ok) out.huffman_ok = read_dht(s, body, index, &out.huffman);
        } else if (m == 0xDB) {
            if (out.quant_ok) out.quant_ok = read_dqt(s, body, &out.quant);
        } else if (m == 0xDD) {
            if (body < 2) return std::nullopt;
            out.restart_interval = be16(s);
        } else if (m == 0xE0) {
            out.jfif = out.jfif || (body >= 5 && std::memcmp(s, "JFIF\0", 5) == 0);
        } else if (m == 0xEE) {
            // Byte 11 is the transform flag, hence the minimum of 12.
            if (body >= 12 && std::memcmp(s, "Adobe", 5) == 0) out.adobe_transform = s[11];
        } else if (m == 0xDA) {
            if (!frame || body < 1) return std::nullopt;
            const int ns = s[0];
            // The component count, two bytes for each component, then three for the spectral range
            // and approximation bits.
            if (body < 1 + 2 * ns + 3) return std::nullopt;
            for (int c = 0; c < ns; ++c)
                out.scan.components.push_back({s[1 + 2 * c], s[2 + 2 * c] >> 4, s[2 + 2 * c] & 15});
            const u8* e = s + 1 + 2 * ns;
            out.scan.ss = e[0];
            out.scan.se = e[1];
            out.scan.ah = e[2] >> 4;
            out.scan.al = e[2] & 15;
            // May equal the file's size when nothing follows the scan header.
            out.data = i + 2 + len;
            return out;
        }
        i += 2 + len;
    }
    return std::nullopt;
}

}  // namespace jpeg_markers
