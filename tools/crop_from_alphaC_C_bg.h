#pragma once
// Crop2: crops every background-removed PNG of a folder to its visible pixels
// plus a padding, written as PNG (cropped_png) and as JPEG on white
// (cropped_jpg); JPEGs of the folder are only turned upright and copied into
// both forms.
#include <QString>
#include <QStringList>

#include <optional>

namespace crop_from_alphaC_C_bg {

constexpr int DEFAULT_PAD = 24;

// Box of the pixels whose alpha is above `haze_thresh` in a w x h alpha
// plane (row-major bytes): left, top, right, bottom (right and bottom
// exclusive). Nothing when no pixel is visible.
struct AlphaBox {
    int x0, y0, x1, y1;
    bool operator==(const AlphaBox&) const = default;
};
std::optional<AlphaBox> alpha_bbox(const QByteArray& alpha, int w, int h, int haze_thresh = 12);

// Writes the outputs of one file and prints its OK, SKIP or FAIL line; an
// ordinary error of this file never leaves the function.
void process_one(const QString& p, const QString& out_png_dir, const QString& out_jpg_dir, int pad);

// Script entry: `argv` is the program path followed by the script's own
// arguments. Returns the process exit status.
int main(const QStringList& argv);

}  // namespace crop_from_alphaC_C_bg
