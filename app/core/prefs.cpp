/*
 * Keeps the settings as one JSON object in memory, _data, and reconciles it with the file on each
 * load and write. load() lays the file's values over the defaults; the accessors read through
 * get() and store through set() or set_many(), which note the key in _changed and write at once.
 * _write() takes the folder's lock and leaves the rest to _write_locked(), which puts the changed
 * keys over what the disk holds, or sends out _data whole when _replace_all is set. A failed write
 * is only reported: _changed and _replace_all stay set, so the next write carries the same changes
 * again.
 */
#include "app/core/prefs.h"

#include "app/core/paths.h"
#include "app/platform/console.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_moves.h"
#include "app/platform/safe_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdint>
#include <limits>

const Prefs::Json& Prefs::DEFAULTS() {
    // Built once, on the first call. SHOW_WELCOME and VISUAL_EDITOR_RECENT_FILES are left out, so
    // get() returns null for them until a value is stored, and their accessors turn that null into
    // the fallback or an empty list.
    static const Json defaults = [] {
        using namespace prefs_keys;
        Json d = Json::object();
        for (const IntSetting& s : {WINDOW_X, WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT}) d[s.key] = s.fallback;
        d[WINDOW_MAXIMIZED.key] = WINDOW_MAXIMIZED.fallback;
        for (const TextSetting& s : {LAST_PROJECT_DIR, LAST_CROP2_INPUT_DIR, LAST_EXPORT_DIR}) d[s.key] = s.fallback;
        for (const BoolSetting& s : {PIPELINE_RENAME, PIPELINE_RESIZE, PIPELINE_CROP}) d[s.key] = s.fallback;
        for (const IntSetting& s : {PIPELINE_LONG_EDGE, PIPELINE_CROP_PADDING, THUMB_SIZE}) d[s.key] = s.fallback;
        for (const TextSetting& s : {IMGMGR_SORT, THEME}) d[s.key] = s.fallback;
        for (const BoolSetting& s : {SHOW_TOOLTIPS, CONFIRM_ON_OVERWRITE}) d[s.key] = s.fallback;
        d[LOG_LEVEL.key] = LOG_LEVEL.fallback;
        return d;
    }();
    return defaults;
}

Prefs::Prefs() : Prefs(paths::PREFS_FILE()) {}

Prefs::Prefs(const QString& file) : _file(file), _data(Json::object()) {
    load();
}

void Prefs::load() {
    // Whether the file is there, and the defaults written when it is not (or
    // is broken), are decided under the folder's lock: processes starting
    // together must not write defaults over another's first change.
    const QString folder = QFileInfo(_file).absolutePath();
    // Without the folder there is nothing to lock or write, so the defaults live in memory only. A
    // later set() tries to make the folder again, and _replace_all then sends out all of _data.
    if (const platform::Status made = platform::make_dirs(folder); !made) {
        platform::print_error_line(QStringLiteral("[prefs] WARNING: could not save settings: ") + made.text());
        _data = DEFAULTS();
        _replace_all = true;
        return;
    }
    // Held until load() returns, so reading, writing the defaults and removing the earlier
    // editor's file form one step for other processes. That is why _write_locked() is called below
    // and not _write(), which takes the lock itself.
    const platform::FolderLock lock(folder);
    bool write = false;
    if (!platform::exists_or_link(_file)) {
        _data = DEFAULTS();
        _replace_all = true;
        write = true;
    } else if (const auto parsed = json_text::read_file(_file, json_text::Expect::Object); !parsed) {
        platform::print_error_line(QStringLiteral("[prefs] WARNING: could not load settings (") + parsed.error().text() +
                                   QStringLiteral("); resetting to defaults."));
        _data = DEFAULTS();
        _replace_all = true;
        write = true;
    } else {
        // Defaults go in first and the file's values over them: a file holding only "theme":
        // "light" gives that theme and a window_width of 1100. Keys unknown here are carried
        // along, and filling in defaults alone causes no write.
        Json data = DEFAULTS();
        for (const auto& [key, value] : parsed.value().items()) data[key] = value;
        _data = std::move(data);
        _changed.clear();
        _replace_all = false;
    }
    // Has to follow the branches above, because it looks in _data to see whether a recent files
    // list is already stored.
    if (_take_earlier_editor_file()) write = true;
    // The earlier file goes only once its values are safely in settings.json.
    if (write && !_write_locked()) return;
    _remove_earlier_editor_file();
}

namespace {

// The one key an earlier visual editor kept in its own file.
const QString EARLIER_RECENT_KEY = QStringLiteral("recentFiles");

QString earlier_editor_path(const QString& prefs_file) {
    return QFileInfo(prefs_file).dir().filePath(QString::fromLatin1(paths::EARLIER_VISUAL_EDITOR_SETTINGS_NAME));
}

}  // namespace

