#pragma once
// The photo viewer's column of edit controls: four scrolling tabs (Basic
// Fixes, Tuning, Tools, AI) above the Apply / Cancel / Undo bar. The panel
// edits nothing: every control reports an intent through one of the signals
// below, and the viewer pushes state back through the status and reset
// operations. Interface thread only; all signals are emitted synchronously.
// The folder view finds the panel by type (findChild<ViewerToolsPanel*>).
#include "app/imagemgr/viewer/edit_session.h"

#include <QString>
#include <QWidget>

#include <functional>

#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;

namespace viewer_tools_panel::detail {
// A new sunken horizontal line without a parent; every call makes a new one.
QFrame* hline();
}  // namespace viewer_tools_panel::detail

class ViewerToolsPanel : public QWidget {
    Q_OBJECT
    // The debugging hook below has no other way in.
    friend class TestViewerToolsPanel;

public:
    explicit ViewerToolsPanel(QWidget* parent = nullptr);

    // Status from the viewer.
    void set_crop_size_text(const QString& text);
    void clear_crop_size_text();
    void set_remove_bg_enabled(bool enabled);
    bool remove_bg_save_white_enabled() const { return false; }
    void set_edit_buttons_enabled(bool apply, bool cancel, bool undo);
    void set_crop_active(bool active);
    // Badge text "<label>  (<score rounded half to even>)", coloured by label.
    void set_noise_level(const QString& label, double score = 0.0);

    // Reads and resets. Each reset emits its one signal (fillLightChanged(0),
    // straightenReset, tuneResetAll) and no per-slider change.
    int current_fill_value() const;
    void reset_fill_light();
    int current_straight_value() const;
    void reset_straighten();
    void reset_tuning();
    // The seven tuning sliders by name, in page order; a fresh copy.
    TuningValues get_tuning_values() const;

    // Ends the slider move that came without a drag (wheel, keys, a click
    // on the groove): its release signal goes out now. Nothing when none is
    // open. Every other control ends it before it reports.
    void finish_slider_move();

    // The tuning slider names, in page order.
    static const QStringList& TUNE_NAMES();

    QTabWidget* tabs = nullptr;
    QPushButton* btn_apply = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_undo = nullptr;

    QPushButton* btn_lucky = nullptr;
    QPushButton* btn_contrast = nullptr;
    QPushButton* btn_color = nullptr;
    QPushButton* btn_sharpen = nullptr;
    QPushButton* btn_auto_levels = nullptr;
    QPushButton* btn_auto_wb = nullptr;
    QPushButton* btn_bw = nullptr;
    QPushButton* btn_sepia = nullptr;
    QLabel* lbl_fill = nullptr;
    QLabel* lbl_highlight = nullptr;
    QLabel* lbl_straight = nullptr;
    QSlider* fill_slider = nullptr;
    QSlider* highlight_slider = nullptr;
    QSlider* straight_slider = nullptr;
    QToolButton* btn_fill_zero = nullptr;
    QToolButton* btn_highlight_zero = nullptr;
    QToolButton* btn_straight_zero = nullptr;

    // The tuning sliders and their labels: name -> control, in page order.
    const std::vector<std::pair<QString, QSlider*>>& tune_sliders() const { return _tune_sliders; }
    const std::vector<std::pair<QString, QLabel*>>& tune_labels() const { return _tune_labels; }
    QPushButton* btn_tune_reset = nullptr;

    QLabel* lbl_crop_size = nullptr;
    QComboBox* cbo_crop = nullptr;
    QPushButton* btn_crop_start = nullptr;
    QPushButton* btn_crop_apply = nullptr;
    QPushButton* btn_crop_cancel = nullptr;
    QPushButton* btn_rotate_left = nullptr;
    QPushButton* btn_rotate_right = nullptr;
    QPushButton* btn_flip_h = nullptr;
    QPushButton* btn_flip_v = nullptr;
    QPushButton* btn_deblur = nullptr;
    QLineEdit* txt_watermark = nullptr;
    QPushButton* btn_text_apply = nullptr;

    QPushButton* btn_denoise = nullptr;
    QPushButton* btn_upscale = nullptr;
    QPushButton* btn_remove_bg = nullptr;
    QLabel* lbl_noise_level = nullptr;

Q_SIGNALS:
    void autoEnhance();
    void autoContrast();
    void autoColor();
    void sharpenLight();
    void toBlackAndWhite();
    void toSepia();
    void fillLightPressed();
    void fillLightChanged(int value);
    void fillLightReleased();
    void straightenPressed();
    void straightenChanged(int value);
    void straightenReleased();
    void straightenReset();
    void tunePressed(const QString& name);
    void tuneChanged(const QString& name, int value);
    void tuneReleased(const QString& name);
    void tuneResetAll();
    void cropStart();
    void cropApply();
    void cropCancel();
    void cropPresetChanged(const QString& preset);
    void textApply(const QString& text);
    void rotateLeft();
    void rotateRight();
    void flipH();
    void flipV();
    void deblurLight();
    void denoiseLight();
    void upscale2x();
    void removeBG();
    void noiseDetectRequested();
    void applyClicked();
    void cancelClicked();
    void undoClicked();
    void autoLevels();
    void autoWhiteBalance();
    void highlightRecoveryChanged(int value);
    void highlightRecoveryReleased();

private:
    void _reset_straighten();
    void _reset_tuning();
    // Shared pieces of the pages.
    void _flash_btn(QPushButton* btn);
    void _add_scroll_tab(QWidget* inner, const QString& title);
    // Emits removeBG as the button does, enabled or not.
    void _debug_emit_remove_bg();

    QWidget* _build_tab_basic();
    QWidget* _build_tab_tuning();
    QWidget* _build_tab_tools();
    QWidget* _build_tab_ai();
    void _on_fill_changed(int v);
    void _on_highlight_changed(int v);
    void _on_straight_changed(int v);
    void _on_tune_changed(const QString& name, int v);
    // A push button whose click flashes it and then emits `sig`.
    QPushButton* _make_flash_button(const QString& text, const char* object_name, void (ViewerToolsPanel::*sig)());
    QSlider* _tune_slider(const QString& name) const;
    // A slider moved without a drag: the first such change opens a move
    // (`press`), every change shows its preview, and the move's release goes
    // out when the moves stop, before any other control reports, or on
    // finish_slider_move. So the wheel, keys and clicks take the same
    // preview-and-commit path as a drag.
    void _moved_without_drag(QSlider* slider, const std::function<void()>& press,
                             const std::function<void()>& release);
    // Connects a slider's drag and its moves without a drag to `press` and
    // `release` (`press` may be empty).
    void _watch_slider(QSlider* slider, std::function<void()> press, std::function<void()> release);
    void _watch_slider(QSlider* slider, void (ViewerToolsPanel::*press)(), void (ViewerToolsPanel::*release)());

    std::vector<std::pair<QString, QSlider*>> _tune_sliders;
    std::vector<std::pair<QString, QLabel*>> _tune_labels;
    QSlider* _open_move = nullptr;
    std::function<void()> _open_move_release;
    QTimer* _move_timer = nullptr;
    QLabel* _tune_label(const QString& name) const;
};
