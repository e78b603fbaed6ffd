/*
 * Computes the per-user paths once, in a single table that the accessors return references into,
 * and does the start-up housekeeping on those folders. ensure_dirs() first lets
 * move_earlier_files() bring over files from older folder names, then creates the folders still
 * missing. Moving goes file by file through move_one(), which notes the changed folders so that
 * they can be flushed together at the end. The two cleaners delete by age: one handles scratch
 * entries in the present and the earlier temp folder, the other handles logs.
 */
#include "app/core/paths.h"

#include "app/platform/console.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_moves.h"
#include "app/platform/flushes.h"
#include "app/platform/path_identity.h"
#include "app/platform/file_times.h"
#include "app/platform/safe_files.h"
#include "app/platform/user_dirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace paths {

namespace {

struct PathTable {
    QString app_folder, state_folder, cache_folder, prefs_file, visual_editor_settings, log_dir, history_file,
        image_manager_state, temp_dir;
};

QString join(const QString& base, const QString& name) {
    return QDir(base).filePath(name);
}

// The static is built by the first call, even if several threads make it at once, and is never
// changed afterwards. The accessors can therefore hand out references without a lock, and later
// changes to the environment have no effect.
const PathTable& table() {
    static const PathTable t = [] {
        const QString name = QString::fromLatin1(PROGRAM_FOLDER_NAME);
        PathTable p;
        p.app_folder = join(platform::config_home(), name);
        p.state_folder = join(platform::state_home(), name);
        p.cache_folder = join(platform::cache_home(), name);
        p.prefs_file = join(p.app_folder, QStringLiteral("settings.json"));
        p.visual_editor_settings = join(p.app_folder, QString::fromLatin1(EARLIER_VISUAL_EDITOR_SETTINGS_NAME));
        p.log_dir = join(p.state_folder, QStringLiteral("logs"));
        p.history_file = join(p.state_folder, QStringLiteral("recent.json"));
        p.image_manager_state = join(p.state_folder, QStringLiteral("image_manager_state.json"));
        p.temp_dir = join(p.cache_folder, QStringLiteral("temp"));
        return p;
    }();
    return t;
}

void warn(const QString& text) {
    platform::print_error_line(QStringLiteral("[paths] WARNING: ") + text);
}

// Removes what is older than TEMP_KEEP_HOURS directly inside `dir`.
void clear_old_entries(const QString& dir) {
    QDir temp(dir);
    if (!temp.exists()) return;
    const QFileInfoList entries =
        temp.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The cutoff lies 24 * 3600 = 86400 seconds back. At second 1000000 it is 913600: an entry
    // last changed at exactly 913600 is kept, one changed at 913599 goes.
    const qint64 cutoff = QDateTime::currentSecsSinceEpoch() - qint64(TEMP_KEEP_HOURS) * 3600;
    for (const QFileInfo& entry : entries) {
        // A running image manager or visual editor may be using it.
        if (platform::newest_modified_secs(entry.absoluteFilePath()) >= cutoff) continue;
        // The link test has to come before isDir(), which is also true for a link to a folder;
        // otherwise removeRecursively() would be started on the folder behind the link.
        if (entry.isSymLink() || entry.isFile()) {
            QFile::remove(entry.absoluteFilePath());  // removes a link itself, never its target
        } else if (entry.isDir()) {
            // removeRecursively deletes links inside without following them.
            QDir(entry.absoluteFilePath()).removeRecursively();
        }
    }
}

// Moves one earlier file to its present place unless something is there
// already. The folders whose names changed are noted for one flush each.
void move_one(const QString& from, const QString& to, QSet<QString>& touched) {
    const QFileInfo source(from);
    // A missing source ends here without a warning, which is the normal case once the files have
    // been moved. Links and folders are left where they are.
    if (!source.isFile() || source.isSymLink()) return;
    if (platform::exists_or_link(to)) return;  // the present file wins; the earlier one stays
    if (const platform::Status made = platform::make_dirs(QFileInfo(to).absolutePath()); !made) {
        warn(QStringLiteral("could not move ") + from + QStringLiteral(" to ") + to + QStringLiteral(": ") + made.text());
        return;
    }
    // Another process may create the target after the check above, so the move itself must refuse
    // to replace it. When it fails, the second look at the target tells a lost race, which needs
    // no warning, from a real error.
    if (const platform::Status moved = platform::move_file(from, to, platform::TargetMode::NoReplace); !moved) {
        if (platform::exists_or_link(to)) return;  // another process moved it meanwhile
        warn(QStringLiteral("could not move ") + from + QStringLiteral(" to ") + to + QStringLiteral(": ") +
             moved.error().cause());
        return;
    }
    // A move adds a name in one folder and removes one in the other, so both need a flush. The set
    // keeps one entry per folder however many files, such as logs, were moved between the same
    // two.
    touched.insert(QFileInfo(to).absolutePath());
    touched.insert(source.absolutePath());
}

// Removes `dir` when it is an empty folder (never anything inside it).
void remove_if_empty(const QString& dir) {
    // rmdir() fails on a folder that still has content, and the ignored result makes that a normal
    // outcome: a folder keeping an unmoved file simply stays.
    QDir().rmdir(dir);
}

}  // namespace