// Two results come out of this: the return value says whether _data needs writing, and
// _earlier_editor_file says whether the old file may go. When the list is already in _data the
// answer is false with the flag set, so load() skips the write and still removes the file.
bool Prefs::_take_earlier_editor_file() {
    _earlier_editor_file = false;
    const QString earlier = earlier_editor_path(_file);
    const QFileInfo info(earlier);
    // A symbolic link is neither read nor later removed, since the flag stays false.
    if (!info.isFile() || info.isSymLink()) return false;
    const QSettings ini(earlier, QSettings::IniFormat);
    const bool has_recent = ini.contains(EARLIER_RECENT_KEY);
    const QStringList recent = ini.value(EARLIER_RECENT_KEY).toStringList();
    if (ini.status() != QSettings::NoError) {
        // Kept as it is, for another try at the next start.
        platform::print_error_line(QStringLiteral("[prefs] WARNING: could not read ") + earlier + QStringLiteral(": ") +
                                   (ini.status() == QSettings::AccessError ? QStringLiteral("access denied")
                                                                           : QStringLiteral("not a settings file")));
        return false;
    }
    _earlier_editor_file = true;
    const std::string key = prefs_keys::VISUAL_EDITOR_RECENT_FILES.key;
    // What settings.json holds is newer than the earlier file.
    if (!has_recent || _data.contains(key)) return false;
    Json list = Json::array();
    for (const QString& path : recent) list.push_back(json_text::from_qstring(path));
    _data[key] = std::move(list);
    // Without this mark _write_locked() would rebuild the settings from the disk and drop the list
    // just taken.
    _changed.insert(key);
    return true;
}

void Prefs::_remove_earlier_editor_file() {
    if (!_earlier_editor_file) return;
    _earlier_editor_file = false;
    const QString earlier = earlier_editor_path(_file);
    // A failed removal loses nothing: the next load() finds the file again, keeps the stored list
    // and tries the removal once more.
    if (const platform::Status removed = platform::remove_file(earlier); !removed)
        platform::print_error_line(QStringLiteral("[prefs] WARNING: could not remove ") + earlier +
                                   QStringLiteral(": ") + removed.error().cause());
}

// ---- typed accessors ----

int Prefs::_int(const prefs_keys::IntSetting& setting) const {
    const Json value = get(QString::fromLatin1(setting.key));
    // Unsigned is tested first because is_number_integer() is true for unsigned numbers too, and a
    // huge one would turn negative when read as int64. A stored 3000000000 is above the int
    // maximum of 2147483647 and so gives the fallback, as does a fraction or a text.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= std::uint64_t(std::numeric_limits<int>::max())) return int(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return int(n);
    }
    return setting.fallback;
}

bool Prefs::_bool(const prefs_keys::BoolSetting& setting) const {
    const Json value = get(QString::fromLatin1(setting.key));
    // No conversion is tried: a stored 1 or "true" reads as the fallback.
    return value.is_boolean() ? value.get<bool>() : setting.fallback;
}

QRect Prefs::window_geometry() const {
    using namespace prefs_keys;
    return QRect(_int(WINDOW_X), _int(WINDOW_Y), _int(WINDOW_WIDTH), _int(WINDOW_HEIGHT));
}

void Prefs::set_window_geometry(const QRect& geometry) {
    using namespace prefs_keys;
    set_many({{QString::fromLatin1(WINDOW_X.key), geometry.x()},
              {QString::fromLatin1(WINDOW_Y.key), geometry.y()},
              {QString::fromLatin1(WINDOW_WIDTH.key), geometry.width()},
              {QString::fromLatin1(WINDOW_HEIGHT.key), geometry.height()},
              {QString::fromLatin1(WINDOW_MAXIMIZED.key), false}});
}

bool Prefs::window_maximized() const {
    return _bool(prefs_keys::WINDOW_MAXIMIZED);
}

void Prefs::set_window_maximized(bool maximized) {
    set(QString::fromLatin1(prefs_keys::WINDOW_MAXIMIZED.key), maximized);
}

QString Prefs::last_project_dir() const {
    return get_path(QString::fromLatin1(prefs_keys::LAST_PROJECT_DIR.key));
}

void Prefs::set_last_project_dir(const QString& folder) {
    set(QString::fromLatin1(prefs_keys::LAST_PROJECT_DIR.key), json_text::from_qstring(folder));
}

bool Prefs::show_welcome() const {
    return _bool(prefs_keys::SHOW_WELCOME);
}

void Prefs::set_show_welcome(bool show) {
    set(QString::fromLatin1(prefs_keys::SHOW_WELCOME.key), show);
}

