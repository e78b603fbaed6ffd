/*
 * Defines the launcher's captions as namespace-scope strings that are set up during static
 * initialisation. Initialisation order between source files is not fixed, so the initialiser of a
 * global in another file must not read them.
 */
#include "app/ui/ui_main_helpers/ui_main_text.h"

#include "app/core/version.h"

namespace ui_main_text {

// Both version strings are decoded as UTF-8 and joined during static initialisation, so they must
// hold their values by then.
const QString WINDOW_TITLE = QString::fromUtf8(version::APP_NAME) + QStringLiteral(" \u2014 Version ") +
                             QString::fromUtf8(version::APP_VERSION);

const QString SECTION_PROJECT_SETUP = QStringLiteral("Project Setup");
const QString SECTION_ADD_IMAGES = QStringLiteral("Add Images");
const QString SECTION_PROJECT_FOLDERS = QStringLiteral("Project Folders");
const QString SECTION_PROCESSING_OPTIONS = QStringLiteral("Processing Options");
const QString SECTION_RUN_CONTROLS = QStringLiteral("Run Controls");
const QString SECTION_BACKGROUND_TOOLS = QStringLiteral("Background Tools");
const QString SECTION_ADVANCED_TOOLS = QStringLiteral("Advanced Tools");
const QString SECTION_STATUS_ERRORS = QStringLiteral("Status / Error Queue");

// These captions carry their own colon, so code that places them should not add one.
const QString LABEL_PROJECT_ROOT = QStringLiteral("Project Root:");
const QString LABEL_CROP_SETTINGS = QStringLiteral("Crop Settings:");
const QString LABEL_OUTPUT_SIZE = QStringLiteral("Output Size:");
const QString LABEL_CROP_PAD = QStringLiteral("Crop Pad:");
const QString LABEL_BG_SOURCE = QStringLiteral("BG Source:");

const QString TEXT_PROJECT_ROOT_NOT_SELECTED = QStringLiteral("(not selected)");
// A plain label shows the single ampersand as typed, but a button, or a label with a buddy, would
// take it for a shortcut marker and hide it.
const QString TEXT_ADD_IMAGES_HELP = QStringLiteral("Drag & drop images or folders here");
const QString TEXT_ADD_IMAGES_OR = QStringLiteral("or");
// The folder name is plain text here, so a change to where files are copied has to be repeated in
// this sentence.
const QString TEXT_ADD_IMAGES_NOTE = QStringLiteral("All files are copied into ProjectRoot/input/");

const QString BTN_SELECT_ROOT_FOLDER = QStringLiteral("Select Root Folder");
const QString BTN_SELECT_FILES = QStringLiteral("Select Files...");
const QString BTN_SELECT_FOLDER = QStringLiteral("Select Folder...");
const QString BTN_OPEN_INPUT = QStringLiteral("Open Input");
const QString BTN_OPEN_RENAMED_RESIZED = QStringLiteral("Open Renamed + Resized");
const QString BTN_OPEN_RESIZED = QStringLiteral("Open Resized");
const QString BTN_OPEN_RENAMED_ONLY = QStringLiteral("Open Renamed Only");
const QString BTN_OPEN_LOGS = QStringLiteral("Open Logs");
const QString BTN_VIEW_LAST_LOG = QStringLiteral("View Last Log");
const QString BTN_CLEAR_LOGS = QStringLiteral("Clear Logs");

// These are display texts, separate from the step names such as rename_only that a run is given,
// so rewording one does not change a step.
const QString CHK_RENAME_ONLY = QStringLiteral("Rename Only");
const QString CHK_RESIZE_ONLY = QStringLiteral("Resize Only");
const QString CHK_RENAME_RESIZE = QStringLiteral("Rename + Resize");
// The step name is the lower-case "crop" and is compared case-sensitively, so this caption cannot
// stand in for it.
const QString CHK_CROP = QStringLiteral("Crop");
const QString CHK_SKIP_EXISTING = QStringLiteral("Skip existing outputs (resume)");

const QString BTN_RUN_FULL_PIPELINE = QStringLiteral("Run Full Pipeline");
const QString BTN_RUN_SELECTED_STEPS = QStringLiteral("Run Selected Steps");
const QString BTN_STOP = QStringLiteral("Stop");
const QString BTN_RESUME_PREVIOUS_RUN = QStringLiteral("Resume Previous Run");
const QString BTN_REMOVE_BG = QStringLiteral("Remove BG");
const QString BTN_CROP2 = QStringLiteral("Crop2");

const QString STATUS_READY = QStringLiteral("Ready.");

}  // namespace ui_main_text
