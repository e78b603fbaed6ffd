/*
 * Keeps one open picture as an original and a preview, and turns each edit into a new preview with
 * an undo step. Direct edits start from the current preview. Slider edits come in pairs: the
 * on_image functions compute a result from a base picture without touching the session, and the
 * matching commit functions record it. Pixel operations work on RGB, so they run through
 * keeping_alpha or moving_alpha, which put the transparency back. A picture has to be loaded
 * first; without one the edits do nothing.
 */
#include "app/imagemgr/viewer/edit_session.h"

#include "app/imagemgr/viewer/fx_effects.h"
#include "app/imagemgr/viewer/ops_bg_cleanup.h"
#include "app/imagemgr/viewer/ops_deblur.h"
#include "app/imagemgr/viewer/ops_transform.h"
#include "app/imagemgr/viewer/ops_basic.h"
#include "app/imagemgr/viewer/pixel_ops.h"
#include "image/image_io.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// The keys under which apply_tuning_on_image looks up its values; a key that is absent counts as
// 0.
const QString kExposure = QStringLiteral("Exposure");
const QString kContrast = QStringLiteral("Contrast");
const QString kSaturation = QStringLiteral("Saturation");
const QString kTemperature = QStringLiteral("Temperature");
const QString kTint = QStringLiteral("Tint");
const QString kHighlights = QStringLiteral("Highlights");
const QString kShadows = QStringLiteral("Shadows");

// The whole part of a slider value; a value with no whole part is refused.
int whole(double v, const QString& what) {
    // Tested before the cast, because converting a double that does not fit an int is undefined.
    // The cast cuts towards zero: 2.9 gives 2 and -0.9 gives 0.
    if (!std::isfinite(v) || std::fabs(v) >= double(INT_MAX))
        throw std::invalid_argument(QStringLiteral("%1 is not a whole number: %2").arg(what).arg(v).toStdString());
    return static_cast<int>(v);
}

double real(double v, const QString& what) {
    // Only NaN is refused here; an infinite value passes through.
    if (std::isnan(v)) throw std::invalid_argument(QStringLiteral("%1 is not a number").arg(what).toStdString());
    return v;
}

// How the session holds a picture (the one rule its slider previews keep too).
using pixel_ops::stored;

// The alpha plane of `rgba` (RGBA8888) as a grey RGB picture, so the pixel
// operations that move pixels move it as they move the colours.
QImage alpha_as_rgb(const QImage& rgba) {
    QImage out = pixel_ops::new_rgb(rgba.width(), rgba.height());
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* s = rgba.constScanLine(y);
        uchar* d = out.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x, s += 4, d += 3) d[0] = d[1] = d[2] = s[3];
    }
    return out;
}

// `colours` (any format, taken as RGB) with the alpha of `alpha`: an
// RGBA8888 source's own alpha, or the first channel of a grey RGB plane made
// by alpha_as_rgb. `colours` as it is when the sizes differ.
QImage joined(const QImage& colours, const QImage& alpha) {
    if (colours.isNull() || colours.size() != alpha.size()) return colours;
    const QImage rgb = pixel_ops::to_rgb(colours);
    QImage out(rgb.width(), rgb.height(), QImage::Format_RGBA8888);
    if (out.isNull()) pixel_ops::out_of_memory(rgb.width(), rgb.height());
    // The format tells the two kinds of alpha source apart: a grey plane has three bytes per pixel
    // and its first is read, an RGBA picture has four and its last is read.
    const bool plane = alpha.format() == QImage::Format_RGB888;
    const QImage a = plane ? alpha : stored(alpha);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* c = rgb.constScanLine(y);
        const uchar* s = a.constScanLine(y);
        uchar* d = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, c += 3, d += 4) {
            d[0] = c[0];
            d[1] = c[1];
            d[2] = c[2];
            d[3] = plane ? s[3 * x] : s[4 * x + 3];
        }
    }
    return out;
}

// `op` (a pixel operation, RGB out) on a picture that may have alpha: the
// colours go through it, each pixel keeps its own alpha.
template <typename Op>
QImage keeping_alpha(const QImage& img, Op&& op) {
    // The operation must keep the size. With a different size joined returns the colours alone and
    // the transparency is lost, which is why resizing and turning use moving_alpha.
    QImage out = op(img);
    return img.hasAlphaChannel() ? joined(out, img) : out;
}

