/*
 * Lets the user pick one of three resize methods and edit its values, starting from the given
 * defaults. The constructor copies the defaults first, because the panel builders and
 * _apply_defaults read them, and creates the radios and panels before choosing which panel to
 * show. After that, a click on a radio runs _sync_visible_panels. OK records the mode together
 * with the values of all three panels, hidden ones included.
 */
#include "app/imagemgr/commands/dialogs/dialog_resize.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* spin(int lo, int hi, int value) {
    auto* sp = new QSpinBox;
    // The range must come before the value: a new QSpinBox spans 0 to 99, so 2048 set first would
    // be cut to 99 and stay there.
    sp->setRange(lo, hi);
    sp->setValue(value);  // out of range: the nearest bound
    return sp;
}

}  // namespace

ResizeDialog::ResizeDialog(QWidget* parent, const std::optional<ResizeSettings>& defaults) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Resize Images"));
    setModal(true);
    // Without given defaults, a default-constructed ResizeSettings supplies the mode and the
    // numbers.
    _defaults = defaults.value_or(ResizeSettings{});

    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(QStringLiteral(
        "Choose a resize method. Your file will be changed and a copy of original will be saved in "
        ".morel_originals(default: “resized”)."));
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("color:#444;"));
    layout->addWidget(info);

    auto* modes = new QGroupBox(QStringLiteral("Resize method"));
    auto* modes_layout = new QVBoxLayout(modes);
    rb_longest = new QRadioButton(QStringLiteral("Longest side (pixels)"));
    rb_exact = new QRadioButton(QStringLiteral("Exact width/height (pixels)"));
    rb_percent = new QRadioButton(QStringLiteral("Percentage (%)"));
    modes_layout->addWidget(rb_longest);
    modes_layout->addWidget(rb_exact);
    modes_layout->addWidget(rb_percent);
    // The group gives one click signal for all three radios, so one connection below is enough.
    mode_group = new QButtonGroup(this);
    mode_group->addButton(rb_longest);
    mode_group->addButton(rb_exact);
    mode_group->addButton(rb_percent);
    layout->addWidget(modes);

    pnl_longest = _build_longest_panel();
    pnl_exact = _build_exact_panel();
    pnl_percent = _build_percent_panel();
    layout->addWidget(pnl_longest);
    layout->addWidget(pnl_exact);
    layout->addWidget(pnl_percent);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ResizeDialog::_on_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(mode_group, &QButtonGroup::buttonClicked, this, [this] { _sync_visible_panels(); });

    _apply_defaults();
    // setChecked does not emit buttonClicked, so the panels have to be matched to the default mode
    // by hand once.
    _sync_visible_panels();
    resize(520, 460);
}

QGroupBox* ResizeDialog::_build_longest_panel() {
    auto* box = new QGroupBox(QStringLiteral("Longest side"));
    auto* form = new QFormLayout(box);
    // A default below 50, say 30, opens as 50, and OK then returns 50 even when another method is
    // chosen.
    sp_longest = spin(50, 20000, _defaults.longest_side_px);
    form->addRow(QStringLiteral("Longest side (px):"), sp_longest);
    return box;
}

QGroupBox* ResizeDialog::_build_exact_panel() {
    auto* box = new QGroupBox(QStringLiteral("Exact width/height"));
    auto* form = new QFormLayout(box);
    sp_w = spin(1, 20000, _defaults.width_px);
    sp_h = spin(1, 20000, _defaults.height_px);
    chk_keep_aspect = new QCheckBox(QStringLiteral("Keep aspect ratio (fit inside width/height)"));
    chk_keep_aspect->setChecked(_defaults.keep_aspect_in_exact);
    form->addRow(QStringLiteral("Width (px):"), sp_w);
    form->addRow(QStringLiteral("Height (px):"), sp_h);
    form->addRow(QString(), chk_keep_aspect);
    return box;
}

QGroupBox* ResizeDialog::_build_percent_panel() {
    auto* box = new QGroupBox(QStringLiteral("Percentage"));
    auto* form = new QFormLayout(box);
    sp_pct = spin(1, 500, _defaults.percent);
    form->addRow(QStringLiteral("Scale (%):"), sp_pct);
    return box;
}

// The last branch takes PERCENT and whatever is neither of the other two, so one radio is checked
// in every case.
void ResizeDialog::_apply_defaults() {
    if (_defaults.mode == ResizeMode::LONGEST_SIDE) rb_longest->setChecked(true);
    else if (_defaults.mode == ResizeMode::EXACT) rb_exact->setChecked(true);
    else rb_percent->setChecked(true);
}

// rb_longest needs no test of its own: longest side is the answer when neither of the other two is
// checked, which also covers no choice at all.
ResizeDialog::ResizeMode ResizeDialog::_get_mode() const {
    if (rb_exact->isChecked()) return ResizeMode::EXACT;
    if (rb_percent->isChecked()) return ResizeMode::PERCENT;
    return ResizeMode::LONGEST_SIDE;
}

// The mode is compared with three different values, so at most one panel is visible afterwards.
// Hiding a panel leaves its spin boxes alone, and the numbers entered are still there when the
// user switches back.
void ResizeDialog::_sync_visible_panels() {
    const ResizeMode mode = _get_mode();
    pnl_longest->setVisible(mode == ResizeMode::LONGEST_SIDE);
    pnl_exact->setVisible(mode == ResizeMode::EXACT);
    pnl_percent->setVisible(mode == ResizeMode::PERCENT);
}

void ResizeDialog::_on_accept() {
    // Starts from a fresh record rather than from _defaults, so the fields set below come from the
    // widgets and carry the clamped values.
    ResizeSettings s;
    s.mode = _get_mode();
    s.longest_side_px = sp_longest->value();
    s.width_px = sp_w->value();
    s.height_px = sp_h->value();
    s.keep_aspect_in_exact = chk_keep_aspect->isChecked();
    s.percent = sp_pct->value();
    // Stored before accept(), so that result_settings() already has the record when the accepted
    // signal fires.
    _result = s;
    accept();
}
