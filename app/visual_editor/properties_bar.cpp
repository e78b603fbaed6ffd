/*
 * Builds one row of controls and turns their changes into signals, while opacity and font size set
 * from outside go in with the control's own signals blocked, so they do not echo back. A colour
 * button opens a chooser; a valid choice is stored in the public colour member, shown on the
 * button and then announced, so a listener already finds the new state. The two combo boxes keep
 * each number as item data, and the emitted value is read from there, not from the caption.
 */
#include "app/visual_editor/properties_bar.h"

#include "app/ui/ui_seam.h"
#include "app/visual_editor/constants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <QSlider>

#include <cmath>

namespace visual_editor {

namespace {

// The button has no parent yet; adding it to the bar's layout gives it one, and with it an owner.
QPushButton* push_button(const QString& text, int width, const QString& tip) {
    auto* b = new QPushButton(text);
    // Never narrower than the caption: fonts differ between desktops.
    b->setFixedWidth(std::max(width, b->fontMetrics().horizontalAdvance(text) + 20));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// Each entry holds its number both as caption and as data. `current` has to match a caption
// exactly, since a combo box that cannot be edited ignores other text and would stay on the first
// entry.
template <class Sizes>
QComboBox* size_combo(const Sizes& sizes, const QString& current) {
    auto* combo = new QComboBox;
    combo->setEditable(false);
    for (int v : sizes) combo->addItem(QString::number(v), v);
    combo->setCurrentText(current);
    combo->setFixedWidth(54);
    return combo;
}

}  // namespace

// Starting values are set before the matching signals are connected, so building the bar announces
// nothing; a listener that needs the defaults has to read them from the members and controls.
PropertiesBar::PropertiesBar(QWidget* parent)
    : QWidget(parent),
      outline_color(DEFAULT_OUTLINE_COLOR),
      fill_color(DEFAULT_FILL_COLOR),
      text_color(DEFAULT_TEXT_COLOR) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(42);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);

    row->addWidget(_lbl(QStringLiteral("Width:")));
    width_combo = size_combo(STROKE_WIDTHS, QStringLiteral("3"));
    // This signal also fires when code changes the index, not just the user; font_combo is
    // connected the same way, which is why set_font_size_silent() needs a blocker.
    connect(width_combo, &QComboBox::currentIndexChanged, this, [this] { _emit_stroke_width(); });
    row->addWidget(width_combo);
    row->addWidget(_vsep());

    row->addWidget(_lbl(QStringLiteral("Outline:")));
    btn_outline = push_button(QStringLiteral("Outline"), 74, QStringLiteral("Set the outline (stroke) color"));
    connect(btn_outline, &QPushButton::clicked, this, [this] { _pick_outline(); });
    _refresh_outline_btn();
    row->addWidget(btn_outline);
    row->addWidget(_vsep());

    chk_fill = new QCheckBox(QStringLiteral("Fill:"));
    chk_fill->setChecked(false);
    chk_fill->setFixedWidth(44);
    connect(chk_fill, &QCheckBox::toggled, this, &PropertiesBar::fillEnabledChanged);
    row->addWidget(chk_fill);
    btn_fill = push_button(QStringLiteral("Fill"), 60, QStringLiteral("Set the fill color"));
    connect(btn_fill, &QPushButton::clicked, this, [this] { _pick_fill(); });
    _refresh_fill_btn();
    row->addWidget(btn_fill);
    row->addWidget(_vsep());

    row->addWidget(_lbl(QStringLiteral("Text:")));
    btn_text = push_button(QStringLiteral("Text Color"), 82, QStringLiteral("Set the text color"));
    connect(btn_text, &QPushButton::clicked, this, [this] { _pick_text(); });
    _refresh_text_btn();
    row->addWidget(btn_text);
    row->addWidget(_vsep());

    row->addWidget(_lbl(QStringLiteral("Size:")));
    font_combo = size_combo(FONT_SIZES, QStringLiteral("18"));
    connect(font_combo, &QComboBox::currentIndexChanged, this, [this] { _emit_font_size(); });
    row->addWidget(font_combo);
    row->addWidget(_vsep());

    row->addWidget(_lbl(QStringLiteral("Opacity:")));
    opacity_slider = new QSlider(Qt::Horizontal);
    opacity_slider->setFixedWidth(70);
    opacity_slider->setToolTip(QStringLiteral("Opacity of selected item"));
    // set_opacity_silent() clamps to these same limits, so the two places have to change together.
    opacity_slider->setRange(10, 100);
    opacity_slider->setValue(100);
    opacity_label = new QLabel(QStringLiteral("100%"));
    opacity_label->setObjectName(QStringLiteral("propLabel"));
    opacity_label->setFixedWidth(32);
    connect(opacity_slider, &QSlider::valueChanged, this, &PropertiesBar::opacityChanged);
    // The label follows the slider through a signal of its own, so blocking the slider's signals
    // also stops the label.
    connect(opacity_slider, &QSlider::valueChanged, opacity_label,
            [this](int v) { opacity_label->setText(QString::number(v) + QLatin1Char('%')); });
    row->addWidget(opacity_slider);
    row->addWidget(opacity_label);
    // The stretch takes the spare width and pushes the zoom controls to the right end.
    row->addStretch(1);
    row->addWidget(_vsep());

