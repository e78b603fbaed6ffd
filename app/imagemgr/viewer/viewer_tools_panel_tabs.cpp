// The four pages of the viewer tools panel and their slots.
#include "app/imagemgr/viewer/viewer_tools_panel.h"

#include "app/core/version.h"
#include "app/ui/styles/file_styles.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Titles and captions sit on the tab page, which follows the palette.
const QString kTitleStyle = QStringLiteral("font-weight:700; font-size:13px; color: palette(window-text);");
// The colour is written into the sheet as a fixed value when the label is built, unlike
// palette(window-text) in the title style, which is looked up in the palette.
QString caption_style() {
    return QStringLiteral("color:%1; font-weight:600;").arg(file_styles::muted_window_text(0.3).name());
}
QString note_style() {
    return QStringLiteral("color:%1;").arg(file_styles::muted_window_text(0.4).name());
}

// The layout is installed on the page and owned by it, so widgets added to it become children of
// the page and go with it.
QVBoxLayout* page_layout(QWidget* page) {
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(10, 10, 10, 10);
    lay->setSpacing(10);
    return lay;
}

QLabel* styled_label(const QString& text, const QString& sheet) {
    auto* lbl = new QLabel(text);
    lbl->setStyleSheet(sheet);
    return lbl;
}

// The range must contain 0: setValue clamps to the nearer end, and the captions start out reading
// 0. The value is set before a caller connects the slider, so building a page reports no change.
QSlider* make_slider(int lo, int hi, int single, int page, int tick) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(lo, hi);
    s->setValue(0);
    s->setSingleStep(single);
    s->setPageStep(page);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(tick);
    return s;
}

// The button knows no slider; the page connects its click to the matching reset.
QToolButton* zero_button(const QString& tip) {
    auto* b = new QToolButton;
    b->setText(QStringLiteral("0"));
    b->setFixedWidth(28);
    b->setToolTip(tip);
    return b;
}

void add_slider_row(QVBoxLayout* lay, QSlider* slider, QToolButton* zero) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The slider takes the width that is left and the zero button keeps its fixed one.
    row->addWidget(slider, 1);
    row->addWidget(zero, 0);
    lay->addLayout(row);
}

// Snaps `v` to 0 inside [-zone, zone] and puts the slider there silently.
int dead_zone(QSlider* slider, int v, int zone) {
    // Both ends belong to the zone: with a zone of 2, the values -2 and 2 become 0, and 3 is
    // returned as it is.
    if (v >= -zone && v <= zone) {
        v = 0;
        if (slider->value() != 0) {
            // Called from a valueChanged handler, an unblocked setValue(0) would run that handler
            // again inside itself and report 0 twice. The handle still moves to the middle.
            const QSignalBlocker block(slider);
            slider->setValue(0);
        }
    }
    return v;
}

// Blocking also keeps the slider's own change handler from running, so the caption is not updated
// here: a caller has to set its text and emit the reset signal itself.
void zero_silently(QSlider* slider) {
    const QSignalBlocker block(slider);
    slider->setValue(0);
}

}  // namespace

// Built once, at the first call. The names are more than captions: they are the keys for finding a
// slider or its label and the argument of the tune signals, so a changed name reaches the viewer
// as well.
const QStringList& ViewerToolsPanel::TUNE_NAMES() {
    static const QStringList names = {QStringLiteral("Exposure"),   QStringLiteral("Highlights"),
                                      QStringLiteral("Shadows"),    QStringLiteral("Contrast"),
                                      QStringLiteral("Saturation"), QStringLiteral("Temperature"),
                                      QStringLiteral("Tint")};
    return names;
}

// Basic Fixes --------------------------------------------------------------