const QString& APP_FOLDER() { return table().app_folder; }
const QString& STATE_FOLDER() { return table().state_folder; }
const QString& CACHE_FOLDER() { return table().cache_folder; }
const QString& PREFS_DIR() { return table().app_folder; }
const QString& PREFS_FILE() { return table().prefs_file; }
const QString& EARLIER_VISUAL_EDITOR_SETTINGS_FILE() { return table().visual_editor_settings; }
const QString& LOG_DIR() { return table().log_dir; }
const QString& HISTORY_DIR() { return table().state_folder; }
const QString& HISTORY_FILE() { return table().history_file; }
const QString& IMAGE_MANAGER_STATE_FILE() { return table().image_manager_state; }
const QString& TEMP_DIR() { return table().temp_dir; }

void move_earlier_files() {
    const QString roaming = platform::earlier_roaming_base_dir();
    const QString old_app = join(roaming, QStringLiteral("MorelImageTool"));
    const QString old_local = join(platform::earlier_local_base_dir(), QStringLiteral("MorelImageTool"));
    const QString old_state = join(roaming, QStringLiteral("Morel-Image-Tool"));
    const QString old_editor = join(roaming, QStringLiteral("Morel"));
    QSet<QString> touched;

    // Where a file system folds letter case the earlier folder may be the present one.
    if (!platform::same_file(old_app, APP_FOLDER())) {
        // Both files leave their old subfolders here: the settings file ends up directly in the
        // config folder and the history file directly in the state folder.
        move_one(join(old_app, QStringLiteral("prefs/settings.json")), PREFS_FILE(), touched);
        move_one(join(old_app, QStringLiteral("history/recent.json")), HISTORY_FILE(), touched);
        const QString old_logs = join(old_app, QStringLiteral("logs"));
        for (const QFileInfo& entry : QDir(old_logs).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            move_one(entry.absoluteFilePath(), join(LOG_DIR(), entry.fileName()), touched);
        // Scratch files are not kept: what a running earlier version may still
        // use stays until it is old.
        const QString old_temp = join(old_app, QStringLiteral("temp"));
        // Must run before the removals below, since the old temp folder can only go once its
        // entries have gone.
        clear_old_entries(old_temp);
        // The order matters: children come before their parents, because rmdir() takes only empty
        // folders. For example, cache/thumbnails goes first, then cache, then old_app; the other
        // way round, the parents would stay behind.
        for (const QString& dir : {join(old_app, QStringLiteral("prefs")), join(old_app, QStringLiteral("history")),
                                   old_logs, old_temp, join(old_app, QStringLiteral("cache/thumbnails")),
                                   join(old_app, QStringLiteral("cache")), old_app,
                                   join(old_local, QStringLiteral("models")), old_local})
            remove_if_empty(dir);
    }
    // This folder and the next differ from PROGRAM_FOLDER_NAME by more than letter case, so they
    // need no same-folder check like the one above.
    move_one(join(old_state, QStringLiteral("image_manager_state.json")), IMAGE_MANAGER_STATE_FILE(), touched);
    remove_if_empty(old_state);
    // The file changes its name as well as its folder: VisualEditor.ini becomes visual_editor.ini.
    move_one(join(old_editor, QStringLiteral("VisualEditor.ini")), EARLIER_VISUAL_EDITOR_SETTINGS_FILE(), touched);
    remove_if_empty(old_editor);

    // Both the new names and the removed ones survive a crash.
    for (const QString& dir : touched) platform::flush_folder(dir);
    // The name of a program folder is itself an entry in its base folder, so creating or removing
    // one is settled only by flushing the base. Without a moved file this is skipped, which keeps
    // the usual start cheap.
    if (!touched.isEmpty()) {
        for (const QString& base : {roaming, platform::earlier_local_base_dir(), platform::config_home(),
                                    platform::state_home()})
            platform::flush_folder(base);
    }
}

void ensure_dirs() {
    move_earlier_files();
    // move_one() has already made the folders its files needed, so this loop fills in the rest.
    for (const QString& dir : {PREFS_DIR(), LOG_DIR(), TEMP_DIR(), HISTORY_DIR()}) {
        if (const platform::Status made = platform::make_dirs(dir); !made)
            platform::print_error_line(QStringLiteral("[paths] WARNING: could not create ") + dir + QStringLiteral(": ") +
                                       made.text());
    }
}

void clear_temp() {
    clear_old_entries(TEMP_DIR());
}

void purge_old_logs() {
    QDir logs(LOG_DIR());
    if (!logs.exists()) return;
    // The widening to qint64 has to come first: 30 * 86400 * 1000 is 2592000000, more than a
    // 32-bit int can hold.
    const qint64 cutoff_ms = QDateTime::currentMSecsSinceEpoch() - qint64(LOG_MAX_DAYS) * 86400 * 1000;
    const QFileInfoList entries =
        logs.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool is_log = platform::file_names_fold_case() ? name.toLower().endsWith(QLatin1String(".log"))
                                                              : name.endsWith(QLatin1String(".log"));
        // A real folder named like a log is kept, while a link to a folder passes the test and is
        // removed as a link.
        if (!is_log || (entry.isDir() && !entry.isSymLink())) continue;
        const QDateTime modified = entry.lastModified();
        // A file whose time cannot be read has no known age, so it is kept.
        if (!modified.isValid()) continue;
        if (modified.toMSecsSinceEpoch() < cutoff_ms) QFile::remove(entry.absoluteFilePath());
    }
}

}  // namespace paths