QStringList Prefs::visual_editor_recent_files() const {
    const Json value = get(QString::fromLatin1(prefs_keys::VISUAL_EDITOR_RECENT_FILES.key));
    QStringList files;
    // Covers the key that was never stored, which get() returns as null.
    if (!value.is_array()) return files;
    // Entries that are not text (a hand-edited file) are passed over.
    for (const Json& entry : value)
        if (entry.is_string()) files << json_text::to_qstring(entry);
    return files;
}

void Prefs::set_visual_editor_recent_files(const QStringList& files) {
    Json list = Json::array();
    for (const QString& path : files) list.push_back(json_text::from_qstring(path));
    set(QString::fromLatin1(prefs_keys::VISUAL_EDITOR_RECENT_FILES.key), list);
}

// ---- the store ----

Prefs::Json Prefs::get(const QString& key, const Json& fallback) const {
    const std::string k = key.toStdString();
    // A stored value wins even when it is null or of an unexpected type; checking the type is left
    // to the caller. The caller's fallback counts only for keys that have no default either.
    if (auto it = _data.find(k); it != _data.end()) return *it;
    if (auto it = DEFAULTS().find(k); it != DEFAULTS().end()) return *it;
    return fallback;
}

QString Prefs::get_path(const QString& key) const {
    const Json value = get(key, "");
    // Empty values (and, by choice, non-text values from a hand-edited file) give no path.
    if (!value.is_string()) return QString();
    const QString text = json_text::to_qstring(value);
    if (text.isEmpty()) return QString();
    // Existence is tested on each call and the stored text is left alone, so a folder on an
    // unplugged drive reads as empty now and comes back with the drive.
    return QFileInfo::exists(text) ? text : QString();
}

void Prefs::set(const QString& key, const Json& value) {
    _data[key.toStdString()] = value;
    // Marked even when the value is the same as before, so this process's value wins over one
    // another process has written meanwhile.
    _changed.insert(key.toStdString());
    _write();
}

void Prefs::set_many(const std::vector<std::pair<QString, Json>>& updates) {
    // All values are in place before the single write below, so the file never holds half of the
    // group. When a key occurs twice, the later value stands.
    for (const auto& [key, value] : updates) {
        _data[key.toStdString()] = value;
        _changed.insert(key.toStdString());
    }
    _write();
}

void Prefs::save() {
    // Useful even with nothing changed: the merge also brings other processes' newer values into
    // _data.
    _write();
}

void Prefs::reset_to_defaults() {
    _data = DEFAULTS();
    // Skips the merge, so keys without a default, such as the recent files, and values written by
    // other processes go as well.
    _replace_all = true;
    _write();
}

QString Prefs::description() const {
    return QStringLiteral("<Prefs file=") + _file + QStringLiteral(" keys=") + QString::number(_data.size()) +
           QLatin1Char('>');
}

void Prefs::_write() {
    const QFileInfo target(_file);
    if (const platform::Status made = platform::make_dirs(target.absolutePath()); !made) {
        platform::print_error_line(QStringLiteral("[prefs] WARNING: could not save settings: ") + made.text());
        return;
    }
    // Other processes write this file too: under the folder's lock, take what
    // is on disk now and put only this writer's changes over it.
    const platform::FolderLock lock(target.absolutePath());
    _write_locked();
}

bool Prefs::_write_locked() {
    QString error;
    // Starts from all of _data, which is what gets written when _replace_all is set or the file
    // cannot be read.
    Json merged = _data;
    if (!_replace_all) {
        if (auto on_disk = json_text::read_file(_file, json_text::Expect::Object)) {
            // Example: this process set theme to "light" and still holds thumb_size 160, while
            // another has since written 200. Only theme is in _changed, so the file ends up with
            // "light" and 200.
            merged = DEFAULTS();
            for (const auto& [key, value] : on_disk.value().items()) merged[key] = value;
            for (const std::string& key : _changed) {
                if (auto it = _data.find(key); it != _data.end()) merged[key] = *it;
            }
        }
    }
    QByteArray text;
    try {
        text = json_text::dump(merged, false);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // If dump() threw, the commit is left out and the file keeps its old content.
    if (error.isEmpty()) error = platform::commit_file(_file, text, platform::CommitMode::Replace).text();
    if (error.isEmpty()) {
        // Done only after the commit succeeded; clearing _changed any earlier would lose the
        // changes of a failed write.
        _data = std::move(merged);
        _changed.clear();
        _replace_all = false;
        return true;
    }
    platform::print_error_line(QStringLiteral("[prefs] WARNING: could not save settings: ") + error);
    return false;
}

Prefs& prefs() {
    static Prefs instance;
    return instance;
}
