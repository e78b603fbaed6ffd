#pragma once
// "Resize & Compress Images": an optional resize step, then the compress
// quality and options, for the in-place resize and compress of the selection.
// Collects options only; starts from fixed values every time.
#include "app/imagemgr/commands/dialogs/compress_controls.h"
#include "app/imagemgr/commands/ops/ops_resize_compress.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QRadioButton;
class QSpinBox;

class ResizeCompressDialog : public QDialog, public CompressControls {
    Q_OBJECT
public:
    explicit ResizeCompressDialog(QWidget* parent = nullptr, const QStringList& selected_paths = {});

    std::optional<imagemgr::ops::ResizeCompressSettings> result_settings() const { return _result; }

private:
    imagemgr::ops::ResizeMode _get_resize_mode() const;
    void _sync_resize_panels();
    void _on_accept();

    QStringList _selected_paths;
    std::optional<imagemgr::ops::ResizeCompressSettings> _result;
    QCheckBox* _chk_resize = nullptr;
    QWidget* _resize_body = nullptr;
    QRadioButton* _rb_longest = nullptr;
    QRadioButton* _rb_exact = nullptr;
    QRadioButton* _rb_percent = nullptr;
    QButtonGroup* _mode_group = nullptr;
    QWidget* _pnl_longest = nullptr;
    QSpinBox* _sp_longest = nullptr;
    QWidget* _pnl_exact = nullptr;
    QSpinBox* _sp_w = nullptr;
    QSpinBox* _sp_h = nullptr;
    QCheckBox* _chk_keep_aspect = nullptr;
    QWidget* _pnl_percent = nullptr;
    QSpinBox* _sp_pct = nullptr;
};
