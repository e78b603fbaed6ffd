#include "app/core/prefs.h"

#include "app/core/paths.h"
#include "app/platform/console.h"
#include "app/platform/file_kind.h"
#include "app/platform/safe_files.h"

#include <QDir>
#include <QFileInfo>

const Prefs::Json& Prefs::DEFAULTS() {
    static const Json defaults = [] {
        Json d = Json::object();
        d["window_x"] = 100;
        d["window_y"] = 100;
        d["window_width"] = 1100;
        d["window_height"] = 750;
        d["window_maximized"] = false;
        d["last_project_dir"] = "";
        d["last_crop2_input_dir"] = "";
        d["last_export_dir"] = "";
        d["pipeline_rename"] = true;
        d["pipeline_resize"] = true;
        d["pipeline_crop"] = true;
        d["pipeline_long_edge"] = 1600;
        d["pipeline_crop_padding"] = 10;
        d["thumb_size"] = 160;
        d["imgmgr_sort"] = "name";
        d["theme"] = "dark";
        d["show_tooltips"] = true;
        d["confirm_on_overwrite"] = true;
        d["log_level"] = "INFO";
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
    if (const platform::Status made = platform::make_dirs(folder); !made) {
        platform::print_error_line(QStringLiteral("[prefs] WARNING: could not save settings: ") + made.text());
        _data = DEFAULTS();
        _replace_all = true;
        return;
    }
    const platform::FolderLock lock(folder);
    if (!platform::exists_or_link(_file)) {
        _data = DEFAULTS();
        _replace_all = true;
        _write_locked();
        return;
    }
    const auto parsed = json_text::read_file(_file, json_text::Expect::Object);
    if (!parsed) {
        platform::print_error_line(QStringLiteral("[prefs] WARNING: could not load settings (") + parsed.error().text() +
                                   QStringLiteral("); resetting to defaults."));
        _data = DEFAULTS();
        _replace_all = true;
        _write_locked();
        return;
    }
    Json data = DEFAULTS();
    for (const auto& [key, value] : parsed.value().items()) data[key] = value;
    _data = std::move(data);
    _changed.clear();
}

Prefs::Json Prefs::get(const QString& key, const Json& fallback) const {
    const std::string k = key.toStdString();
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
    return QFileInfo::exists(text) ? text : QString();
}

void Prefs::set(const QString& key, const Json& value) {
    _data[key.toStdString()] = value;
    _changed.insert(key.toStdString());
    _write();
}

void Prefs::set_many(const std::vector<std::pair<QString, Json>>& updates) {
    for (const auto& [key, value] : updates) {
        _data[key.toStdString()] = value;
        _changed.insert(key.toStdString());
    }
    _write();
}

void Prefs::save() {
    _write();
}

void Prefs::reset_to_defaults() {
    _data = DEFAULTS();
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
    QString error;
    // Other processes write this file too: under the folder's lock, take what
    // is on disk now and put only this writer's changes over it.
    const platform::FolderLock lock(target.absolutePath());
    _write_locked();
}

void Prefs::_write_locked() {
    QString error;
    Json merged = _data;
    if (!_replace_all) {
        if (auto on_disk = json_text::read_file(_file, json_text::Expect::Object)) {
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
    if (error.isEmpty()) error = platform::commit_file(_file, text, platform::CommitMode::Replace).text();
    if (error.isEmpty()) {
        _data = std::move(merged);
        _changed.clear();
        _replace_all = false;
        return;
    }
    platform::print_error_line(QStringLiteral("[prefs] WARNING: could not save settings: ") + error);
}

Prefs& prefs() {
    static Prefs instance;
    return instance;
}
