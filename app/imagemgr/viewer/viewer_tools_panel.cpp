/*
 * Assembles the tabs and the bottom bar and turns clicks and slider input into signals. A drag
 * reports its press and release directly, while wheel, key and groove moves are gathered into one
 * open move, kept in _open_move with its release callback. The timer, a press on a slider, a move
 * on another slider or a button click closes that move, so its release reaches the viewer before
 * the next intent. The page builders create the controls, so they have to run before the
 * constructor hands out tooltips.
 */
#include "app/imagemgr/viewer/viewer_tools_panel.h"

#include "app/ui/styles/file_styles.h"
#include "app/ui/ui_main_helpers/tooltips.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using tooltips::TOOLTIPS;

namespace {
// Moves without a drag that follow each other closer than this are one move.
constexpr int kMoveEndMs = 500;
}  // namespace

ViewerToolsPanel::ViewerToolsPanel(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(320);
    _move_timer = new QTimer(this);
    // Restarted by each move without a drag, so the interval counts from the last one: wheel
    // notches at 0, 300 and 700 ms are one move, and its release goes out at about 1200 ms.
    _move_timer->setSingleShot(true);
    _move_timer->setInterval(kMoveEndMs);
    connect(_move_timer, &QTimer::timeout, this, &ViewerToolsPanel::finish_slider_move);
    setStyleSheet(file_styles::TOOLS_PANEL_STYLES);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);

    tabs = new QTabWidget(this);
    tabs->setDocumentMode(true);
    // The stretch of 1 gives the tabs the spare height; the button bar, added with 0, keeps its
    // own.
    root->addWidget(tabs, 1);

    btn_apply = new QPushButton(QStringLiteral("Apply"));
    btn_apply->setObjectName(QStringLiteral("btnApply"));
    btn_cancel = new QPushButton(QStringLiteral("Cancel"));
    btn_cancel->setObjectName(QStringLiteral("btnCancel"));
    btn_undo = new QPushButton(QStringLiteral("Undo"));
    btn_undo->setObjectName(QStringLiteral("btnUndo"));
    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(btn_apply);
    bottom->addWidget(btn_cancel);
    bottom->addWidget(btn_undo);
    root->addLayout(bottom, 0);

    // These calls fill in the button pointers that the tooltip table below copies. Built after the
    // table, the entries would still be null when setToolTip is called through them.
    QWidget* basic = _build_tab_basic();
    QWidget* tuning = _build_tab_tuning();
    QWidget* tools = _build_tab_tools();
    QWidget* ai = _build_tab_ai();
    _add_scroll_tab(basic, QStringLiteral("Basic Fixes"));
    _add_scroll_tab(tuning, QStringLiteral("Tuning"));
    _add_scroll_tab(tools, QStringLiteral("Tools"));
    _add_scroll_tab(ai, QStringLiteral("AI"));

    const std::pair<QPushButton*, void (ViewerToolsPanel::*)()> bar[] = {
        {btn_apply, &ViewerToolsPanel::applyClicked},
        {btn_cancel, &ViewerToolsPanel::cancelClicked},
        {btn_undo, &ViewerToolsPanel::undoClicked},
    };
    for (const auto& [btn, sig] : bar) {
        // The init captures copy both pointers out of the structured binding, which C++17 does not
        // let a lambda capture by plain name. The order inside matters: the open move's release
        // goes out first, then the button's own signal.
        connect(btn, &QPushButton::clicked, this, [this, btn = btn, sig = sig] {
            // What Apply saves (and Cancel drops) includes a slider move still open.
            finish_slider_move();
            _flash_btn(btn);
            Q_EMIT(this->*sig)();
        });
    }
    // Nothing is edited yet, so the bar starts disabled. The viewer enables it through this same
    // call, and a move without a drag enables Apply and Cancel by itself.
    set_edit_buttons_enabled(false, false, false);

    const std::pair<QWidget*, const char16_t*> tips[] = {
        {btn_apply, u"im_tools_apply"},
        {btn_cancel, u"im_tools_cancel"},
        {btn_undo, u"im_tools_undo"},
        {btn_lucky, u"im_tools_lucky"},
        {btn_contrast, u"im_tools_contrast"},
        {btn_color, u"im_tools_color"},
        {btn_sharpen, u"im_tools_sharpen"},
        {btn_auto_levels, u"im_tools_auto_levels"},
        {btn_auto_wb, u"im_tools_auto_wb"},
        {btn_bw, u"im_tools_bw"},
        {btn_sepia, u"im_tools_sepia"},
        {btn_crop_start, u"im_tools_crop_start"},
        {btn_crop_apply, u"im_tools_crop_apply"},
        {btn_crop_cancel, u"im_tools_crop_cancel"},
        {btn_rotate_left, u"im_tools_rotate_left"},
        {btn_rotate_right, u"im_tools_rotate_right"},
        {btn_flip_h, u"im_tools_flip_h"},
        {btn_flip_v, u"im_tools_flip_v"},
        {btn_deblur, u"im_tools_deblur"},
        {btn_text_apply, u"im_tools_text_apply"},
        {btn_tune_reset, u"im_tools_tune_reset"},
    };
    for (const auto& [w, key] : tips) w->setToolTip(TOOLTIPS.at(QStringView(key)));
    btn_denoise->setToolTip(QStringLiteral(
        "De-noise (Light): Reduces grain and noise in photos. Best on dark areas or high-ISO shots. Apply then zoom "
        "in to compare. Subtle on clean images."));
    btn_upscale->setToolTip(QStringLiteral(
        "Upscale 2x: Doubles the image resolution using AI sharpening. A 1000×1000 image becomes 2000×2000. Best used "
        "before printing or when you need a larger file."));
    btn_remove_bg->setToolTip(TOOLTIPS.at(u"im_tools_remove_bg"));
}

