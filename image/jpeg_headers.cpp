#include "image/jpeg_headers.h"

#include "image/jpeg_markers.h"

#include <algorithm>
#include <optional>

namespace jpeg_headers {

namespace {

int be16(const uchar* p) { return (p[0] << 8) | p[1]; }

}  // namespace

bool parse(const QByteArray& data, Frame* f) {
    const std::optional<jpeg_markers::Markers> mk = jpeg_markers::walk(data);
    if (!mk || !mk->quant_ok || !mk->huffman_ok) return false;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    for (const jpeg_markers::Segment& seg : mk->segments) {
        if (seg.length == 0) return false;  // a restart out of place
        // Only the segments a baseline file holds; the JPEG library refuses
        // reserved and extension markers.
        const std::uint8_t m = seg.marker;
        if (!(m == 0xC0 || m == 0xC1 || m == 0xC4 || m == 0xDA || m == 0xDB || m == 0xDD || (m >= 0xE0 && m <= 0xEF) ||
              m == 0xFE))
            return false;
        // Restarts are the stripes' business.
        if (seg.marker == 0xDD && (seg.length != 4 || be16(p + seg.offset + 4) != 0)) return false;
    }
    const jpeg_markers::Frame& fr = mk->frame;
    // Progressive, lossless or arithmetic coded go to a decoder that knows them.
    if (fr.marker != 0xC0 && fr.marker != 0xC1) return false;
    f->count = int(fr.components.size());
    if (fr.precision != 8 || (f->count != 1 && f->count != 3)) return false;
    // The JPEG library takes a frame or scan header only at its exact length.
    if (mk->segments[size_t(fr.segment)].length != 8 + 3 * f->count ||
        mk->segments.back().length != 6 + 2 * int(mk->scan.components.size()))
        return false;
    f->height = fr.height;
    f->width = fr.width;
    if (f->width <= 0 || f->height <= 0) return false;
    std::array<int, 3> ids{};
    for (int c = 0; c < f->count; ++c) {
        const jpeg_markers::FrameComponent& in = fr.components[size_t(c)];
        Component& k = f->comp[size_t(c)];
        k.id = in.id;
        k.h = in.h;
        k.v = in.v;
        k.tq = in.tq;
        ids[size_t(c)] = k.id;
        if (k.h < 1 || k.h > 4 || k.v < 1 || k.v > 4 || k.tq > 3) return false;
    }
    for (const jpeg_markers::QuantTable& t : mk->quant) {
        // A quantiser of 0 is no valid table; the JPEG library's pixels for
        // one are its IDCT's overflow, nothing to match.
        if (std::find(t.values.begin(), t.values.end(), std::uint16_t(0)) != t.values.end()) return false;
        for (int k = 0; k < 64; ++k) f->quant[size_t(t.slot)][size_t(kZigzag[size_t(k)])] = t.values[size_t(k)];
        f->quant_defined[size_t(t.slot)] = true;
    }
    for (const jpeg_markers::HuffmanTable& t : mk->huffman) {
        Huffman* h = t.cls ? &f->ac[size_t(t.slot)] : &f->dc[size_t(t.slot)];
        if (!jpeg_entropy::build(h, t.bits.data() + 1, t.values)) return false;
    }

    const jpeg_markers::Scan& scan = mk->scan;
    const int ns = int(scan.components.size());
    if (ns != f->count) return false;
    std::array<Component, 3> ordered;
    for (int c = 0; c < ns; ++c) {
        const jpeg_markers::ScanComponent& in = scan.components[size_t(c)];
        // One scan of every component codes them in the frame's order; the
        // JPEG library refuses any other.
        if (in.id != ids[size_t(c)]) return false;
        Component k = f->comp[size_t(c)];
        k.td = in.td;
        k.ta = in.ta;
        if (k.td > 3 || k.ta > 3 || !f->dc[size_t(k.td)].defined || !f->ac[size_t(k.ta)].defined ||
            !f->quant_defined[size_t(k.tq)])
            return false;
        // A DC symbol counts the bits of a difference, 15 at most; the JPEG
        // library refuses a DC table with any other.
        for (const jpeg_markers::HuffmanTable& t : mk->huffman)
            if (t.cls == 0 && t.slot == k.td &&
                std::any_of(t.values.begin(), t.values.end(), [](std::uint8_t v) { return v > 15; }))
                return false;
        ordered[size_t(c)] = k;
    }
    for (int c = 0; c < ns; ++c)
        for (int d = 0; d < c; ++d)
            if (ordered[size_t(c)].id == ordered[size_t(d)].id) return false;
    if (scan.ss != 0 || scan.se != 63 || scan.ah != 0 || scan.al != 0) return false;  // one sequential scan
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
             (mk->adobe_transform ? *mk->adobe_transform == 0
                                  : !mk->jfif && ids[0] == 'R' && ids[1] == 'G' && ids[2] == 'B');
    f->scan = mk->data;
    return true;
}

}  // namespace jpeg_headers