// The same for an operation that moves pixels (turns, flips, crops,
// resizes, straightening): the alpha plane goes through it too.
template <typename Op>
QImage moving_alpha(const QImage& img, Op&& op) {
    QImage out = op(img);
    if (!img.hasAlphaChannel()) return out;
    // The operation runs a second time on the alpha plane, so it has to move pixels the same way
    // in both runs and depend on nothing in their colours.
    return joined(out, op(alpha_as_rgb(stored(img))));
}

// A new image that the caller cannot reach (a QImage over a foreign buffer is deep-copied).
QImage own_rgb(const QImage& img) {
    QImage rgb = stored(img);
    if (rgb.isNull()) return rgb;
    // Equal addresses mean that stored() handed back the caller's own pixels, so a deep copy is
    // needed; otherwise the conversion has already made a new image.
    if (rgb.constBits() == img.constBits()) {
        QImage copy = rgb.copy();
        if (copy.isNull()) throw pixel_ops::ImageError("Not enough memory to copy the image");
        return copy;
    }
    return rgb;
}

}  // namespace

TuningValues::TuningValues(std::initializer_list<Entry> entries) {
    // Going through set() keeps keys unique: a key listed twice stays in its first place with its
    // last value.
    for (const Entry& e : entries) set(e.first, e.second);
}