void ViewerToolsPanel::set_crop_size_text(const QString& text) {
    if (lbl_crop_size) lbl_crop_size->setText(text);
}

void ViewerToolsPanel::clear_crop_size_text() {
    // The same text that the Tools page gives the label when it is built, so clearing returns it
    // to its first state.
    if (lbl_crop_size) lbl_crop_size->setText(QStringLiteral("Crop: —"));
}

void ViewerToolsPanel::set_remove_bg_enabled(bool enabled) { btn_remove_bg->setEnabled(enabled); }

void ViewerToolsPanel::set_edit_buttons_enabled(bool apply, bool cancel, bool undo) {
    btn_apply->setEnabled(apply);
    btn_cancel->setEnabled(cancel);
    btn_undo->setEnabled(undo);
}

// Start is the opposite of the other two: while a crop is active it is disabled and Apply Crop and
// Cancel Crop are enabled. The Tools page is built in the inactive state.
void ViewerToolsPanel::set_crop_active(bool active) {
    if (btn_crop_start) btn_crop_start->setEnabled(!active);
    if (btn_crop_apply) btn_crop_apply->setEnabled(active);
    if (btn_crop_cancel) btn_crop_cancel->setEnabled(active);
}

// Under the default rounding mode a score of 12.5 reads "(12)" and 13.5 reads "(14)"; -0.3 rounds
// to -0 and reads "(0)".
void ViewerToolsPanel::set_noise_level(const QString& label, double score) {
    // + 0.0 turns a rounded -0 into 0.
    lbl_noise_level->setText(label + QStringLiteral("  (") + QString::number(std::nearbyint(score) + 0.0, 'f', 0) +
                             QLatin1Char(')'));
    // Grey stays for a label other than the three below, which are compared exactly, case
    // included. The sheet replaces the whole earlier one, so weight, padding and radius are added
    // again on each call.
    QString colours = QStringLiteral("color:#888; background:#f0f0f0;");
    if (label == u"Low")
        colours = QStringLiteral("color:#2e7d32; background:#e8f5e9;");
    else if (label == u"Medium")
        colours = QStringLiteral("color:#e65100; background:#fff3e0;");
    else if (label == u"High")
        colours = QStringLiteral("color:#b71c1c; background:#ffebee;");
    lbl_noise_level->setStyleSheet(colours + QStringLiteral(" font-weight:700; padding:2px 8px; border-radius:4px;"));
}

void ViewerToolsPanel::_flash_btn(QPushButton* btn) {
    // The restore sets an empty sheet and not the one from before, so a button given a style sheet
    // of its own would lose it at its first click. With the empty sheet the panel's styles apply
    // again.
    btn->setStyleSheet(QStringLiteral("QPushButton{background:#cfe8ff; color:#0d2a4a;}"));
    // The button is the context: a destroyed button drops its restore.
    QTimer::singleShot(120, btn, [btn] { btn->setStyleSheet(QString()); });
}

