/*
 * Works out a target size in whole pixels by arithmetic alone: most requests become one factor
 * applied to both sides, while an exact size without kept aspect is returned directly.
 */
#include "app/imagemgr/commands/ops/resize_settings.h"

#include <algorithm>
#include <cmath>

namespace imagemgr::ops {

namespace {

PixelSize scaled(PixelSize size, double factor) {
    // With the default rounding mode ties go to the even number: 5 x 3 at 50 percent is 2.5 x 1.5
    // and becomes 2 x 2.
    const int w = static_cast<int>(std::nearbyint(size.width * factor));
    const int h = static_cast<int>(std::nearbyint(size.height * factor));
    return {std::max(1, w), std::max(1, h)};
}

}  // namespace

QString resize_mode_text(ResizeMode mode) {
    switch (mode) {
    case ResizeMode::LONGEST_SIDE: return QStringLiteral("longest_side");
    case ResizeMode::EXACT: return QStringLiteral("exact");
    case ResizeMode::PERCENT: return QStringLiteral("percent");
    }
    return {};
}

PixelSize _compute_new_size(PixelSize size, const ResizeSettings& settings) {
    const int w = size.width;
    const int h = size.height;
    if (settings.mode == ResizeMode::LONGEST_SIDE) {
        const int longest = std::max(w, h);
        if (longest == 0) return size;
        const int target = std::max(1, settings.longest_side_px);
        return scaled(size, double(target) / double(longest));
    }
    if (settings.mode == ResizeMode::PERCENT) return scaled(size, std::max(1, settings.percent) / 100.0);
    const int tw = std::max(1, settings.width_px);
    const int th = std::max(1, settings.height_px);
    if (!settings.keep_aspect_in_exact) return {tw, th};
    // The smaller ratio fits both sides in the box: 4000 x 3000 into 1600 x 1600 takes 0.4, giving
    // 1600 x 1200.
    const double factor = (w == 0 || h == 0) ? 1.0 : std::min(double(tw) / w, double(th) / h);
    return scaled(size, factor);
}

}  // namespace imagemgr::ops
