/*
 * Supplies the look of the program's widgets: a long style sheet, a light palette, a style that
 * redraws check box and radio button frames, and the CSS of the help pages. The derived colours
 * come from blend, which mixes two colours channel by channel; the frame style, the placeholder
 * repair and the muted text colours differ in the palette pair they feed it and in how far they
 * go. contrast, built on luminance, decides whether a placeholder is replaced. The functions keep
 * no state of their own: they work on the palette, widget or application style current at the
 * call, so a later change needs a new call.
 */
#include "app/ui/styles/file_styles.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace file_styles {

// An id selector outranks a plain QPushButton:disabled rule, so a button coloured by object name
// keeps its colour when disabled unless its name is also in the long :disabled list; a new
// coloured name goes in both places. The focus rule trades padding for border so the text does not
// shift: 1 + 8 px becomes 2 + 7 px vertically and 1 + 10 px becomes 2 + 9 px horizontally. Qt
// matches the dynamic properties when it polishes a button, so changing morel_role or morel_flash
// on a polished button shows only after it is polished again.
const QString TOOLS_PANEL_STYLES = QStringLiteral(R"(/* Base button look (Viewer Tools Panel) */
QPushButton {
    padding: 8px 10px;
    text-align: left;
    border: 1px solid #cfcfcf;
    border-radius: 6px;
    background: #f7f7f7;
    color: #202124;
    font-weight: 600;
    min-height: 15;
    icon-size: 16px;
}
QPushButton:hover:!disabled {
    background: #eeeeee;
    border: 1px solid rgba(0,0,0,0.35);
}
QPushButton:pressed {
    background: #dcdcdc;
    border-color: #9a9a9a;
}
QPushButton:focus {
    outline: none;
    border: 2px solid #5b9dd9;
    padding: 7px 9px;
}
QPushButton:disabled {
    opacity: 0.45;
    color: rgba(0,0,0,0.45);
}

/* Coloured buttons by object name */
QPushButton#btnAutoLevels {
    background: #00838f;
    color: white;
}
QPushButton#btnAutoWhiteBalance {
    background: #00838f;
    color: white;
}
QPushButton#btnApply {
    background: #2e7d32;
    color: white;
}
QPushButton#btnCancel {
    background: #616161;
    color: white;
}
QPushButton#btnUndo {
    background: #1565c0;
    color: white;
}
QPushButton#btnDelete {
    background: #c62828;
    color: white;
}
QPushButton#btnRemoveBG {
    background: #6a1b9a;
    color: white;
}
QPushButton#btnDenoise {
    background: #00838f;
    color: white;
}
QPushButton#btnUpscale {
    background: #ef6c00;
    color: white;
}
QPushButton#btnCropStart {
    background: #455a64;
    color: white;
}
QPushButton#btnCropApply {
    background: #2e7d32;
    color: white;
}
QPushButton#btnCropCancel {
    background: #616161;
    color: white;
}
QPushButton#btnRotateLeft,
QPushButton#btnRotateRight,
QPushButton#btnFlipH,
QPushButton#btnFlipV {
    background: #37474f;
    color: white;
}
QPushButton#btnDeblur {
    background: #00838f;
    color: white;
}
QPushButton#btnBgCleanup {
    background: #6d4c41;
    color: white;
}
QPushButton#btnTextApply {
    background: #5e35b1;
    color: white;
}
QPushButton#btnLucky {
    background: #2e7d32;
    color: white;
}
QPushButton#btnAutoContrast {
    background: #455a64;
    color: white;
}
QPushButton#btnAutoColor {
    background: #546e7a;
    color: white;
}
QPushButton#btnSharpen {
    background: #00838f;
    color: white;
}
QPushButton#btnBlackWhite {
    background: #424242;
    color: white;
}
QPushButton#btnSepia {
    background: #795548;
    color: white;
}
QPushButton#btnDenoiseLight {
    background: #00838f;
    color: white;
}
QPushButton#btnUpscale2x {
    background: #ef6c00;
    color: white;
}

