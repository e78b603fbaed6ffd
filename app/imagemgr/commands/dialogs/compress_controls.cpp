/*
 * Builds the widgets for choosing quality and compression options, wires them to each other and
 * reads them into one CompressSettings record. Both build methods must run before
 * _connect_compress_controls and _compress_settings, which use the widget pointers they fill in.
 * The returned groups have no parent until the caller adds them to a layout. A preset's position
 * in PRESETS() is also its button id, which ties the list's order to the default choice, the
 * custom row and the quality lookup.
 */
#include "app/imagemgr/commands/dialogs/compress_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

// Custom must stay last, because _on_preset_changed shows the slider row for the last id, and High
// must stay second, because the quality group checks index 1.
const QList<QualityPreset>& CompressControls::PRESETS() {
    static const QList<QualityPreset> presets{
        {QStringLiteral("Maximum  (quality 95 — minimal reduction)"), 95},
        {QStringLiteral("High     (quality 85 — good balance)"), 85},
        {QStringLiteral("Standard (quality 75 — noticeably smaller)"), 75},
        {QStringLiteral("Small    (quality 65 — significant reduction)"), 65},
        {QStringLiteral("Minimum  (quality 55 — smallest file)"), 55},
        {QStringLiteral("Custom…"), std::nullopt},
    };
    return presets;
}

QString selected_count_html(qsizetype n) {
    return QStringLiteral("<b>") + QString::number(n) + QStringLiteral(" image") +
           (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" selected.</b>");
}

QGroupBox* CompressControls::_build_quality_group(QDialog* owner, const QString& title) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(4);
    _preset_group = new QButtonGroup(owner);
    _preset_radios.clear();
    for (int i = 0; i < PRESETS().size(); ++i) {
        auto* radio = new QRadioButton(PRESETS()[i].label);
        // The explicit id makes checkedId() usable as an index into PRESETS(); ids that
        // QButtonGroup assigns itself are negative.
        _preset_group->addButton(radio, i);
        _preset_radios.append(radio);
        layout->addWidget(radio);
    }
    _preset_radios[1]->setChecked(true);

    // A widget rather than a bare layout, so that one setVisible call shows or hides the slider
    // with its labels.
    _custom_row = new QWidget;

    _custom_row->setObjectName(QStringLiteral("custom_row"));
    auto* row = new QHBoxLayout(_custom_row);
    row->setContentsMargins(24, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Quality:")));
    _sld_quality = new QSlider(Qt::Horizontal);
    _sld_quality->setObjectName(QStringLiteral("sld_quality"));
    _sld_quality->setRange(55, 95);
    _sld_quality->setValue(85);
    _sld_quality->setTickInterval(5);
    _sld_quality->setTickPosition(QSlider::TicksBelow);
    row->addWidget(_sld_quality, 1);
    // Written by hand to match the slider's start value, because valueChanged is connected only
    // later.
    _lbl_quality_val = new QLabel(QStringLiteral("85"));
    _lbl_quality_val->setObjectName(QStringLiteral("lbl_quality_val"));
    _lbl_quality_val->setFixedWidth(30);
    row->addWidget(_lbl_quality_val);
    layout->addWidget(_custom_row);
    _custom_row->setVisible(false);
    return group;
}

QGroupBox* CompressControls::_build_options_group() {
    auto* group = new QGroupBox(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(6);
    _chk_strip_meta = new QCheckBox(QStringLiteral("Strip metadata (EXIF, GPS, copyright info)"));
    layout->addWidget(_chk_strip_meta);

    auto* limit_row = new QHBoxLayout;
    _chk_limit_side = new QCheckBox(QStringLiteral("Limit longest side to"));
    _sp_limit_px = new QSpinBox;
    _sp_limit_px->setObjectName(QStringLiteral("sp_limit_px"));
    _sp_limit_px->setRange(100, 20000);
    _sp_limit_px->setValue(2048);
    _sp_limit_px->setSuffix(QStringLiteral(" px"));
    // Matches the unchecked box beside it; from the connection on, toggled keeps the two in step.
    _sp_limit_px->setEnabled(false);
    limit_row->addWidget(_chk_limit_side);
    limit_row->addWidget(_sp_limit_px);
    limit_row->addStretch(1);
    layout->addLayout(limit_row);

    _chk_png_to_jpeg =
        new QCheckBox(QStringLiteral("Convert PNG photos to JPEG  (loses transparency — use only for photos)"));
    layout->addWidget(_chk_png_to_jpeg);

    _png_jpeg_row = new QWidget;

    _png_jpeg_row->setObjectName(QStringLiteral("png_jpeg_row"));
    auto* png_row = new QHBoxLayout(_png_jpeg_row);
    png_row->setContentsMargins(24, 0, 0, 0);
    png_row->addWidget(new QLabel(QStringLiteral("JPEG quality for converted PNGs:")));
    _sp_png_jpeg_q = new QSpinBox;
    _sp_png_jpeg_q->setObjectName(QStringLiteral("sp_png_jpeg_q"));
    _sp_png_jpeg_q->setRange(55, 95);
    _sp_png_jpeg_q->setValue(85);
    png_row->addWidget(_sp_png_jpeg_q);
    png_row->addStretch(1);
    layout->addWidget(_png_jpeg_row);
    _png_jpeg_row->setVisible(false);
    return group;
}

// The lambdas capture this object but have `owner` as their context, so they are disconnected when
// the owner is destroyed. This object must therefore live at least as long as the owner's
// connections can fire.
void CompressControls::_connect_compress_controls(QDialog* owner) {
    QObject::connect(_preset_group, &QButtonGroup::buttonClicked, owner, [this] { _on_preset_changed(); });
    QObject::connect(_sld_quality, &QSlider::valueChanged, owner,
                     [this](int v) { _lbl_quality_val->setText(QString::number(v)); });
    QObject::connect(_chk_limit_side, &QCheckBox::toggled, _sp_limit_px, &QWidget::setEnabled);
    QObject::connect(_chk_png_to_jpeg, &QCheckBox::toggled, _png_jpeg_row, &QWidget::setVisible);
}

void CompressControls::_on_preset_changed() {
    // With six presets the last id is 5, so ids 0 to 4 hide the row.
    _custom_row->setVisible(_preset_group->checkedId() == int(PRESETS().size()) - 1);
}

int CompressControls::_get_quality() const {
    const int id = _preset_group->checkedId();
    // checkedId() is -1 when no radio is checked; the High preset's value then stands in and the
    // list is not indexed.
    if (id < 0) return 85;
    const auto& row = PRESETS()[id];
    // Standard gives its own 75 wherever the slider stands; Custom has no number, so a slider at
    // 72 gives 72.
    return row.quality ? *row.quality : _sld_quality->value();
}

imagemgr::ops::CompressSettings CompressControls::_compress_settings(const QString& subfolder_name) const {
    imagemgr::ops::CompressSettings s;
    s.quality = _get_quality();
    s.subfolder_name = subfolder_name;
    s.strip_metadata = _chk_strip_meta->isChecked();
    s.convert_png_to_jpeg = _chk_png_to_jpeg->isChecked();
    // Read even while its row is hidden; convert_png_to_jpeg carries the choice itself.
    s.png_to_jpeg_quality = _sp_png_jpeg_q->value();
    // An unchecked box is passed on as 0, which the spin box cannot produce because its range
    // starts at 100.
    s.limit_longest_side = _chk_limit_side->isChecked() ? _sp_limit_px->value() : 0;
    return s;
}