    btn_zoom_out = push_button(QStringLiteral("\u2212"), 28, QStringLiteral("Zoom out"));
    btn_zoom_in = push_button(QStringLiteral("+"), 28, QStringLiteral("Zoom in"));
    btn_fit = push_button(QStringLiteral("Fit"), 34, QStringLiteral("Fit canvas to window"));
    btn_reset = push_button(QStringLiteral("1:1"), 34, QStringLiteral("Reset zoom to 100%"));
    connect(btn_zoom_out, &QPushButton::clicked, this, &PropertiesBar::zoomOutRequested);
    connect(btn_zoom_in, &QPushButton::clicked, this, &PropertiesBar::zoomInRequested);
    connect(btn_fit, &QPushButton::clicked, this, &PropertiesBar::fitRequested);
    connect(btn_reset, &QPushButton::clicked, this, &PropertiesBar::resetZoomRequested);
    for (QPushButton* b : {btn_zoom_out, btn_zoom_in, btn_fit, btn_reset}) row->addWidget(b);
    zoom_label = new QLabel(QStringLiteral("100%"));
    zoom_label->setObjectName(QStringLiteral("valueLabel"));
    zoom_label->setFixedWidth(42);
    zoom_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(zoom_label);
}

QLabel* PropertiesBar::_lbl(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("propLabel"));
    return label;
}

QFrame* PropertiesBar::_vsep() {
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    sep->setFixedWidth(1);
    sep->setStyleSheet(QStringLiteral("background: #e2e8f0; border: none;"));
    return sep;
}

QString detail::swatch_style(const QColor& color) {
    // Weighted brightness from 0 to 255, with green counting most. Pure blue gives 0.114 * 255,
    // about 29, and a white caption; yellow gives about 226 and a dark one. Alpha plays no part,
    // and color.name() leaves it out as well.
    const double luminance = 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
    const QString caption = luminance < 140 ? QStringLiteral("#ffffff") : QStringLiteral("#111827");
    return QStringLiteral("QPushButton { background: ") + color.name() + QStringLiteral("; color: ") + caption +
           QStringLiteral("; border: 1px solid #9ca3af; border-radius: 5px; padding: 2px 8px; min-height: 26px; "
                          "max-height: 26px; font-size: 12px; }QPushButton:hover { border: 1px solid #6b7280; }");
}

void PropertiesBar::_refresh_outline_btn() {
    btn_outline->setStyleSheet(detail::swatch_style(outline_color));
}

void PropertiesBar::_refresh_fill_btn() {
    btn_fill->setStyleSheet(detail::swatch_style(fill_color));
}

void PropertiesBar::_refresh_text_btn() {
    btn_text->setStyleSheet(detail::swatch_style(text_color));
}

// `color` is both the chooser's starting colour and the result. An invalid colour counts as no
// choice: `color` stays as it was, and the callers return without restyling or emitting.
bool PropertiesBar::pick(QColor& color, const QString& title) {
    const QColor chosen = ui_seam::ui().color(this, color, title);
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

void PropertiesBar::_pick_outline() {
    if (!pick(outline_color, QStringLiteral("Outline Color"))) return;
    _refresh_outline_btn();
    Q_EMIT outlineColorChanged(outline_color);
}

void PropertiesBar::_pick_fill() {
    if (!pick(fill_color, QStringLiteral("Fill Color"))) return;
    _refresh_fill_btn();
    Q_EMIT fillColorChanged(fill_color);
}

void PropertiesBar::_pick_text() {
    if (!pick(text_color, QStringLiteral("Text Color"))) return;
    _refresh_text_btn();
    Q_EMIT textColorChanged(text_color);
}

// With no entry selected the data is empty and toInt() gives 0, so listeners would receive a width
// of 0.
void PropertiesBar::_emit_stroke_width() {
    Q_EMIT strokeWidthChanged(width_combo->currentData().toInt());
}

void PropertiesBar::_emit_font_size() {
    Q_EMIT fontSizeChanged(font_combo->currentData().toInt());
}

void PropertiesBar::set_zoom_label(double zoom_factor) {
    // Rounds to the nearest whole percent, where a plain cast would cut the fraction off: 0.667
    // shows 67%. In the default rounding mode a tie goes to the even number, so 1.125 shows 112%.
    const auto percent = static_cast<long long>(std::nearbyint(zoom_factor * 100.0));
    zoom_label->setText(QString::number(percent) + QLatin1Char('%'));
}

void PropertiesBar::set_opacity_silent(int value) {
    // The label is written from the clamped value so that it agrees with the slider: 5 becomes 10
    // and 250 becomes 100.
    const int v = std::clamp(value, 10, 100);
    const QSignalBlocker quiet(opacity_slider);
    opacity_slider->setValue(v);
    // Set by hand because the blocker also silences the connection that normally updates the
    // label.
    opacity_label->setText(QString::number(v) + QLatin1Char('%'));
}

void PropertiesBar::set_font_size_silent(int size) {
    const QSignalBlocker quiet(font_combo);
    const int index = font_combo->findData(size);
    // A size not on the list, such as 13, leaves the combo box on its previous entry.
    if (index >= 0) font_combo->setCurrentIndex(index);
}

void PropertiesBar::update_for_tool(const QString&) {}

}  // namespace visual_editor
