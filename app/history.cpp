/*
 * Keeps the list of recent projects in memory and mirrors it to a JSON array of paths. Public
 * calls load the file on first use, except clear(), which has no need of it. New entries are
 * stored in the form _key_for gives, and the same form is used to find them again, so adding and
 * removing must both go through it.
 */
#include "app/history.h"

#include "app/json_text.h"
#include "app/paths.h"
#include "app/platform/console.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool path_exists(const QString& path) {
    return QFileInfo::exists(path);
}

}  // namespace

RecentHistory::RecentHistory() : RecentHistory(paths::HISTORY_FILE()) {}

RecentHistory::RecentHistory(const QString& file) : _file(file) {}

void RecentHistory::_ensure_loaded() {
    if (_loaded) return;
    // Set before reading, so a missing or bad file is not tried again on each call.
    _loaded = true;
    if (!QFileInfo::exists(_file)) return;
    // Undecodable or malformed content loads as an empty list, like any bad file.
    const auto parsed = json_text::read_file(_file, json_text::Expect::Array);
    if (!parsed) return;
    for (const auto& item : *parsed) {
        if (!item.is_string()) continue;
        const QString entry = json_text::to_qstring(item);
        if (path_exists(entry)) _entries.append(entry);
    }
}

// Resolves links where the path exists. For one that does not, such as /a/b/../c, it falls back to
// the tidied absolute path /a/c, so a vanished project can still be removed.
QString RecentHistory::_key_for(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::toNativeSeparators(canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical);
}

void RecentHistory::_drop_matching(const QString& key) {
    // Identity follows the platform: exact on Linux, case-folded on Windows.
    const QString wanted = platform::file_names_fold_case() ? key.toLower() : key;
    _entries.removeIf([&](const QString& entry) {
        return (platform::file_names_fold_case() ? entry.toLower() : entry) == wanted;
    });
}

// Dropping the old entry before prepending moves a known project to the front: A, B, C becomes B,
// A, C when B is added.
void RecentHistory::add(const QString& path) {
    _ensure_loaded();
    const QString key = _key_for(path);
    _drop_matching(key);
    _entries.prepend(key);
    while (_entries.size() > paths::HISTORY_MAX) _entries.removeLast();
    _save();
}

QStringList RecentHistory::get() {
    _ensure_loaded();
    const qsizetype before = _entries.size();
    _entries.removeIf([](const QString& entry) { return !path_exists(entry); });
    if (_entries.size() != before) _save();
    return _entries;
}

void RecentHistory::remove(const QString& path) {
    _ensure_loaded();
    _drop_matching(_key_for(path));
    _save();
}

void RecentHistory::clear() {
    _entries.clear();
    // Keeps a later call from reading the old entries back if the save below fails.
    _loaded = true;
    _save();
}

int RecentHistory::size() {
    _ensure_loaded();
    return static_cast<int>(_entries.size());
}

// A failed save costs one warning line; the list in memory stays as changed.
void RecentHistory::_save() {
    json_text::Json list = json_text::Json::array();
    for (const QString& entry : _entries) list.push_back(entry.toStdString());
    const QFileInfo target(_file);
    // Sits in the same folder as the target: recent.json is written by way of recent.tmp.
    const QString tmp = target.dir().filePath(target.completeBaseName() + QStringLiteral(".tmp"));
    QString error;
    if (platform::make_dirs(target.absolutePath(), &error) &&
        platform::write_file_via_temp(_file, tmp, json_text::dump(list, false), &error)) {
        return;
    }
    platform::print_error_line(QStringLiteral("[history] WARNING: could not save history: ") + error);
}

RecentHistory& history() {
    static RecentHistory instance;
    return instance;
}
