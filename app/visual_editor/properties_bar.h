#pragma once
// The strip across the top of the editor window: stroke width, outline
// colour, fill switch and colour, text colour, font size, the selected item's
// opacity and the zoom. Every user change is announced by a signal carrying
// the new value; the window feeds values back only through the silent
// setters. Colour choosers go through the desktop seam.
#include <QColor>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace visual_editor {

inline constexpr std::array<int, 16> FONT_SIZES = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 60, 72};

namespace detail {
// The style sheet of a colour swatch button: the colour, with a caption
// colour that stays readable on it.
QString swatch_style(const QColor& color);
}  // namespace detail

class PropertiesBar : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesBar(QWidget* parent = nullptr);

    void set_zoom_label(double zoom_factor);
    // Update slider without emitting opacityChanged (called on selection change).
    void set_opacity_silent(int value);
    // Update font combo without emitting (called on text item selection).
    void set_font_size_silent(int size);
    void update_for_tool(const QString& tool_id);

    QColor outline_color;
    QColor fill_color;
    QColor text_color;
    QComboBox* width_combo = nullptr;
    QPushButton* btn_outline = nullptr;
    QCheckBox* chk_fill = nullptr;
    QPushButton* btn_fill = nullptr;
    QPushButton* btn_text = nullptr;
    QComboBox* font_combo = nullptr;
    QSlider* opacity_slider = nullptr;
    QLabel* opacity_label = nullptr;
    QPushButton* btn_zoom_out = nullptr;
    QPushButton* btn_zoom_in = nullptr;
    QPushButton* btn_fit = nullptr;
    QPushButton* btn_reset = nullptr;
    QLabel* zoom_label = nullptr;

Q_SIGNALS:
    void strokeWidthChanged(int width);
    void fontSizeChanged(int size);
    void outlineColorChanged(const QColor& color);
    void fillColorChanged(const QColor& color);
    void textColorChanged(const QColor& color);
    void fillEnabledChanged(bool enabled);
    void opacityChanged(int value);
    void zoomInRequested();
    void zoomOutRequested();
    void fitRequested();
    void resetZoomRequested();

private:
    QLabel* _lbl(const QString& text);
    QFrame* _vsep();
    void _refresh_outline_btn();
    void _refresh_fill_btn();
    void _refresh_text_btn();
    void _pick_outline();
    void _pick_fill();
    void _pick_text();
    // Runs the colour chooser; true (and `color` set) when one was picked.
    bool pick(QColor& color, const QString& title);
    void _emit_stroke_width();
    void _emit_font_size();
};

}  // namespace visual_editor