void TuningValues::set(const QString& key, double value) {
    for (Entry& e : _entries)
        if (e.first == key) {
            e.second = value;
            return;
        }
    // New keys go to the end, so the entries keep the order in which they were first set.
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

void EditSession::load(QImage picture, const QString& new_path, std::optional<platform::FileStamp> stamp,
                       const QString& damaged) {
    // A decoded picture is taken over as it is: sessions never change an
    // image in place, so sharing it with the caller is safe.
    QImage rgb = picture.format() == QImage::Format_RGB888 || picture.format() == QImage::Format_RGBA8888
                     ? std::move(picture)
                     : stored(picture);
    _file.remember(new_path, std::move(stamp));
    // Both images share one pixel buffer at first. Edits replace _preview and do not paint into
    // it, so _original stays as it was loaded.
    _original = rgb;
    _preview = std::move(rgb);
    // Undo steps and slider values belong to the picture that was open before.
    _undo.clear();
    _tuning = TuningValues();
    _damaged = damaged;
}

void EditSession::load_from_pil(const QImage& pil_rgb, const QString& new_path) {
    // The session gets its own pixels, so the caller may go on changing its buffer. An empty path
    // means there is no file to stamp.
    load(own_rgb(pil_rgb), new_path, new_path.isEmpty() ? std::nullopt : platform::file_stamp(new_path));
}

void EditSession::rename_path(const QString& from, const QString& to) {
    // Acts only if the open picture is the renamed file; an empty `from` never matches a picture
    // without a path.
    if (!from.isEmpty() && path() == from) _file.renamed(to);
}

void EditSession::_push_undo() {
    if (_preview.isNull()) return;
    // The copy shares its pixels with the preview, so a step takes no extra picture memory until
    // the preview is replaced.
    _undo.emplace_back(_preview);
}

void EditSession::undo() {
    if (_undo.empty()) return;
    // The image is moved out before pop_back destroys the state that held it.
    _preview = std::move(_undo.back().preview);
    _undo.pop_back();
}

void EditSession::cancel() {
    if (_original.isNull()) return;
    // Goes back to the loaded picture and empties the stack, so a cancel cannot itself be undone.
    _preview = _original;
    _undo.clear();
    _tuning = TuningValues();
}

// The one place where a finished edit enters the session. Callers compute `after` beforehand, so
// an operation that throws leaves both the preview and the undo stack as they were. `before` is
// taken by value, which lets callers pass _preview although it is replaced here.
void EditSession::record(QImage before, QImage after, std::optional<image_io::Turn> turn) {
    _undo.emplace_back(std::move(before), turn);
    _preview = std::move(after);
}

// Lists the turns from oldest to newest, provided the history holds nothing else. Left and then
// FlipH gives both; Left and then sepia gives nullopt, and so does an empty history.
std::optional<std::vector<image_io::Turn>> EditSession::_file_turns() const {
    if (_undo.empty()) return std::nullopt;
    std::vector<image_io::Turn> steps;
    for (const UndoState& state : _undo) {
        if (!state.turn) return std::nullopt;
        steps.push_back(*state.turn);
    }
    return steps;
}

void EditSession::apply_auto_contrast() {
    if (_preview.isNull()) return;
    record(_preview, keeping_alpha(_preview, [](const QImage& i) { return pixel_ops::auto_contrast(i, 0); }));
}

void EditSession::apply_auto_color() {
    std::fputs("EditSession apply_auto_color running\n", stdout);
    // Flushed so that the line appears before the work begins. It is printed even when no picture
    // is loaded.
    std::fflush(stdout);
    if (_preview.isNull()) return;
    QImage img = keeping_alpha(_preview, [](const QImage& i) {
        // Reads from the inside out: the contrast is stretched first, then the colour raised by
        // 1.1 and the contrast by 1.06. The calls do not commute, so changing their order changes
        // the result.
        return pixel_ops::contrast(pixel_ops::colour(pixel_ops::auto_contrast(i, 0), 1.1), 1.06);
    });
    record(_preview, std::move(img));
}

void EditSession::apply_auto_enhance() {
    if (_preview.isNull()) return;
    QImage img = keeping_alpha(_preview, [](const QImage& i) {
        // The same chain as in apply_auto_color with stronger factors, and with the sharpening
        // last so that it works on the final tones.
        return pixel_ops::sharpness(pixel_ops::contrast(pixel_ops::colour(pixel_ops::auto_contrast(i, 0), 1.12), 1.1),
                                    1.05);
    });
    record(_preview, std::move(img));
}

void EditSession::apply_sharpen_light() {
    if (_preview.isNull()) return;
    record(_preview, keeping_alpha(_preview, [](const QImage& i) { return pixel_ops::sharpness(i, 1.18); }));
}

void EditSession::do_auto_levels(double cutoff_percent) {
    if (_preview.isNull()) return;
    // The percentage is cut to a whole number, so 1.9 works as 1. A bad value throws before
    // anything is recorded.
    const int cutoff = whole(cutoff_percent, QStringLiteral("Cut-off"));
    record(_preview, keeping_alpha(_preview, [&](const QImage& i) { return ops_basic::auto_levels(i, cutoff); }));
}

void EditSession::do_auto_white_balance(double strength) {
    if (_preview.isNull()) return;
    const double s = real(strength, QStringLiteral("Strength"));
    record(_preview, keeping_alpha(_preview, [&](const QImage& i) { return ops_basic::auto_white_balance(i, s); }));
}

// Leaves the session alone, so a slider can call it again and again on the same base without the
// effect adding up.
QImage EditSession::highlight_recovery_on_image(const QImage& base_img, double amount) const {
    const double a = real(amount, QStringLiteral("Highlight amount"));
    return keeping_alpha(base_img, [&](const QImage& i) { return ops_basic::highlight_recovery(i, a); });
}

void EditSession::commit_highlight_recovery(const QImage& base_img, double amount) {
    if (_preview.isNull()) return;
    // An amount of 0 or less hands back the base itself: keep the stored image RGB.
    QImage after = stored(highlight_recovery_on_image(base_img, amount));
    // The base goes on the undo stack instead of _preview, so undo returns to the picture the
    // slider started from.
    record(stored(base_img), std::move(after));
}

QImage EditSession::fill_light_on_image(const QImage& base_img, double value) const {
    QImage base = stored(base_img);
    const int v = std::clamp(whole(value, QStringLiteral("Fill light")), -100, 100);
    if (v == 0) return base;
    // A value of 50 gives 1.2, and the limits -100 and 100 give 0.6 and 1.4, all within the bounds
    // of this clamp.
    const double factor = std::clamp(1.0 + v / 250.0, 0.5, 1.5);
    return keeping_alpha(base, [&](const QImage& i) { return pixel_ops::brightness(i, factor); });
}

bool EditSession::commit_fill_light(const QImage& base_img, double value) {
    if (_preview.isNull()) return false;
    const int v = whole(value, QStringLiteral("Fill light"));
    // Values between -1 and 1 count as no change: the preview returns to the base, no undo step is
    // added and false tells the caller so.
    if (v == 0) {
        _preview = stored(base_img);
        return false;
    }
    QImage after = fill_light_on_image(base_img, v);
    record(stored(base_img), std::move(after));
    return true;
}

QImage EditSession::rotate_on_image(const QImage& base_img, double degrees) const {
    // Called only for its exception; the returned value is not needed.
    real(degrees, QStringLiteral("Angle"));
    // Such a tiny angle counts as none, which avoids resampling the picture for nothing.
    if (std::fabs(degrees) < 0.000001) return stored(base_img);
    return moving_alpha(base_img, [&](const QImage& i) { return pixel_ops::rotate_bicubic(i, degrees); });
}

bool EditSession::commit_rotate(const QImage& base_img, double degrees) {
    if (_preview.isNull()) return false;
    real(degrees, QStringLiteral("Angle"));
    // The same threshold as in rotate_on_image. If they differed, a commit could record an undo
    // step for a picture that did not turn.
    if (std::fabs(degrees) < 0.000001) {
        _preview = stored(base_img);
        return false;
    }
    QImage after = rotate_on_image(base_img, degrees);
    record(stored(base_img), std::move(after));
    return true;
}

QImage EditSession::apply_tuning_on_image(const QImage& base_img, const TuningValues& values) const {
    pixel_ops::TuningParams p;
    // Cuts each slider value to a whole number and names the key in the error when that is
    // impossible.
    const auto read = [&](const QString& key) { return whole(values.value(key, 0.0), key); };
    // Read in the order of the steps, so a bad value fails where the steps would.
    p.exposure = read(kExposure);
    p.contrast = read(kContrast);
    p.saturation = read(kSaturation);
    p.temperature = read(kTemperature);
    p.tint = read(kTint);
    p.highlights = read(kHighlights);
    p.shadows = read(kShadows);
    return keeping_alpha(base_img, [&](const QImage& i) { return pixel_ops::apply_tuning(i, p); });
}

bool EditSession::commit_tuning(const QImage& base_img, const TuningValues& values) {
    if (_preview.isNull()) return false;
    bool all_zero = true;
    // Values are compared after cutting, so 0.9 on each slider still counts as no change. The loop
    // stops at the first real change.
    for (const auto& [key, value] : values.entries())
        if (whole(value, key) != 0) {
            all_zero = false;
            break;
        }
    if (all_zero) {
        QImage base = stored(base_img);
        TuningValues zeroed;
        // The keys stay in the stored tuning with the value 0. Both new values are complete before
        // a member is assigned, so a failure on the way changes nothing.
        for (const auto& e : values.entries()) zeroed.set(e.first, 0.0);
        _preview = std::move(base);
        _tuning = std::move(zeroed);
        return false;
    }
    QImage after = apply_tuning_on_image(base_img, values);
    // Copied before record runs, so a failed copy cannot leave a new undo step beside the old
    // tuning values.
    TuningValues kept = values;
    record(stored(base_img), std::move(after));
    _tuning = std::move(kept);
    return true;
}

QImage EditSession::crop_on_image(const QImage& base_img, const CropBox& box) const {
    return moving_alpha(base_img,
                        [&](const QImage& i) { return pixel_ops::crop(i, box.left, box.top, box.right, box.bottom); });
}

bool EditSession::commit_crop(const QImage& base_img, const CropBox& box) {
    if (_preview.isNull()) return false;
    // An empty or reversed box is refused: left 10 and right 10 leaves no width.
    if (box.right <= box.left || box.bottom <= box.top) return false;
    QImage after = crop_on_image(base_img, box);
    // A box wholly outside the image leaves nothing to keep.
    if (after.isNull()) return false;
    record(_preview, std::move(after));
    return true;
}

namespace {

// The font of the watermark: the application's font at `px` pixels, else a
// listed family that fontconfig knows, else the application's font as it is.
QFont watermark_font(int px) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(px);
    // Tests the size the system resolved, which can differ from the one requested.
    if (QFontInfo(font).pixelSize() > 0) return font;
    // arial.ttf / Arial.ttf, DejaVuSans.ttf and FreeSans.ttf by their family names.
    const QStringList known = QFontDatabase::families();
    // Tried in this order; the first family that is installed wins.
    for (const QString& family : {QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")})
        if (known.contains(family)) {
            QFont listed(family);
            listed.setPixelSize(px);
            return listed;
        }
    return QGuiApplication::font();
}

}  // namespace

bool EditSession::apply_text_watermark(const QString& text) {
    if (_preview.isNull()) return false;
    const QString stamp = text.trimmed();
    if (stamp.isEmpty()) return false;
    // The cast gives null both without an application object and with a plain QCoreApplication,
    // and fonts can be used in neither case.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw pixel_ops::ImageError("Text needs the application's fonts");
    // Painted where it lies: the box and the text opaque, the rest of a
    // transparent picture as it was.
    QImage canvas = stored(_preview).copy();
    if (canvas.isNull()) throw pixel_ops::ImageError("Not enough memory to copy the image");
    const int w = canvas.width(), h = canvas.height();
    // Sizes follow the shorter side. For 4000x3000 the font is 90 pixels, the padding 60 and the
    // margin 27; for 400x300 the lower limits apply, giving 18, 10 and a margin of 5.
    const int s = std::min(w, h);
    const int font_size = std::max(18, int(s * 0.03));
    const QFont font = watermark_font(font_size);
    const int pad = std::max(10, int(s * 0.02));
    // Extent from the top-left corner at the ascender line: right and bottom of
    // the text's bounding box.
    const QFontMetrics fm(font);
    const QRect br = fm.boundingRect(stamp);
    // The bounding box is measured from the baseline, so its y is negative above it. With an
    // ascent of 80, y = -70 and a height of 90, the text ends 100 pixels below the ascender line.
    int tw = br.x() + br.width(), th = fm.ascent() + br.y() + br.height();
    if (br.isEmpty() || tw <= 0 || th <= 0) {
        // Without usable measurements the width is guessed at half the font size per character:
        // ten characters at 18 pixels give 90.
        tw = font_size * int(stamp.size()) / 2;
        th = font_size;
    }
    const int x = w - tw - pad, y = h - th - pad;
    const int margin = int(font_size * 0.3);
    {
        // The block ends the painter before the canvas is moved into record; a painter must not
        // outlive the image it paints on.
        QPainter painter(&canvas);
        painter.fillRect(QRect(QPoint(x - margin, y - margin), QPoint(x + tw + margin, y + th + margin)),
                         QColor(0, 0, 0));
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255));
        // drawText takes the baseline, so the ascent is added to the top of the text.
        painter.drawText(QPoint(x, y + fm.ascent()), stamp);
    }
    record(_preview, std::move(canvas));
    return true;
}