QWidget* ViewerToolsPanel::_build_tab_basic() {
    // The page has no parent yet; it gets one when the constructor puts it into its scroll area.
    auto* page = new QWidget;
    auto* lay = page_layout(page);
    QLabel* title = styled_label(QStringLiteral("Basic Fixes"), kTitleStyle);
    // A dynamic property that a style sheet can select on.
    title->setProperty("class", QStringLiteral("sectionTitle"));
    lay->addWidget(title);

    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut and not be
    // drawn as itself.
    btn_bw = _make_flash_button(QStringLiteral("Black && White"), "btnBlackWhite", &ViewerToolsPanel::toBlackAndWhite);
    btn_sepia = _make_flash_button(QStringLiteral("Sepia"), "btnSepia", &ViewerToolsPanel::toSepia);
    btn_lucky = _make_flash_button(QStringLiteral("I'm Feeling Lucky"), "btnLucky", &ViewerToolsPanel::autoEnhance);
    btn_contrast =
        _make_flash_button(QStringLiteral("Auto Contrast"), "btnAutoContrast", &ViewerToolsPanel::autoContrast);
    btn_color = _make_flash_button(QStringLiteral("Auto Color"), "btnAutoColor", &ViewerToolsPanel::autoColor);
    btn_sharpen = _make_flash_button(QStringLiteral("Sharpen (Light)"), "btnSharpen", &ViewerToolsPanel::sharpenLight);
    btn_auto_levels = _make_flash_button(QStringLiteral("Auto Levels"), "btnAutoLevels", &ViewerToolsPanel::autoLevels);
    btn_auto_wb = _make_flash_button(QStringLiteral("Auto White Balance"), "btnAutoWhiteBalance",
                                     &ViewerToolsPanel::autoWhiteBalance);
    // This list, not the order of creation above, sets the order on the page.
    for (QPushButton* b :
         {btn_bw, btn_sepia, btn_lucky, btn_contrast, btn_color, btn_sharpen, btn_auto_levels, btn_auto_wb})
        lay->addWidget(b);

    lay->addWidget(viewer_tools_panel::detail::hline());
    lbl_fill = styled_label(QStringLiteral("Fill Light: 0"), caption_style());
    lay->addWidget(lbl_fill);
    // Runs both ways from 0, with ticks 20 apart: -100, -80 and so on up to 100.
    fill_slider = make_slider(-100, 100, 2, 10, 20);
    btn_fill_zero = zero_button(QStringLiteral("Reset Fill Light to 0"));
    add_slider_row(lay, fill_slider, btn_fill_zero);

    lay->addWidget(viewer_tools_panel::detail::hline());
    lbl_highlight = styled_label(QStringLiteral("Highlight Recovery: 0"), caption_style());
    lay->addWidget(lbl_highlight);
    // Starts at 0 and has no negative side, so unlike its two neighbours it needs no dead zone
    // around a middle.
    highlight_slider = make_slider(0, 100, 2, 10, 20);
    btn_highlight_zero = zero_button(QStringLiteral("Reset Highlight Recovery to 0"));
    add_slider_row(lay, highlight_slider, btn_highlight_zero);

    lay->addWidget(viewer_tools_panel::detail::hline());
    lbl_straight = styled_label(QStringLiteral("Straighten: 0"), caption_style());
    lay->addWidget(lbl_straight);
    straight_slider = make_slider(-100, 100, 1, 10, 20);
    btn_straight_zero = zero_button(QStringLiteral("Reset Straighten to 0"));
    add_slider_row(lay, straight_slider, btn_straight_zero);
    lay->addStretch(1);

    // Connected once the slider stands at 0, so the viewer hears nothing while the page is built.
    // From then on a drag gives fillLightPressed, a fillLightChanged for each new value and
    // fillLightReleased.
    _watch_slider(fill_slider, &ViewerToolsPanel::fillLightPressed, &ViewerToolsPanel::fillLightReleased);
    connect(fill_slider, &QSlider::valueChanged, this, &ViewerToolsPanel::_on_fill_changed);
    connect(btn_fill_zero, &QToolButton::clicked, this, [this] {
        // The release of an open move must come before the reset. In the other order the viewer
        // would see the value go to 0 and after that a release belonging to the earlier move.
        finish_slider_move();
        reset_fill_light();
    });

    // Highlight recovery previews from its first change on: no press signal.
    _watch_slider(highlight_slider, std::function<void()>(), [this] { Q_EMIT highlightRecoveryReleased(); });
    connect(highlight_slider, &QSlider::valueChanged, this, &ViewerToolsPanel::_on_highlight_changed);
    connect(btn_highlight_zero, &QToolButton::clicked, this, [this] {
        finish_slider_move();
        // Not blocked, unlike the other two resets: the change runs through _on_highlight_changed,
        // which updates the caption and emits 0. If the slider is at 0 already, nothing is
        // emitted. setValue triggers no slider action, so this opens no move.
        highlight_slider->setValue(0);
    });

    _watch_slider(straight_slider, &ViewerToolsPanel::straightenPressed, &ViewerToolsPanel::straightenReleased);
    connect(straight_slider, &QSlider::valueChanged, this, &ViewerToolsPanel::_on_straight_changed);
    connect(btn_straight_zero, &QToolButton::clicked, this, [this] {
        finish_slider_move();
        // Goes to the silent reset, so the viewer gets straightenReset and no straightenChanged.
        _reset_straighten();
    });
    return page;
}

