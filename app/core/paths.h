#pragma once
// Every per-user path of the program, and the start-up housekeeping. The
// folders follow the freedesktop layout, each named PROGRAM_FOLDER_NAME:
// settings under the config home, logs and remembered state under the state
// home, scratch files under the cache home. The paths are computed from the
// environment on first use and stay fixed for the life of the process;
// computing them creates nothing on disk.
#include <QString>

namespace paths {

// The one name of the program's per-user folders (the executable's name).
inline constexpr char PROGRAM_FOLDER_NAME[] = "morelimagetool";

const QString& APP_FOLDER();    // config home / PROGRAM_FOLDER_NAME
const QString& STATE_FOLDER();  // state home / PROGRAM_FOLDER_NAME
const QString& CACHE_FOLDER();  // cache home / PROGRAM_FOLDER_NAME
const QString& PREFS_DIR();     // APP_FOLDER
const QString& PREFS_FILE();    // APP_FOLDER / settings.json
// Where the previous version's visual editor kept its settings: an earlier
// file, never written now. Its values move into PREFS_FILE once (Prefs::load).
inline constexpr char EARLIER_VISUAL_EDITOR_SETTINGS_NAME[] = "visual_editor.ini";
const QString& EARLIER_VISUAL_EDITOR_SETTINGS_FILE();  // APP_FOLDER / visual_editor.ini
const QString& LOG_DIR();       // STATE_FOLDER / logs
const QString& HISTORY_DIR();   // STATE_FOLDER
const QString& HISTORY_FILE();  // STATE_FOLDER / recent.json
const QString& IMAGE_MANAGER_STATE_FILE();  // STATE_FOLDER / image_manager_state.json
const QString& TEMP_DIR();      // CACHE_FOLDER / temp

constexpr int LOG_MAX_DAYS = 30;
constexpr int HISTORY_MAX = 20;

// Moves what earlier versions kept in their own folders (settings, recent
// projects, logs, the image manager's state, the visual editor's settings,
// whose values Prefs then takes in) to the places above, then removes the old folders that are left empty.
// A file is renamed (or, across volumes, copied whole and flushed before its
// original goes) and never put over one already at its new place: such an
// original stays where it is. A file that cannot be moved costs one warning
// line on standard error and stays. Cheap when there is nothing to move; every
// process that reads those files calls it first.
void move_earlier_files();

// Moves the earlier files, then creates the per-user folders that are
// missing. A folder that cannot be made costs one warning line on standard
// error; the others are still made.
void ensure_dirs();

// Entries of TEMP_DIR changed within this many hours are kept by clear_temp.
constexpr int TEMP_KEEP_HOURS = 24;

// Empties TEMP_DIR (keeping the folder) of what is older than TEMP_KEEP_HOURS:
// the image manager and the visual editor run beside the launcher and may be
// using the newer entries (a folder counts by the newest thing inside it).
// Links are removed, never followed; whatever cannot be deleted is skipped
// silently.
void clear_temp();

// Deletes the "*.log" files directly in LOG_DIR last changed more than
// LOG_MAX_DAYS days ago. Errors are skipped silently.
void purge_old_logs();

}  // namespace paths
