/*
 * Holds one picture under edit as the pixels first loaded, the current preview and a stack of
 * earlier previews for undo. An edit computes its result first and only then hands the states
 * before and after to record, so an exception from a bad value or a pixel operation leaves the
 * session as it was. The const methods compute a trial result from a base image and store nothing;
 * their commit counterparts run the same computation and store it. While the preview is null,
 * edits and commits leave the session alone.
 */
#include "app/imagemgr/edit_session.h"

#include "app/imagemgr/ops_basic.h"
#include "app/imagemgr/pixel_ops.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

const QString kExposure = QStringLiteral("Exposure");
const QString kContrast = QStringLiteral("Contrast");
const QString kSaturation = QStringLiteral("Saturation");
const QString kTemperature = QStringLiteral("Temperature");
const QString kTint = QStringLiteral("Tint");
const QString kHighlights = QStringLiteral("Highlights");
const QString kShadows = QStringLiteral("Shadows");

// The whole part of a slider value; a value with no whole part is refused.
int whole(double v, const QString& what) {
    // The range is checked before the cast because converting a double too large for an int is
    // undefined. The cast drops the fraction towards zero: 12.9 gives 12 and -0.7 gives 0.
    if (!std::isfinite(v) || std::fabs(v) >= double(INT_MAX))
        throw std::invalid_argument(QStringLiteral("%1 is not a whole number: %2").arg(what).arg(v).toStdString());
    return static_cast<int>(v);
}

double real(double v, const QString& what) {
    if (std::isnan(v)) throw std::invalid_argument(QStringLiteral("%1 is not a number").arg(what).toStdString());
    return v;
}

// A new image that the caller cannot reach (a QImage over a foreign buffer is deep-copied).
QImage own_rgb(const QImage& img) {
    QImage rgb = pixel_ops::to_rgb(img);
    if (rgb.isNull()) return rgb;
    // Equal addresses mean to_rgb handed back the caller's own pixels. Only then is a copy needed,
    // as a conversion has already made new ones.
    if (rgb.constBits() == img.constBits()) {
        QImage copy = rgb.copy();
        if (copy.isNull()) throw pixel_ops::ImageError("Not enough memory to copy the image");
        return copy;
    }
    return rgb;
}

}  // namespace

TuningValues::TuningValues(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) set(e.first, e.second);
}

// Keys stay unique and keep their first position, so a key given twice in the initializer list
// ends up with its later value.
void TuningValues::set(const QString& key, double value) {
    for (Entry& e : _entries)
        if (e.first == key) {
            e.second = value;
            return;
        }
    _entries.emplace_back(key, value);
}

double TuningValues::value(const QString& key, double fallback) const {
    for (const Entry& e : _entries)
        if (e.first == key) return e.second;
    return fallback;
}

bool TuningValues::contains(const QString& key) const {
    for (const Entry& e : _entries)
        if (e.first == key) return true;
    return false;
}

void EditSession::load_from_pil(const QImage& pil_rgb, const QString& new_path) {
    // Made before any member changes: if it throws, the picture already open keeps its preview and
    // undo history.
    QImage loaded = own_rgb(pil_rgb);
    path = new_path;
    original = loaded;
    preview = loaded;
    _undo.clear();
    tuning = TuningValues();
}

void EditSession::_push_undo() {
    if (preview.isNull()) return;
    _undo.emplace_back(preview);
}

void EditSession::undo() {
    if (_undo.empty()) return;
    preview = std::move(_undo.back().preview);
    _undo.pop_back();
}

// The history goes too, so returning to the loaded picture cannot itself be undone.
void EditSession::cancel() {
    if (original.isNull()) return;
    preview = original;
    _undo.clear();
    tuning = TuningValues();
}

// Both images come by value, so a caller can pass preview itself as the earlier state: the undo
// entry keeps those pixels when preview is replaced.
void EditSession::record(QImage before, QImage after) {
    _undo.emplace_back(std::move(before));
    preview = std::move(after);
}

void EditSession::apply_auto_contrast() {
    if (preview.isNull()) return;
    record(preview, pixel_ops::auto_contrast(preview, 0));
}

void EditSession::apply_auto_color() {
    std::fputs("EditSession apply_auto_color running\n", stdout);
    std::fflush(stdout);
    if (preview.isNull()) return;
    QImage img = pixel_ops::auto_contrast(preview, 0);
    img = pixel_ops::colour(img, 1.1);
    img = pixel_ops::contrast(img, 1.06);
    record(preview, std::move(img));
}

void EditSession::apply_auto_enhance() {
    if (preview.isNull()) return;
    // Each step works on the result of the one before, and the chain is recorded once, so a single
    // undo takes back all of it.
    QImage img = pixel_ops::auto_contrast(preview, 0);
    img = pixel_ops::colour(img, 1.12);
    img = pixel_ops::contrast(img, 1.1);
    img = pixel_ops::sharpness(img, 1.05);
    record(preview, std::move(img));
}