/* Disabled looks disabled, whatever the button's own colour above */
QPushButton#btnAutoLevels:disabled,
QPushButton#btnAutoWhiteBalance:disabled,
QPushButton#btnApply:disabled,
QPushButton#btnCancel:disabled,
QPushButton#btnUndo:disabled,
QPushButton#btnDelete:disabled,
QPushButton#btnRemoveBG:disabled,
QPushButton#btnDenoise:disabled,
QPushButton#btnUpscale:disabled,
QPushButton#btnCropStart:disabled,
QPushButton#btnCropApply:disabled,
QPushButton#btnCropCancel:disabled,
QPushButton#btnRotateLeft:disabled,
QPushButton#btnRotateRight:disabled,
QPushButton#btnFlipH:disabled,
QPushButton#btnFlipV:disabled,
QPushButton#btnDeblur:disabled,
QPushButton#btnBgCleanup:disabled,
QPushButton#btnTextApply:disabled,
QPushButton#btnLucky:disabled,
QPushButton#btnAutoContrast:disabled,
QPushButton#btnAutoColor:disabled,
QPushButton#btnSharpen:disabled,
QPushButton#btnBlackWhite:disabled,
QPushButton#btnSepia:disabled,
QPushButton#btnDenoiseLight:disabled,
QPushButton#btnUpscale2x:disabled {
    background: #e6e6e6;
    color: #9e9e9e;
    border: 1px solid #d6d6d6;
}

/* Press flash */
QPushButton[morel_flash="true"],
QPushButton[morel_flash="true"]:hover,
QPushButton[morel_flash="true"]:pressed {
    background-color: #cfe8ff;
    color: #0d2a4a;
    border: 1px solid #7aa7d9;
}

/* Style roles */
QPushButton[morel_role="primary"] {
    background: #2e7d32;
    color: white;
}
QPushButton[morel_role="secondary"] {
    background: #616161;
    color: white;
}
QPushButton[morel_role="info"] {
    background: #1565c0;
    color: white;
}
QPushButton[morel_role="danger"] {
    background: #c62828;
    color: white;
}
QPushButton[morel_role="ai"] {
    background: #6a1b9a;
    color: white;
}
QPushButton[morel_role="teal"] {
    background: #00838f;
    color: white;
}
QPushButton[morel_role="orange"] {
    background: #ef6c00;
    color: white;
}
QPushButton[morel_role="slate"] {
    background: #455a64;
    color: white;
}
QPushButton[morel_role="tool"] {
    background: #37474f;
    color: white;
}
QPushButton[morel_role]:disabled {
    opacity: 0.45;
    color: rgba(255,255,255,0.75);
}
QPushButton[morel_role="primary"]:hover:!disabled {
    background: #3a8a3e;
}
QPushButton[morel_role="primary"]:pressed {
    background: #256628;
}
QPushButton[morel_role="secondary"]:hover:!disabled {
    background: #757575;
}
QPushButton[morel_role="secondary"]:pressed {
    background: #4d4d4d;
}
QPushButton[morel_role="info"]:hover:!disabled {
    background: #1e73d4;
}
QPushButton[morel_role="info"]:pressed {
    background: #11529a;
}
QPushButton[morel_role="danger"]:hover:!disabled {
    background: #d63a3a;
}
QPushButton[morel_role="danger"]:pressed {
    background: #a81f1f;
}
QPushButton[morel_role="ai"]:hover:!disabled {
    background: #7a2ab0;
}
QPushButton[morel_role="ai"]:pressed {
    background: #57157f;
}
QPushButton[morel_role="teal"]:hover:!disabled {
    background: #0099a6;
}
QPushButton[morel_role="teal"]:pressed {
    background: #006b74;
}
QPushButton[morel_role="orange"]:hover:!disabled {
    background: #ff7f1a;
}
QPushButton[morel_role="orange"]:pressed {
    background: #c85a00;
}
QPushButton[morel_role="slate"]:hover:!disabled {
    background: #546d78;
}
QPushButton[morel_role="slate"]:pressed {
    background: #37464f;
}
QPushButton[morel_role="tool"]:hover:!disabled {
    background: #455a64;
}
QPushButton[morel_role="tool"]:pressed {
    background: #2b363c;
}

/* Tabs */
QTabWidget::pane {
    border: 1px solid palette(mid);
    background: palette(window);
}
QTabBar::tab {
    background: #e0e0e0;
    color: #333;
    padding: 6px 14px;
    margin-right: 2px;
    border-top-left-radius: 6px;
    border-top-right-radius: 6px;
}
QTabBar::tab:selected {
    background: #ffffff;
    color: #000;
    border: 1px solid #cfcfcf;
    border-bottom: none;
}
QTabBar::tab:hover {
    background: #eeeeee;
}

