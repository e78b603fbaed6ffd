/*
 * Declares the launcher's captions as extern constants, so that all users share the one QString
 * defined in the source file and a change of wording recompiles only that file.
 */
#pragma once
// Fixed captions of the main launcher window. Every constant is defined once,
// before main() runs; WINDOW_TITLE is composed from the product name and
// version when the module loads and is never recomputed.
#include <QString>

namespace ui_main_text {

// A const at namespace scope has internal linkage by default. The extern here gives the definition
// external linkage too, provided the defining file includes this header.
extern const QString WINDOW_TITLE;

// A new caption needs a declaration here and a definition in the source file; if the definition is
// forgotten, the first use fails at link time, not when compiling.
extern const QString SECTION_PROJECT_SETUP;
extern const QString SECTION_ADD_IMAGES;
extern const QString SECTION_PROJECT_FOLDERS;
extern const QString SECTION_PROCESSING_OPTIONS;
extern const QString SECTION_RUN_CONTROLS;
extern const QString SECTION_BACKGROUND_TOOLS;
extern const QString SECTION_ADVANCED_TOOLS;
extern const QString SECTION_STATUS_ERRORS;

extern const QString LABEL_PROJECT_ROOT;
extern const QString LABEL_CROP_SETTINGS;
extern const QString LABEL_OUTPUT_SIZE;
extern const QString LABEL_CROP_PAD;
extern const QString LABEL_BG_SOURCE;

extern const QString TEXT_PROJECT_ROOT_NOT_SELECTED;
extern const QString TEXT_ADD_IMAGES_HELP;
extern const QString TEXT_ADD_IMAGES_OR;
extern const QString TEXT_ADD_IMAGES_NOTE;

extern const QString BTN_SELECT_ROOT_FOLDER;
extern const QString BTN_SELECT_FILES;
extern const QString BTN_SELECT_FOLDER;
extern const QString BTN_OPEN_INPUT;
extern const QString BTN_OPEN_RENAMED_RESIZED;
extern const QString BTN_OPEN_RESIZED;
extern const QString BTN_OPEN_RENAMED_ONLY;
extern const QString BTN_OPEN_LOGS;
extern const QString BTN_VIEW_LAST_LOG;
extern const QString BTN_CLEAR_LOGS;

extern const QString CHK_RENAME_ONLY;
extern const QString CHK_RESIZE_ONLY;
extern const QString CHK_RENAME_RESIZE;
extern const QString CHK_CROP;
extern const QString CHK_SKIP_EXISTING;

extern const QString BTN_RUN_FULL_PIPELINE;
extern const QString BTN_RUN_SELECTED_STEPS;
extern const QString BTN_STOP;
extern const QString BTN_RESUME_PREVIOUS_RUN;
extern const QString BTN_REMOVE_BG;
extern const QString BTN_CROP2;

extern const QString STATUS_READY;

}  // namespace ui_main_text