void ViewerToolsPanel::_on_fill_changed(int v) {
    // The caption and the signal use the snapped value: at -2 the label reads "Fill Light: 0" and
    // 0 is sent. A drag from 3 to 2 to 1 sends 0 for both of the last two, so the same value can
    // arrive twice in a row.
    v = dead_zone(fill_slider, v, 2);
    lbl_fill->setText(QStringLiteral("Fill Light: ") + QString::number(v));
    Q_EMIT fillLightChanged(v);
}

// The slider's value is passed on unchanged, so 1 is reported as 1.
void ViewerToolsPanel::_on_highlight_changed(int v) {
    lbl_highlight->setText(QStringLiteral("Highlight Recovery: ") + QString::number(v));
    Q_EMIT highlightRecoveryChanged(v);
}

void ViewerToolsPanel::_on_straight_changed(int v) {
    // A zone of 1 makes -1 and 1 read as 0, while 2 is kept. The number shown and sent is the
    // slider's own, with no conversion to an angle here.
    v = dead_zone(straight_slider, v, 1);
    lbl_straight->setText(QStringLiteral("Straighten: ") + QString::number(v));
    Q_EMIT straightenChanged(v);
}

// Agrees with the last value reported even inside the dead zone, since the snap writes 0 back to
// the slider.
int ViewerToolsPanel::current_fill_value() const { return fill_slider->value(); }
int ViewerToolsPanel::current_straight_value() const { return straight_slider->value(); }

// The signal goes out even if the slider was at 0 already, as it does not depend on a change of
// value. An open slider move is not ended here; the zero button's handler does that before it
// calls.
void ViewerToolsPanel::reset_fill_light() {
    zero_silently(fill_slider);
    lbl_fill->setText(QStringLiteral("Fill Light: 0"));
    Q_EMIT fillLightChanged(0);
}

// Slider and caption are at 0 before the signal goes out, so a handler that reads
// current_straight_value gets 0.
void ViewerToolsPanel::_reset_straighten() {
    zero_silently(straight_slider);
    lbl_straight->setText(QStringLiteral("Straighten: 0"));
    Q_EMIT straightenReset();
}

// Same reset as the zero button's, but without ending an open slider move first.
void ViewerToolsPanel::reset_straighten() { _reset_straighten(); }

// Tuning -------------------------------------------------------------------