void ViewerToolsPanel::_add_scroll_tab(QWidget* inner, const QString& title) {
    auto* scroll = new QScrollArea;
    // The page follows the width of the scroll area. With the horizontal bar off, a page kept at a
    // fixed larger width would have parts that cannot be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area takes ownership of the page, and addTab then takes the scroll area. The page
    // must have its layout by now, as the builders give it one before they return.
    scroll->setWidget(inner);
    tabs->addTab(scroll, title);
}

QFrame* viewer_tools_panel::detail::hline() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void ViewerToolsPanel::_debug_emit_remove_bg() { Q_EMIT removeBG(); }

// Takes a signal without arguments; one that carries a value needs its own connection, as Apply
// Text has. The button has no parent until the caller adds it to a page's layout.
QPushButton* ViewerToolsPanel::_make_flash_button(const QString& text, const char* object_name,
                                                  void (ViewerToolsPanel::*sig)()) {
    auto* btn = new QPushButton(text);
    btn->setObjectName(QString::fromLatin1(object_name));
    connect(btn, &QPushButton::clicked, this, [this, btn, sig] {
        // Ends the open move first, so the viewer gets that slider's release before this button's
        // request.
        finish_slider_move();
        _flash_btn(btn);
        Q_EMIT(this->*sig)();
    });
    return btn;
}

void ViewerToolsPanel::finish_slider_move() {
    _move_timer->stop();
    if (!_open_move) return;
    // The callback is moved to a local and the members are emptied before it runs. A handler that
    // comes back into finish_slider_move then finds no open move, and the release is not sent
    // twice.
    const std::function<void()> release = std::move(_open_move_release);
    _open_move = nullptr;
    _open_move_release = nullptr;
    if (release) release();
}

void ViewerToolsPanel::_moved_without_drag(QSlider* slider, const std::function<void()>& press,
                                           const std::function<void()>& release) {
    // Two wheel steps on one slider give one press, and the second merely restarts the timer. A
    // step on slider B while A is open sends A's release, then B's press.
    if (_open_move != slider) {
        finish_slider_move();
        _open_move = slider;
        _open_move_release = release;
        if (press) press();
        // The picture shown is an edit from now on: Apply and Cancel take it
        // (ending the move first); the viewer sets them again at its commit.
        btn_apply->setEnabled(true);
        btn_cancel->setEnabled(true);
    }
    _move_timer->start();
}

// `release` must be callable, since the drag path calls it without a test, while an empty `press`
// is skipped. The lambdas keep copies of both, so the caller's functions need not outlive this
// call.
void ViewerToolsPanel::_watch_slider(QSlider* slider, std::function<void()> press, std::function<void()> release) {
    connect(slider, &QSlider::sliderPressed, this, [this, press] {
        // The move to end may belong to this slider or to another; either way its release comes
        // before the press of the drag.
        finish_slider_move();
        if (press) press();
    });
    connect(slider, &QSlider::sliderReleased, this, [release] { release(); });
    // Wheel, keys and clicks on the groove trigger an action with the handle
    // up (a drag's moves come with it down); setValue triggers none.
    connect(slider, &QSlider::actionTriggered, this, [this, slider, press, release](int action) {
        // A drag already has its press and release from the two connections above; letting its
        // moves through here would open a second move inside it. Qt emits actionTriggered before
        // valueChanged, so the press is reported before the first changed value.
        if (action == QAbstractSlider::SliderNoAction || slider->isSliderDown()) return;
        _moved_without_drag(slider, press, release);
    });
}

void ViewerToolsPanel::_watch_slider(QSlider* slider, void (ViewerToolsPanel::*press)(),
                                     void (ViewerToolsPanel::*release)()) {
    // A null `press` leaves on_press empty, which the other overload skips. Wrapping the signals
    // in lambdas lets both overloads share one set of connections.
    std::function<void()> on_press;
    if (press) on_press = [this, press] { Q_EMIT(this->*press)(); };
    _watch_slider(slider, on_press, [this, release] { Q_EMIT(this->*release)(); });
}
