#pragma once
// Every per-user path of the launcher, and the start-up housekeeping.
// The paths are computed from the environment on first use and stay fixed
// for the life of the process; computing them creates nothing on disk.
#include <QString>

namespace paths {

const QString& APP_FOLDER();        // roaming base / "MorelImageTool"
const QString& APP_LOCAL_FOLDER();  // local base / "MorelImageTool"
const QString& PREFS_DIR();
const QString& PREFS_FILE();
const QString& LOG_DIR();
const QString& TEMP_DIR();
const QString& THUMB_DIR();
const QString& HISTORY_DIR();
const QString& HISTORY_FILE();
const QString& MODEL_DIR();

constexpr int LOG_MAX_DAYS = 30;
constexpr int HISTORY_MAX = 20;

// Creates the six per-user folders that are missing. A folder that cannot be
// made costs one warning line on standard error; the others are still made.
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