QWidget* ViewerToolsPanel::_build_tab_tuning() {
    auto* page = new QWidget;
    auto* lay = page_layout(page);
    lay->addWidget(styled_label(QStringLiteral("Tuning"), kTitleStyle));
    // The two lists are filled side by side below, so the same index in both belongs to the same
    // name.
    _tune_sliders.clear();
    _tune_labels.clear();
    for (const QString& name : TUNE_NAMES()) {
        QLabel* caption = styled_label(name + QStringLiteral(": 0"), caption_style());
        QSlider* slider = make_slider(-100, 100, 1, 10, 50);
        // Lambdas are used since the tune signals carry the slider's name, and the overload taking
        // signal pointers can pass no argument. The name is captured by value, one copy for each
        // connection.
        _watch_slider(
            slider, [this, name] { Q_EMIT tunePressed(name); }, [this, name] { Q_EMIT tuneReleased(name); });
        // The handler finds its slider and label through the lists, which get this entry a few
        // lines further down. That is soon enough, as the slider already stands at 0 and no change
        // comes before then.
        connect(slider, &QSlider::valueChanged, this, [this, name](int v) { _on_tune_changed(name, v); });
        lay->addWidget(caption);
        lay->addWidget(slider);
        _tune_sliders.emplace_back(name, slider);
        _tune_labels.emplace_back(name, caption);
    }
    lay->addWidget(viewer_tools_panel::detail::hline());
    btn_tune_reset = new QPushButton(QStringLiteral("Reset Tuning"));
    lay->addWidget(btn_tune_reset);
    lay->addStretch(1);
    connect(btn_tune_reset, &QPushButton::clicked, this, [this] {
        // Ends a move on any of the sliders before the reset, so its tuneReleased comes ahead of
        // tuneResetAll.
        finish_slider_move();
        _reset_tuning();
    });
    return page;
}

// An exact comparison over a short list; an unknown name gives null. The change handler uses the
// result without a test, so it must be called with a name from TUNE_NAMES.
QSlider* ViewerToolsPanel::_tune_slider(const QString& name) const {
    for (const auto& [n, s] : _tune_sliders)
        if (n == name) return s;
    return nullptr;
}

// Matches names in the same way as _tune_slider, with null for an unknown one.
QLabel* ViewerToolsPanel::_tune_label(const QString& name) const {
    for (const auto& [n, l] : _tune_labels)
        if (n == name) return l;
    return nullptr;
}

void ViewerToolsPanel::_on_tune_changed(const QString& name, int v) {
    // With a zone of 1, "Tint" at 1 shows "Tint: 0" and sends 0, and at 2 it shows and sends 2.
    // The slider itself is put to 0 too, so get_tuning_values returns what was reported.
    v = dead_zone(_tune_slider(name), v, 1);
    _tune_label(name)->setText(name + QStringLiteral(": ") + QString::number(v));
    Q_EMIT tuneChanged(name, v);
}

void ViewerToolsPanel::_reset_tuning() {
    for (const auto& [name, slider] : _tune_sliders) {
        // Done silently, or each slider that was not at 0 would send its own tuneChanged and the
        // viewer would get a series of half-reset states.
        zero_silently(slider);
        _tune_label(name)->setText(name + QStringLiteral(": 0"));
    }
    // Sent after the loop, so a handler that calls get_tuning_values finds zeros for all the
    // names.
    Q_EMIT tuneResetAll();
}

// The viewer's way to the same reset; unlike the button, it does not end an open slider move.
void ViewerToolsPanel::reset_tuning() { _reset_tuning(); }

TuningValues ViewerToolsPanel::get_tuning_values() const {
    TuningValues out;
    // Read from the sliders at the time of the call; no second copy of the values is kept that
    // could fall out of step.
    for (const auto& [name, slider] : _tune_sliders) out.set(name, slider->value());
    return out;
}

// Tools --------------------------------------------------------------------

