/*
 * Asks for a canvas size with two spin boxes and hands it back only when the user accepts. The
 * constructor builds the form and wires the buttons to accept and reject. run_new_canvas_dialog
 * then waits in exec and reads values() while its local dialog is still alive.
 */
#include "app/visual_editor/dialogs.h"

#include "app/visual_editor/constants.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace visual_editor {

NewCanvasDialog::NewCanvasDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("New Canvas"));
    setModal(true);
    width_spin = new QSpinBox(this);
    // A fresh QSpinBox ends at 99, so setting 1600 before the range would leave 100.
    width_spin->setRange(100, 20000);
    width_spin->setValue(DEFAULT_CANVAS_WIDTH);
    height_spin = new QSpinBox(this);
    height_spin->setRange(100, 20000);
    height_spin->setValue(DEFAULT_CANVAS_HEIGHT);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), width_spin);
    form->addRow(QStringLiteral("Height:"), height_spin);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::pair<int, int> NewCanvasDialog::values() const {
    return {width_spin->value(), height_spin->value()};
}

std::optional<std::pair<int, int>> run_new_canvas_dialog(QWidget* parent) {
    NewCanvasDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.values();
}

}  // namespace visual_editor