/* Slim dark scroll bars without arrow buttons */
QScrollBar:vertical {
    background: #2b2b2b;
    width: 14px;
    margin: 0px;
}
QScrollBar::handle:vertical {
    background: #6b6b6b;
    min-height: 40px;
    border-radius: 7px;
}
QScrollBar::handle:vertical:hover {
    background: #8a8a8a;
}
QScrollBar::sub-line:vertical,
QScrollBar::add-line:vertical {
    height: 0px;
}
QScrollBar::add-page:vertical,
QScrollBar::sub-page:vertical {
    background: transparent;
}
QScrollBar:horizontal {
    background: #2b2b2b;
    height: 14px;
    margin: 0px;
}
QScrollBar::handle:horizontal {
    background: #6b6b6b;
    min-width: 40px;
    border-radius: 7px;
}
QScrollBar::handle:horizontal:hover {
    background: #8a8a8a;
}
QScrollBar::sub-line:horizontal,
QScrollBar::add-line:horizontal {
    width: 0px;
}
QScrollBar::add-page:horizontal,
QScrollBar::sub-page:horizontal {
    background: transparent;
}
)");

// Each channel moves from a to b in a straight line; the added 0.5 turns the truncating cast into
// rounding. From 26 towards 255 by 0.3 gives 26 + 68.7 + 0.5 = 95.2, so 95. Alpha is ignored on
// input and the result is opaque. Keep the share within 0 to 1: beyond it a channel can leave 0 to
// 255, which QColor treats as an invalid colour.
QColor blend(const QColor& a, const QColor& b, double towards_b) {
    const auto mix = [towards_b](int x, int y) { return int(x + (y - x) * towards_b + 0.5); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

namespace {
// Relative luminance as used for contrast ratios: 0 for black, 1 for white, since the three
// weights add up to 1. Green counts most because the eye is most sensitive to it. Alpha plays no
// part.
double luminance(const QColor& c) {
    // Channel values are gamma encoded and must be made linear before they are weighted: a channel
    // at 0.5 carries only about 0.21 of the full light. The darkest values take the straight
    // segment of the sRGB curve.
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Check boxes and radio buttons with a frame that shows on any surface: the
// style's own drawing, its frame drawn again in the palette's text blended
// towards the field.
class IndicatorFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Lets the wrapped style draw first and then strokes a frame on top, so the fill and the check
    // mark remain the desktop's own. The order matters: drawn the other way round, the style's own
    // frame and fill would cover this one.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
        // Other primitives are finished after the base drawing. Without an option there is neither
        // a palette nor a rectangle to draw the frame from.
        if ((!box && element != PE_IndicatorRadioButton) || !option) return;
        const QPalette& pal = option->palette;
        const QColor field = pal.color(QPalette::Base);
        // Colours come from the option, not the application, so a widget with its own palette gets
        // a frame that suits its field. Text of 26 on a white field gives a frame of 95: clear,
        // but softer than the text.
        QColor frame = blend(pal.color(QPalette::Text), field, 0.3);
        // A disabled indicator goes half the remaining way to the field, for example from 95 to
        // 175 on white, so it still has an outline but looks inactive.
        if (!(option->state & State_Enabled)) frame = blend(frame, field, 0.5);
        // The painter belongs to the caller and is used for further drawing, so the pen, brush and
        // antialiasing hint set here are undone by the restore below.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(frame, 1));
        // A 1 px pen is centred on its path, so the path runs half a pixel inside the rectangle.
        // For a 13 px box at 0 it goes from 0.5 to 12.5 and the stroke fills the pixels from 0 to
        // 1 and from 12 to 13: sharp sides, and nothing painted outside the indicator.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (box) painter->drawRoundedRect(r, 1.5, 1.5);
        else painter->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
};
}  // namespace

// The argument order does not matter, since the lighter colour is put on top. The 0.05 on both
// sides keeps the divisor above zero for black: black and white give 1.05 / 0.05. Alpha is
// ignored, so a translucent colour has to be blended over its background first, as
// mend_placeholder_text does.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Setting a role explicitly is what keeps it from being inherited, so the roles listed here hold
// against the desktop's palette, while a role left out can still come from it. A role added later
// needs a value in all three groups.
QPalette light_palette() {
    QPalette p;
    const QColor surface(0xef, 0xef, 0xef), text(0x1a, 0x1a, 0x1a), disabled(0x80, 0x80, 0x80);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The disabled group differs only in its greyed texts and its grey highlight; surfaces and
        // fields stay the same, so disabling a widget does not change its background.
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, surface);
        p.setColor(g, QPalette::WindowText, off ? disabled : text);
        p.setColor(g, QPalette::Base, Qt::white);
        p.setColor(g, QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
        p.setColor(g, QPalette::Text, off ? disabled : text);
        p.setColor(g, QPalette::PlaceholderText, QColor(0x75, 0x75, 0x75));
        p.setColor(g, QPalette::Button, surface);
        p.setColor(g, QPalette::ButtonText, off ? disabled : text);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Light, Qt::white);
        p.setColor(g, QPalette::Midlight, QColor(0xca, 0xca, 0xca));
        p.setColor(g, QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
        p.setColor(g, QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
        p.setColor(g, QPalette::Shadow, QColor(0x76, 0x76, 0x76));
        p.setColor(g, QPalette::Highlight, off ? QColor(0x91, 0x91, 0x91) : QColor(0x00, 0x83, 0x8f));
        p.setColor(g, QPalette::HighlightedText, Qt::white);
        p.setColor(g, QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        p.setColor(g, QPalette::ToolTipText, Qt::black);
        p.setColor(g, QPalette::Link, QColor(0x00, 0x63, 0x6b));
        p.setColor(g, QPalette::LinkVisited, QColor(0x6a, 0x1b, 0x9a));
    }
    return p;
}

// A null widget is ignored. Call it before the widget's own setStyleSheet, because the style sheet
// machinery remembers the palette it finds at that moment.
void light_before_sheet(QWidget* widget) {
    if (widget) widget->setPalette(light_palette());
}

// The same step as light_before_sheet, used on the window: Qt hands the palette down to child
// widgets, each of which keeps the roles it has set for itself.
void keep_light(QWidget* window) { light_before_sheet(window); }

// Repeat calls do nothing, because the cast recognises the style already in place; without that
// test each call would replace the application's style again. The application must exist, since
// its current style is what gets wrapped.
void install_app_style() {
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<IndicatorFrameStyle*>(current)) return;
    // A fresh copy of the desktop's style: the current one is deleted when
    // the application takes the new style.
    QStyle* base = QStyleFactory::create(current->name());
    // The factory gives null for a style name it does not know; the desktop's style then simply
    // stays.
    if (!base) return;
    // Ownership passes along the chain: the proxy takes the base style and the application takes
    // the proxy, so nothing is deleted here.
    QApplication::setStyle(new IndicatorFrameStyle(base));
}

// Each colour group is judged by itself, so one may be replaced while another keeps its colour.
// Example: on a base of 30, a black placeholder at half alpha shows as 15, a contrast of about
// 1.15, so it is replaced; with text of 240 the new grey is 240 - 84 = 156, a contrast of about 6.
void mend_placeholder_text(QPalette& palette) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor base = palette.color(group, QPalette::Base);
        // Placeholder colours come translucent: what shows is the blend over the base.
        const QColor shown = blend(base, palette.color(group, QPalette::PlaceholderText),
                                   palette.color(group, QPalette::PlaceholderText).alphaF());
        // The threshold leaves a theme's own readable placeholder alone; exactly 3 passes.
        if (contrast(shown, base) >= 3.0) continue;
        // The replacement is opaque, so a second call measures the very colour that is stored.
        palette.setColor(group, QPalette::PlaceholderText, blend(palette.color(group, QPalette::Text), base, 0.4));
    }
}