QWidget* ViewerToolsPanel::_build_tab_tools() {
    auto* page = new QWidget;
    auto* lay = page_layout(page);
    lay->addWidget(styled_label(QStringLiteral("Tools"), kTitleStyle));
    lay->addWidget(styled_label(QStringLiteral("Crop"), caption_style()));
    lbl_crop_size = styled_label(QStringLiteral("Crop: —"), note_style());
    lay->addWidget(lbl_crop_size);

    auto* preset_row = new QHBoxLayout;
    preset_row->setSpacing(8);
    cbo_crop = new QComboBox;
    // An empty combo box selects the first item added. The signal is connected further down, so
    // "Free" is not reported at start and the viewer hears of later changes. These texts are also
    // what cropPresetChanged carries, so rewording one changes what the viewer receives.
    cbo_crop->addItems({QStringLiteral("Free"), QStringLiteral("1:1"), QStringLiteral("4:3"), QStringLiteral("16:9")});
    preset_row->addWidget(new QLabel(QStringLiteral("Preset:")));
    preset_row->addWidget(cbo_crop, 1);
    lay->addLayout(preset_row);

    btn_crop_start =
        _make_flash_button(QStringLiteral("Start Crop (Drag on Image)"), "btnCropStart", &ViewerToolsPanel::cropStart);
    btn_crop_apply = _make_flash_button(QStringLiteral("Apply Crop"), "btnCropApply", &ViewerToolsPanel::cropApply);
    btn_crop_cancel = _make_flash_button(QStringLiteral("Cancel Crop"), "btnCropCancel", &ViewerToolsPanel::cropCancel);
    lay->addWidget(btn_crop_start);
    lay->addWidget(btn_crop_apply);
    lay->addWidget(btn_crop_cancel);
    lay->addWidget(viewer_tools_panel::detail::hline());

    lay->addWidget(styled_label(QStringLiteral("Rotate / Flip"), caption_style()));
    btn_rotate_left =
        _make_flash_button(QStringLiteral("Rotate Left 90°"), "btnRotateLeft", &ViewerToolsPanel::rotateLeft);
    btn_rotate_right =
        _make_flash_button(QStringLiteral("Rotate Right 90°"), "btnRotateRight", &ViewerToolsPanel::rotateRight);
    btn_flip_h = _make_flash_button(QStringLiteral("Flip Horizontal"), "btnFlipH", &ViewerToolsPanel::flipH);
    btn_flip_v = _make_flash_button(QStringLiteral("Flip Vertical"), "btnFlipV", &ViewerToolsPanel::flipV);
    for (QPushButton* b : {btn_rotate_left, btn_rotate_right, btn_flip_h, btn_flip_v}) lay->addWidget(b);
    lay->addWidget(viewer_tools_panel::detail::hline());

    lay->addWidget(styled_label(QStringLiteral("Quick Enhance (Optional)"), caption_style()));
    btn_deblur = _make_flash_button(QStringLiteral("De-blur (Light)"), "btnDeblur", &ViewerToolsPanel::deblurLight);
    lay->addWidget(btn_deblur);
    lay->addWidget(viewer_tools_panel::detail::hline());

    lay->addWidget(styled_label(QStringLiteral("Text / Watermark"), caption_style()));
    // The hint is longer than the panel is wide: it stands whole above the
    // field, which keeps a short placeholder.
    const QString hint = QStringLiteral("Enter caption/watermark text (bottom-right)");
    // Wrapping lets the long hint take several lines; the panel has no horizontal scrolling to
    // show the rest of one line.
    QLabel* watermark_hint = styled_label(hint, note_style());
    watermark_hint->setWordWrap(true);
    lay->addWidget(watermark_hint);
    txt_watermark = new QLineEdit;
    txt_watermark->setPlaceholderText(QStringLiteral("Caption / watermark text"));
    txt_watermark->setToolTip(hint);
    lay->addWidget(txt_watermark);
    // Made by hand because textApply carries the text, while _make_flash_button accepts signals
    // without arguments. For that reason it does not flash either.
    btn_text_apply = new QPushButton(QStringLiteral("Apply Text"));
    btn_text_apply->setObjectName(QStringLiteral("btnTextApply"));
    lay->addWidget(btn_text_apply);
    lay->addStretch(1);

    // The state that set_crop_active(false) gives: Start Crop is enabled by default, and the other
    // two wait for a crop to begin.
    btn_crop_apply->setEnabled(false);
    btn_crop_cancel->setEnabled(false);
    // Fires when the text changes, whether the user picks an entry or code sets one; choosing the
    // current entry again reports nothing.
    connect(cbo_crop, &QComboBox::currentTextChanged, this, [this](const QString& preset) {
        finish_slider_move();
        Q_EMIT cropPresetChanged(preset);
    });
    connect(btn_text_apply, &QPushButton::clicked, this, [this] {
        finish_slider_move();
        // Spaces around the text are cut, so "  Hello " is sent as "Hello". A blank field still
        // sends the signal, with an empty string.
        Q_EMIT textApply(txt_watermark->text().trimmed());
    });
    return page;
}