void EditSession::apply_denoise_light() {
    if (_preview.isNull()) return;
    record(_preview, keeping_alpha(_preview, [](const QImage& i) { return pixel_ops::median3x3(i); }));
}

void EditSession::apply_upscale_2x() {
    if (_preview.isNull()) return;
    // Widened before the multiplication, so the doubled sides cannot overflow before the limit is
    // checked.
    const qint64 w = qint64(_preview.width()) * 2, h = qint64(_preview.height()) * 2;
    // The one pixel limit: a picture above it could be saved but never opened again.
    if (image_io::exceeds_pixel_limit(w, h))
        throw pixel_ops::ImageError(
            (QStringLiteral("2x upscale refused: ") + image_io::too_large_cause(w, h)).toStdString());
    record(_preview, moving_alpha(_preview, [&](const QImage& i) { return pixel_ops::resize_lanczos(i, int(w), int(h)); }));
}

void EditSession::apply_turn(image_io::Turn turn) {
    if (_preview.isNull()) return;
    // Picks one function for the turn, which moving_alpha then runs on the colours and on the
    // alpha alike. The return after the switch answers for a value outside the four names.
    QImage (*const edit)(const QImage&) = [turn] {
        switch (turn) {
        case image_io::Turn::Left: return &ops_transform::rotate_left;
        case image_io::Turn::Right: return &ops_transform::rotate_right;
        case image_io::Turn::FlipH: return &ops_transform::flip_horizontal;
        case image_io::Turn::FlipV: return &ops_transform::flip_vertical;
        }
        return &ops_transform::rotate_right;
    }();
    // Passing the turn marks this step for _file_turns; the other edits record none.
    record(_preview, moving_alpha(_preview, edit), turn);
}

