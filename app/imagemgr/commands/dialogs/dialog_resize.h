#pragma once
// "Resize Images": the resize method and its values for the in-place resize
// of the selected images. Collects options only; remembers nothing.
#include "app/imagemgr/commands/ops/resize_settings.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

class ResizeDialog : public QDialog {
    Q_OBJECT
public:
    using ResizeMode = imagemgr::ops::ResizeMode;
    using ResizeSettings = imagemgr::ops::ResizeSettings;

    explicit ResizeDialog(QWidget* parent = nullptr, const std::optional<ResizeSettings>& defaults = std::nullopt);

    // The record built on OK; none before and after a cancel.
    std::optional<ResizeSettings> result_settings() const { return _result; }

    QRadioButton* rb_longest = nullptr;
    QRadioButton* rb_exact = nullptr;
    QRadioButton* rb_percent = nullptr;
    QButtonGroup* mode_group = nullptr;
    QGroupBox* pnl_longest = nullptr;
    QGroupBox* pnl_exact = nullptr;
    QGroupBox* pnl_percent = nullptr;
    QSpinBox* sp_longest = nullptr;
    QSpinBox* sp_w = nullptr;
    QSpinBox* sp_h = nullptr;
    QSpinBox* sp_pct = nullptr;
    QCheckBox* chk_keep_aspect = nullptr;

private:
    QGroupBox* _build_longest_panel();
    QGroupBox* _build_exact_panel();
    QGroupBox* _build_percent_panel();
    void _apply_defaults();
    void _sync_visible_panels();
    ResizeMode _get_mode() const;
    void _on_accept();

    ResizeSettings _defaults;
    std::optional<ResizeSettings> _result;
};