void EditSession::apply_sharpen_light() {
    if (preview.isNull()) return;
    record(preview, pixel_ops::sharpness(preview, 1.18));
}

void EditSession::do_auto_levels(double cutoff_percent) {
    if (preview.isNull()) return;
    // The cut-off loses its fraction: 1.9 is applied as 1.
    record(preview, ops_basic::auto_levels(preview, whole(cutoff_percent, QStringLiteral("Cut-off"))));
}

void EditSession::do_auto_white_balance(double strength) {
    if (preview.isNull()) return;
    record(preview, ops_basic::auto_white_balance(preview, real(strength, QStringLiteral("Strength"))));
}

QImage EditSession::highlight_recovery_on_image(const QImage& base_img, double amount) const {
    return ops_basic::highlight_recovery(base_img, real(amount, QStringLiteral("Highlight amount")));
}

void EditSession::commit_highlight_recovery(const QImage& base_img, double amount) {
    if (preview.isNull()) return;
    QImage after = highlight_recovery_on_image(base_img, amount);
    // The undo entry is base_img, not the preview being replaced, so undo returns to the picture
    // the amount was applied to.
    record(pixel_ops::to_rgb(base_img), std::move(after));
}

QImage EditSession::fill_light_on_image(const QImage& base_img, double value) const {
    QImage base = pixel_ops::to_rgb(base_img);
    const int v = std::clamp(whole(value, QStringLiteral("Fill light")), -100, 100);
    if (v == 0) return base;
    // The clamped slider gives factors from 0.6 to 1.4: 50 becomes 1.2 and -100 becomes 0.6.
    const double factor = std::clamp(1.0 + v / 250.0, 0.5, 1.5);
    return pixel_ops::brightness(base, factor);
}

bool EditSession::commit_fill_light(const QImage& base_img, double value) {
    if (preview.isNull()) return false;
    const int v = whole(value, QStringLiteral("Fill light"));
    // Anything between -1 and 1 counts as zero here. The preview goes back to the base without an
    // undo entry, and false tells the caller that nothing was recorded.
    if (v == 0) {
        preview = pixel_ops::to_rgb(base_img);
        return false;
    }
    QImage after = fill_light_on_image(base_img, v);
    record(pixel_ops::to_rgb(base_img), std::move(after));
    return true;
}

QImage EditSession::rotate_on_image(const QImage& base_img, double degrees) const {
    // Called for its check alone: NaN would compare false with the threshold below and go on to
    // the rotation.
    real(degrees, QStringLiteral("Angle"));
    if (std::fabs(degrees) < 0.000001) return pixel_ops::to_rgb(base_img);
    return pixel_ops::rotate_bicubic(base_img, degrees);
}

bool EditSession::commit_rotate(const QImage& base_img, double degrees) {
    if (preview.isNull()) return false;
    real(degrees, QStringLiteral("Angle"));
    if (std::fabs(degrees) < 0.000001) {
        preview = pixel_ops::to_rgb(base_img);
        return false;
    }
    QImage after = rotate_on_image(base_img, degrees);
    record(pixel_ops::to_rgb(base_img), std::move(after));
    return true;
}

QImage EditSession::apply_tuning_on_image(const QImage& base_img, const TuningValues& values) const {
    pixel_ops::TuningParams p;
    // A key that is absent reads as 0, and keys other than the seven read here are ignored.
    const auto read = [&](const QString& key) { return whole(values.value(key, 0.0), key); };
    // Read in the order of the steps, so a bad value fails where the steps would.
    p.exposure = read(kExposure);
    p.contrast = read(kContrast);
    p.saturation = read(kSaturation);
    p.temperature = read(kTemperature);
    p.tint = read(kTint);
    p.highlights = read(kHighlights);
    p.shadows = read(kShadows);
    return pixel_ops::apply_tuning(base_img, p);
}

bool EditSession::commit_tuning(const QImage& base_img, const TuningValues& values) {
    if (preview.isNull()) return false;
    bool all_zero = true;
    // Judged by whole parts, so 0.4 counts as zero. The loop stops at the first nonzero value and
    // leaves the later ones unread.
    for (const auto& [key, value] : values.entries())
        if (whole(value, key) != 0) {
            all_zero = false;
            break;
        }
    if (all_zero) {
        QImage base = pixel_ops::to_rgb(base_img);
        TuningValues zeroed;
        // Built aside so that it also works when values refers to tuning itself; the keys stay,
        // each at zero.
        for (const auto& e : values.entries()) zeroed.set(e.first, 0.0);
        preview = std::move(base);
        tuning = std::move(zeroed);
        return false;
    }
    QImage after = apply_tuning_on_image(base_img, values);
    // Copied before record, so that a failed copy cannot leave a new preview beside the old tuning
    // values.
    TuningValues kept = values;
    record(pixel_ops::to_rgb(base_img), std::move(after));
    tuning = std::move(kept);
    return true;
}