// Reads the application's palette at the time of the call: a window given light_palette() has no
// influence, and a caller that stores the colour must ask again after a palette change. The Active
// group is used whatever the window's state. With window text 26 on a surface of 239, a share of
// 0.3 gives 90.
QColor muted_window_text(double towards_window) {
    const QPalette palette = QApplication::palette();
    return blend(palette.color(QPalette::Active, QPalette::WindowText),
                 palette.color(QPalette::Active, QPalette::Window), towards_window);
}

// Differs from muted_window_text in its pair of roles; a theme may give fields and windows
// different colours, so use the one that matches the surface under the text.
QColor muted_base_text(double towards_base) {
    const QPalette palette = QApplication::palette();
    return blend(palette.color(QPalette::Active, QPalette::Text), palette.color(QPalette::Active, QPalette::Base),
                 towards_base);
}

// The line break after the opening delimiter and the blanks before the closing one are part of the
// returned text, so reindenting this literal changes the result.
QString help_css() {
    return QStringLiteral(R"(
    <style>
        body { font-family: Segoe UI, Arial, sans-serif; font-size: 14px; color: #222; line-height: 1.0; margin-left: 10px; margin-right: 10px; }
        table, td, th { font-size: 12pt; font-family: Segoe UI, Arial, sans-serif; }
        h1 { font-size: 20px; font-weight: 600; margin-top: 0px; margin-bottom: 14px; }
        h2 { font-size: 16px; font-weight: 600; margin-top: 18px; margin-bottom: 6px; }
        p { margin-top: 6px; margin-bottom: 10px; }
        ul { margin-top: 6px; margin-bottom: 12px; padding-left: 18px; }
        li { margin-bottom: 4px; }
        .tip { background: #f4f6fa; border: 1px solid #d7dde6; padding: 8px 10px; border-radius: 4px; margin-top: 12px; }
    </style>
    )");
}

}  // namespace file_styles