void EditSession::apply_rotate_left() { apply_turn(image_io::Turn::Left); }
void EditSession::apply_rotate_right() { apply_turn(image_io::Turn::Right); }
void EditSession::apply_flip_h() { apply_turn(image_io::Turn::FlipH); }
void EditSession::apply_flip_v() { apply_turn(image_io::Turn::FlipV); }

void EditSession::apply_deblur_light() {
    if (_preview.isNull()) return;
    record(_preview, keeping_alpha(_preview, [](const QImage& i) { return ops_deblur::deblur_light(i); }));
}

void EditSession::apply_bg_cleanup() {
    if (_preview.isNull()) return;
    // Works on the result of the edits before it, and undo takes back this step alone.
    record(_preview, keeping_alpha(_preview, [](const QImage& i) { return ops_bg_cleanup::bg_cleanup_light(i); }));
}

void EditSession::apply_black_and_white() {
    if (!ready()) return;
    // Recorded without a turn, so _file_turns gives nothing until this step has been undone.
    record(_preview, keeping_alpha(_preview, [](const QImage& i) { return fx_effects::apply_black_and_white(i); }));
}

void EditSession::apply_sepia() {
    if (!ready()) return;
    // Calling it twice tones the picture that is already toned and adds a second undo step.
    record(_preview, keeping_alpha(_preview, [](const QImage& i) { return fx_effects::apply_sepia(i); }));
}