// AI -----------------------------------------------------------------------

QWidget* ViewerToolsPanel::_build_tab_ai() {
    auto* page = new QWidget;
    auto* lay = page_layout(page);
    lay->addWidget(styled_label(QStringLiteral("AI (Optional)"), kTitleStyle));
    // Created before the noise row but added to the layout after it, so both buttons stand below
    // the noise level.
    btn_denoise = _make_flash_button(QStringLiteral("De-noise (Light)"), "btnDenoise", &ViewerToolsPanel::denoiseLight);
    btn_upscale = _make_flash_button(QStringLiteral("Upscale 2x"), "btnUpscale", &ViewerToolsPanel::upscale2x);

    auto* noise_row = new QHBoxLayout;
    noise_row->addWidget(styled_label(QStringLiteral("Noise Level:"), caption_style()));
    // Looks like the grey badge that set_noise_level gives an unknown label, until that call
    // replaces both text and sheet.
    lbl_noise_level = styled_label(
        QStringLiteral("—"),
        QStringLiteral("color:#888; font-weight:700; padding: 2px 8px;border-radius:4px; background:#f0f0f0;"));
    noise_row->addWidget(lbl_noise_level);
    noise_row->addStretch(1);
    lay->addLayout(noise_row);
    lay->addWidget(viewer_tools_panel::detail::hline());
    lay->addWidget(btn_denoise);
    lay->addWidget(btn_upscale);

    // The notes show the host alone, without scheme or path. The constant has to include its
    // scheme: without one QUrl takes the text for a path and the host is empty.
    const QString host = QUrl(QString::fromUtf8(version::WEBSITE_URL)).host();
    auto* note1 = new QLabel(QStringLiteral("Background removal is available as an online service at ") + host +
                             QStringLiteral(".\nClick the button below to open the online tool in your browser."));
    // Keeps the label from guessing at rich text, so the inserted host is shown literally and the
    // line break in the note stays a line break.
    note1->setTextFormat(Qt::PlainText);
    note1->setWordWrap(true);
    lay->addWidget(note1);

    // A click flashes the button and emits removeBG; the panel opens no browser itself.
    // set_remove_bg_enabled switches this button alone.
    btn_remove_bg =
        _make_flash_button(QStringLiteral("Open Remove BG Online"), "btnRemoveBG", &ViewerToolsPanel::removeBG);
    btn_remove_bg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lay->addWidget(btn_remove_bg);

    auto* note2 = new QLabel(QStringLiteral("Opens ") + host +
                             QStringLiteral(" in your browser where you can upload and process images."));
    note2->setTextFormat(Qt::PlainText);
    note2->setWordWrap(true);
    note2->setStyleSheet(note_style());
    lay->addWidget(note2);
    lay->addStretch(1);
    return page;
}
