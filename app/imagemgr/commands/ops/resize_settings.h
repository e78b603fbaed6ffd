#pragma once
// The resize request of the Resize Images dialog and the size rule the
// in-place resize and the resize-and-compress share. Pure; no image library.
#include <QString>

namespace imagemgr::ops {

enum class ResizeMode { LONGEST_SIDE, EXACT, PERCENT };

// "longest_side", "exact", "percent".
QString resize_mode_text(ResizeMode mode);

struct ResizeSettings {
    ResizeMode mode = ResizeMode::LONGEST_SIDE;
    int longest_side_px = 1600;
    int width_px = 1600;
    int height_px = 1200;
    bool keep_aspect_in_exact = true;
    int percent = 50;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The target size of a w x h (upright) image. Settings below 1 count as 1;
// sides are rounded half to even and never below 1; every mode enlarges as
// readily as it shrinks. Returns the size unchanged when the settings ask for
// it; telling that case apart is the caller's job.
PixelSize _compute_new_size(PixelSize size, const ResizeSettings& settings);

}  // namespace imagemgr::ops
