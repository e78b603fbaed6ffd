/*
 * Builds the dialog, keeps its controls in step and turns them into one settings value. The
 * constructor lays out the two steps and connects the signals; the resize part is handled here,
 * while the compress quality and options come from the CompressControls base. The check box shows
 * or hides the resize step as a whole, and the radio buttons choose which number panel shows
 * inside it. OK runs _on_accept, which fills _result before the dialog closes; Cancel does not
 * touch _result, which is empty until the first OK.
 */
#include "app/imagemgr/commands/dialogs/dialog_resize_compress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using imagemgr::ops::ResizeMode;

namespace {

// The range goes in first because a QSpinBox starts with 0 to 99 and setValue clamps: 1600 set
// before setRange(50, 20000) would end as 99. The box has no parent yet; the layout it is added to
// gives it one.
QSpinBox* spin(int lo, int hi, int value) {
    auto* sp = new QSpinBox;
    sp->setRange(lo, hi);
    sp->setValue(value);
    return sp;
}

// An untitled form indented by 20 on the left.
QFormLayout* indented_form(QWidget* panel) {
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(20, 0, 0, 0);
    return form;
}

}  // namespace

ResizeCompressDialog::ResizeCompressDialog(QWidget* parent, const QStringList& selected_paths)
    : QDialog(parent), _selected_paths(selected_paths) {
    setWindowTitle(QStringLiteral("Resize & Compress Images"));
    setModal(true);
    setMinimumWidth(500);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* header = new QLabel(selected_count_html(_selected_paths.size()) +
                              QStringLiteral("  Images are processed in place — resize first, then compress. "
                                             "Originals are backed up once to <b>.morel_orig_compress/</b> before "
                                             "any changes are made."));
    header->setTextFormat(Qt::RichText);
    header->setWordWrap(true);
    header->setStyleSheet(QStringLiteral("color:#444; padding-bottom:4px;"));
    layout->addWidget(header);

    const imagemgr::ops::ResizeSettings defaults;
    auto* resize_box = new QGroupBox(QStringLiteral("Resize  (step 1)"));
    auto* resize_layout = new QVBoxLayout(resize_box);
    resize_layout->setSpacing(6);
    _chk_resize = new QCheckBox(QStringLiteral("Resize images"));
    _chk_resize->setChecked(true);
    resize_layout->addWidget(_chk_resize);
    _resize_body = new QWidget;
    _resize_body->setObjectName(QStringLiteral("resize_body"));
    auto* body = new QVBoxLayout(_resize_body);
    body->setContentsMargins(20, 0, 0, 0);
    body->setSpacing(6);
    _rb_longest = new QRadioButton(QStringLiteral("Longest side (pixels)"));
    // The starting mode is fixed here and not read from defaults.mode, whereas the numbers below
    // do come from `defaults`. It has to match the one panel that is left visible further down.
    _rb_longest->setChecked(true);
    _rb_exact = new QRadioButton(QStringLiteral("Exact width / height (pixels)"));
    _rb_percent = new QRadioButton(QStringLiteral("Percentage (%)"));
    _mode_group = new QButtonGroup(this);
    for (QRadioButton* rb : {_rb_longest, _rb_exact, _rb_percent}) {
        _mode_group->addButton(rb);
        body->addWidget(rb);
    }
    _pnl_longest = new QWidget;
    _pnl_longest->setObjectName(QStringLiteral("pnl_longest"));
    _sp_longest = spin(50, 20000, defaults.longest_side_px);
    indented_form(_pnl_longest)->addRow(QStringLiteral("Longest side (px):"), _sp_longest);
    _pnl_exact = new QWidget;
    _pnl_exact->setObjectName(QStringLiteral("pnl_exact"));
    {
        QFormLayout* form = indented_form(_pnl_exact);
        _sp_w = spin(1, 20000, defaults.width_px);
        _sp_h = spin(1, 20000, defaults.height_px);
        _chk_keep_aspect = new QCheckBox(QStringLiteral("Keep aspect ratio (fit inside width/height)"));
        _chk_keep_aspect->setChecked(defaults.keep_aspect_in_exact);
        form->addRow(QStringLiteral("Width (px):"), _sp_w);
        form->addRow(QStringLiteral("Height (px):"), _sp_h);
        form->addRow(QString(), _chk_keep_aspect);
    }
    _pnl_percent = new QWidget;
    _pnl_percent->setObjectName(QStringLiteral("pnl_percent"));
    _sp_pct = spin(1, 500, defaults.percent);
    indented_form(_pnl_percent)->addRow(QStringLiteral("Scale (%):"), _sp_pct);
    body->addWidget(_pnl_longest);
    body->addWidget(_pnl_exact);
    body->addWidget(_pnl_percent);
    // No button has been clicked yet, so the panels are matched to the checked radio button by
    // hand.
    _pnl_exact->setVisible(false);
    _pnl_percent->setVisible(false);
    resize_layout->addWidget(_resize_body);
    layout->addWidget(resize_box);

    layout->addWidget(_build_quality_group(this, QStringLiteral("Compress  (step 2)")));
    layout->addWidget(_build_options_group());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ResizeCompressDialog::_on_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Hiding the body leaves its values and the panels' own hidden states alone, so ticking the
    // box again brings back the same panel with the same numbers.
    connect(_chk_resize, &QCheckBox::toggled, _resize_body, &QWidget::setVisible);
    // buttonClicked comes from the user's clicks, not from setChecked: code that checks a radio
    // button itself has to call _sync_resize_panels afterwards.
    connect(_mode_group, &QButtonGroup::buttonClicked, this, [this] { _sync_resize_panels(); });
    _connect_compress_controls(this);
}

// The button group is exclusive, so when neither of the two buttons tested here is checked, the
// longest side is the mode.
ResizeMode ResizeCompressDialog::_get_resize_mode() const {
    if (_rb_exact->isChecked()) return ResizeMode::EXACT;
    if (_rb_percent->isChecked()) return ResizeMode::PERCENT;
    return ResizeMode::LONGEST_SIDE;
}

void ResizeCompressDialog::_sync_resize_panels() {
    _pnl_longest->setVisible(_rb_longest->isChecked());
    _pnl_exact->setVisible(_rb_exact->isChecked());
    _pnl_percent->setVisible(_rb_percent->isChecked());
}

// Stores the numbers of all three modes, those of hidden panels too, and stores them even when
// resizing is switched off; resize.mode and resize_enabled tell the reader of the settings which
// ones count.
void ResizeCompressDialog::_on_accept() {
    imagemgr::ops::ResizeSettings resize;
    resize.mode = _get_resize_mode();
    resize.longest_side_px = _sp_longest->value();
    resize.width_px = _sp_w->value();
    resize.height_px = _sp_h->value();
    resize.keep_aspect_in_exact = _chk_keep_aspect->isChecked();
    resize.percent = _sp_pct->value();
    imagemgr::ops::ResizeCompressSettings s;
    s.resize_enabled = _chk_resize->isChecked();
    s.resize = resize;
    s.compress = _compress_settings(QString());
    // Set before accept(), which ends exec() and emits accepted: from then on a caller may read
    // result_settings().
    _result = s;
    accept();
}
