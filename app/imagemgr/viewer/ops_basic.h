#pragma once
// Quick basic adjustments: automatic contrast, colour, levels and white
// balance, a light sharpening, fill light and highlight recovery. Plain
// functions: any image in (a null image counts as none), a new 8-bit RGB image
// out; the input is never changed. The early returns named below hand back the
// input itself. Out of memory throws pixel_ops::ImageError.
#include <QImage>

namespace ops_basic {

// Auto-contrast with max(0, cutoff) percent cut from each end of every channel.
QImage auto_levels(const QImage& img, int cutoff = 1);

// Grey-world white balance; `strength` <= 0 returns `img` itself, above 1 counts as 1.
QImage auto_white_balance(const QImage& img, double strength = 1.0);

// Darkens the bright areas through a luminance mask; `amount` <= 0 returns
// `img` itself, above 1 counts as 1.
QImage op_highlight_recovery(const QImage& img, double amount = 0.5);
inline QImage highlight_recovery(const QImage& img, double amount = 0.5) { return op_highlight_recovery(img, amount); }

// Auto-contrast with `cutoff` percent as given (no lower bound).
QImage auto_contrast(const QImage& img, double cutoff = 1);
// Each channel stretched on its own (auto-contrast, cut-off 0).
QImage auto_color(const QImage& img);
// Sharpness scaling by 1 + clamp(amount, 0, 100) / 100.
QImage sharpen_light(const QImage& img, int amount = 20);
// Auto-contrast, colour x1.1, contrast x1.1.
QImage auto_enhance(const QImage& img);
// Brightness scaling by 1 + amount / 100 (not clamped: -100 gives black).
QImage fill_light(const QImage& img, double amount);

// The size a copy of `w` x `h` is reduced to so that it fits `box` x `box`
// (aspect ratio kept, never enlarged).
QSize thumbnail_size(int w, int h, int box);

}  // namespace ops_basic
