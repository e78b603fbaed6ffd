#pragma once
// The New Canvas dialog: width and height of a blank canvas, 100 to 20000.
#include <QDialog>

#include <optional>
#include <utility>

class QSpinBox;

namespace visual_editor {

class NewCanvasDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewCanvasDialog(QWidget* parent = nullptr);
    std::pair<int, int> values() const;

    QSpinBox* width_spin = nullptr;
    QSpinBox* height_spin = nullptr;
};

// Runs a fresh dialog modally; its values when accepted, none otherwise.
std::optional<std::pair<int, int>> run_new_canvas_dialog(QWidget* parent);

}  // namespace visual_editor
