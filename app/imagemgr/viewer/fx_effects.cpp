#include "app/imagemgr/viewer/fx_effects.h"

#include "app/imagemgr/viewer/pixel_ops.h"

#include <algorithm>
#include <array>

namespace fx_effects {

QImage apply_black_and_white(const QImage& img) {
    return pixel_ops::map_pixels(img, [](const uchar* s, uchar* d) { d[0] = d[1] = d[2] = uchar(pixel_ops::luma(s[0], s[1], s[2])); });
}

namespace {

// The sepia matrix, one row per new channel, in 32-bit floats.
constexpr float kSepia[3][3] = {{0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}};

inline uchar to_level(float v) {
    // Clipped to 0..255, then the fraction dropped.
    return uchar(int(std::min(255.0f, std::max(0.0f, v))));
}

}  // namespace

QImage apply_sepia(const QImage& img) {
    const QImage src = pixel_ops::to_rgb(img);
    if (src.isNull()) return {};
    // Each product level * weight in float32, as the whole-plane arithmetic gives it.
    std::array<std::array<std::array<float, 256>, 3>, 3> prod{};
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < 3; ++i)
            for (int v = 0; v < 256; ++v) prod[o][i][v] = float(v) * kSepia[o][i];
    return pixel_ops::map_pixels(src, [&](const uchar* s, uchar* d) {
        for (int o = 0; o < 3; ++o) {
            // (R term + G term) + B term, as float32 sums.
            const float rg = prod[o][0][s[0]] + prod[o][1][s[1]];
            d[o] = to_level(rg + prod[o][2][s[2]]);
        }
    });
}

}  // namespace fx_effects
