#include "image/jpeg_quality.h"

#include "image/jpeg_markers.h"

#include <vector>


namespace jpeg_quality {

namespace {

// libjpeg's standard tables (Annex K of the JPEG standard), in natural order.
constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Natural index of the k-th coefficient in coding order.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const jpeg_markers::QuantTable* table_of(const jpeg_markers::Markers& m, int slot) {
    const jpeg_markers::QuantTable* found = nullptr;
    for (const auto& t : m.quant)
        if (t.slot == slot && t.precision == 0) found = &t;  // the last one stored wins, as in a decoder
    return found;
}

}  // namespace

std::array<int, 64> ijg_table(int which, int quality) {
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    const int* base = which == 0 ? kLuminance : kChrominance;
    std::array<int, 64> out{};
    for (int k = 0; k < 64; ++k) {
        const long v = (long(base[kZigzag[k]]) * scale + 50) / 100;
        out[size_t(k)] = int(v < 1 ? 1 : v > 255 ? 255 : v);
    }
    return out;
}

std::optional<int> estimate(const jpeg_markers::Markers& markers) {
    // Which standard table a save writes for each of the file's components,
    // against that component's own table: a colour picture of three
    // components gets the luminance table for the first and the
    // chrominance table for the other two; grey, CMYK and the rest the
    // luminance table for every one.
    struct Pair {
        int which;
        const jpeg_markers::QuantTable* own;
    };
    std::vector<Pair> pairs;
    const auto& comps = markers.frame.components;
    for (size_t c = 0; c < comps.size(); ++c)
        if (const jpeg_markers::QuantTable* t = table_of(markers, comps[c].tq))
            pairs.push_back({comps.size() == 3 && c > 0 ? 1 : 0, t});
    if (pairs.empty() || pairs.front().which != 0) {
        const jpeg_markers::QuantTable* luma = table_of(markers, 0);
        if (!luma) return std::nullopt;
        pairs.insert(pairs.begin(), Pair{0, luma});
    }
    // A step no larger than the file's own, at every coefficient of every
    // table: the lowest such quality loses nothing the file still holds (an
    // IJG file gets its own quality back). Steps only shrink as the quality
    // rises, and at 100 every one is 1, so there is always one.
    const auto no_coarser = [&](int q) {
        const std::array<std::array<int, 64>, 2> ijg{ijg_table(0, q), ijg_table(1, q)};
        for (const Pair& p : pairs)
            for (int k = 0; k < 64; ++k)
                if (ijg[size_t(p.which)][size_t(k)] > int(p.own->values[size_t(k)])) return false;
        return true;
    };
    for (int q = 1; q < 100; ++q)
        if (no_coarser(q)) return q;
    return 100;
}

std::optional<int> estimate(const QByteArray& jpeg) {
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(jpeg);
    if (!m) return std::nullopt;
    return estimate(*m);
}

}  // namespace jpeg_quality
