#pragma once
// The launcher never runs the automatic crop step itself. When a run is
// started with the crop step ticked, the other ticked steps run and the user
// is told where cropping is done instead (the image manager by hand, or
// Crop2 for background-removed images). Interface thread only.
#include <QString>
#include <QStringList>

class QVBoxLayout;
class QWidget;

namespace ui_crop_tools {

class CropStepWindow;
void run_selected_steps_with_crop_source(CropStepWindow& window);

// What the rule needs of the launcher window: the job runner's two step
// members, which only the rule calls. The window implements this; when it
// is also a QWidget the crop message is shown over it.
class CropStepWindow {
public:
    virtual ~CropStepWindow() = default;

private:
    friend void run_selected_steps_with_crop_source(CropStepWindow& window);

    // The ticked steps in the fixed order rename_only, resize_only,
    // rename_resize, crop; empty when none is ticked.
    virtual QStringList _selected_steps_in_order() const = 0;
    // Checks root, input images and the step list (reporting what is
    // missing itself), or starts the run on the worker thread and returns.
    virtual void _run_with_steps(const QStringList& steps) = 0;
};

extern const QString CROP_MESSAGE_TITLE;
extern const QString CROP_MESSAGE_TEXT;

// Runs every selected step except "crop"; when "crop" was selected, shows the
// crop message (after starting the run, which goes on meanwhile).
void run_selected_steps_with_crop_source(CropStepWindow& window);

// Kept inactive: the launcher builds no crop-source row and runs no crop
// script after a pipeline run.
void build_crop_source_row(QWidget* window, QVBoxLayout* folder_col);
void _run_crop_script(QWidget* window);

}  // namespace ui_crop_tools
