#pragma once
// The quality and options groups that the Compress Images and the Resize &
// Compress Images dialogs share: the six quality presets with the custom
// slider, strip metadata, the longest-side limit and the PNG-to-JPEG row.
#include "app/imagemgr/commands/ops/ops_compress.h"

#include <QList>
#include <QString>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;
class QWidget;

struct QualityPreset {
    QString label;
    std::optional<int> quality;  // none: the custom slider's value
};

class CompressControls {
public:
    // The preset radios in display order; a row's position is its button id.
    static const QList<QualityPreset>& PRESETS();

protected:
    // The quality group titled `title`: the preset radios (High checked) and
    // the hidden custom row. `owner` owns the button group.
    QGroupBox* _build_quality_group(QDialog* owner, const QString& title);
    // The options group: strip, limit, PNG to JPEG and the hidden PNG row.
    QGroupBox* _build_options_group();
    // The preset clicks, the slider label, the limit box and the PNG row.
    void _connect_compress_controls(QDialog* owner);

    // A record of every field from the controls, with `subfolder_name` as given.
    imagemgr::ops::CompressSettings _compress_settings(const QString& subfolder_name) const;

private:
    void _on_preset_changed();
    int _get_quality() const;

    QButtonGroup* _preset_group = nullptr;
    QList<QRadioButton*> _preset_radios;
    QWidget* _custom_row = nullptr;
    QSlider* _sld_quality = nullptr;
    QLabel* _lbl_quality_val = nullptr;
    QCheckBox* _chk_strip_meta = nullptr;
    QCheckBox* _chk_limit_side = nullptr;
    QSpinBox* _sp_limit_px = nullptr;
    QCheckBox* _chk_png_to_jpeg = nullptr;
    QWidget* _png_jpeg_row = nullptr;
    QSpinBox* _sp_png_jpeg_q = nullptr;
};

// The header's bold count: "<b>3 images selected.</b>" without the closing
// sentence ("1 image" for one).
QString selected_count_html(qsizetype n);
