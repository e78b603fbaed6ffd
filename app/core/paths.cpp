#include "app/core/paths.h"

#include "app/platform/console.h"
#include "app/platform/path_identity.h"
#include "app/platform/file_times.h"
#include "app/platform/safe_files.h"
#include "app/platform/user_dirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace paths {

namespace {

struct PathTable {
    QString app_folder, app_local_folder, prefs_dir, prefs_file, log_dir, temp_dir, thumb_dir,
        history_dir, history_file, model_dir;
};

QString join(const QString& base, const QString& name) {
    return QDir(base).filePath(name);
}

const PathTable& table() {
    static const PathTable t = [] {
        PathTable p;
        p.app_folder = join(platform::roaming_base_dir(), QStringLiteral("MorelImageTool"));
        p.app_local_folder = join(platform::local_base_dir(), QStringLiteral("MorelImageTool"));
        p.prefs_dir = join(p.app_folder, QStringLiteral("prefs"));
        p.prefs_file = join(p.prefs_dir, QStringLiteral("settings.json"));
        p.log_dir = join(p.app_folder, QStringLiteral("logs"));
        p.temp_dir = join(p.app_folder, QStringLiteral("temp"));
        p.thumb_dir = join(join(p.app_folder, QStringLiteral("cache")), QStringLiteral("thumbnails"));
        p.history_dir = join(p.app_folder, QStringLiteral("history"));
        p.history_file = join(p.history_dir, QStringLiteral("recent.json"));
        p.model_dir = join(p.app_local_folder, QStringLiteral("models"));
        return p;
    }();
    return t;
}

}  // namespace

const QString& APP_FOLDER() { return table().app_folder; }
const QString& APP_LOCAL_FOLDER() { return table().app_local_folder; }
const QString& PREFS_DIR() { return table().prefs_dir; }
const QString& PREFS_FILE() { return table().prefs_file; }
const QString& LOG_DIR() { return table().log_dir; }
const QString& TEMP_DIR() { return table().temp_dir; }
const QString& THUMB_DIR() { return table().thumb_dir; }
const QString& HISTORY_DIR() { return table().history_dir; }
const QString& HISTORY_FILE() { return table().history_file; }
const QString& MODEL_DIR() { return table().model_dir; }

void ensure_dirs() {
    for (const QString& dir : {PREFS_DIR(), LOG_DIR(), TEMP_DIR(), THUMB_DIR(), HISTORY_DIR(), MODEL_DIR()}) {
        QString error;
        if (!platform::make_dirs(dir, &error))
            platform::print_error_line(QStringLiteral("[paths] WARNING: could not create ") + dir + QStringLiteral(": ") + error);
    }
}

void clear_temp() {
    QDir temp(TEMP_DIR());
    if (!temp.exists()) return;
    const QFileInfoList entries =
        temp.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const qint64 cutoff = QDateTime::currentSecsSinceEpoch() - qint64(TEMP_KEEP_HOURS) * 3600;
    for (const QFileInfo& entry : entries) {
        // A running image manager or visual editor may be using it.
        if (platform::newest_modified_secs(entry.absoluteFilePath()) >= cutoff) continue;
        if (entry.isSymLink() || entry.isFile()) {
            QFile::remove(entry.absoluteFilePath());  // removes a link itself, never its target
        } else if (entry.isDir()) {
            // removeRecursively deletes links inside without following them.
            QDir(entry.absoluteFilePath()).removeRecursively();
        }
    }
}

void purge_old_logs() {
    QDir logs(LOG_DIR());
    if (!logs.exists()) return;
    const qint64 cutoff_ms = QDateTime::currentMSecsSinceEpoch() - qint64(LOG_MAX_DAYS) * 86400 * 1000;
    const QFileInfoList entries =
        logs.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool is_log = platform::file_names_fold_case() ? name.toLower().endsWith(QLatin1String(".log"))
                                                              : name.endsWith(QLatin1String(".log"));
        if (!is_log || (entry.isDir() && !entry.isSymLink())) continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid()) continue;
        if (modified.toMSecsSinceEpoch() < cutoff_ms) QFile::remove(entry.absoluteFilePath());
    }
}

}  // namespace paths
