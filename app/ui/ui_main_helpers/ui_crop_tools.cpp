/*
 * Splits a run around the crop step: the other ticked steps go to the window's own runner, and
 * cropping is answered with a message.
 */
#include "app/ui/ui_main_helpers/ui_crop_tools.h"

#include "app/ui/ui_seam.h"

#include <QWidget>

namespace ui_crop_tools {

namespace {
const QString CROP_STEP = QStringLiteral("crop");
}

const QString CROP_MESSAGE_TITLE = QStringLiteral("Crop \u2014 Use Image Manager");
const QString CROP_MESSAGE_TEXT = QStringLiteral(
    "Automatic cropping works best after Background Removal.\n"
    "\n"
    "For images that still have their original background:\n"
    "  \u2022 Use the Image Manager tool to crop manually\n"
    "\n"
    "For BG-removed images:\n"
    "  \u2022 Use Crop2 for images where the background has already been removed");

void run_selected_steps_with_crop_source(CropStepWindow& window) {
    const QStringList steps = window._selected_steps_in_order();
    if (!steps.contains(CROP_STEP)) {
        // Empty too: the run's own checks say what is missing.
        window._run_with_steps(steps);
        return;
    }
    QStringList others;
    for (const QString& step : steps) {
        if (step != CROP_STEP) others.append(step);
    }
    // With crop as the only ticked step nothing is started, so the runner never gets an empty list
    // to complain about.
    if (!others.isEmpty()) window._run_with_steps(others);
    // The cast gives null when the window is not a QWidget, and the message then has no parent.
    ui_seam::ui().information(dynamic_cast<QWidget*>(&window), CROP_MESSAGE_TITLE, CROP_MESSAGE_TEXT);
}

void build_crop_source_row(QWidget*, QVBoxLayout*) {}

void _run_crop_script(QWidget*) {}

}  // namespace ui_crop_tools
