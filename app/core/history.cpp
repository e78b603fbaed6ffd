#include "app/core/history.h"
#include "app/platform/file_names.h"

#include "app/core/json_text.h"
#include "app/core/paths.h"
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
    _loaded = true;
    _entries.clear();
    _stored = 0;
    if (!QFileInfo::exists(_file)) return;
    // Undecodable or malformed content loads as an empty list, like any bad file.
    const auto parsed = json_text::read_file(_file, json_text::Expect::Array);
    if (!parsed) return;
    for (const auto& item : parsed.value()) {
        if (!item.is_string()) continue;
        ++_stored;
        const QString entry = json_text::to_qstring(item);
        if (path_exists(entry)) _entries.append(entry);
    }
}

// Other processes change the list too: every change starts from what is on
// disk now, read under the folder's lock.
void RecentHistory::_reload() {
    _loaded = false;
    _ensure_loaded();
}

QString RecentHistory::_folder() const {
    // Made first, so that the lock is taken even before the first write.
    const QString folder = QFileInfo(_file).absolutePath();
    platform::make_dirs(folder);
    return folder;
}

QString RecentHistory::_key_for(const QString& path) {
    return QDir::toNativeSeparators(platform::canonical_or_clean(path));
}

void RecentHistory::_drop_matching(const QString& key) {
    // Identity follows the platform: exact on Linux, case-folded on Windows.
    const QString wanted = platform::file_names_fold_case() ? key.toLower() : key;
    _entries.removeIf([&](const QString& entry) {
        return (platform::file_names_fold_case() ? entry.toLower() : entry) == wanted;
    });
}

void RecentHistory::add(const QString& path) {
    const platform::FolderLock lock(_folder());
    _reload();
    const QString key = _key_for(path);
    _drop_matching(key);
    _entries.prepend(key);
    while (_entries.size() > paths::HISTORY_MAX) _entries.removeLast();
    _save();
}

QStringList RecentHistory::get() {
    const platform::FolderLock lock(_folder());
    _reload();
    // Loading left out what no longer exists; the file follows.
    if (_entries.size() != _stored) _save();
    return _entries;
}

void RecentHistory::remove(const QString& path) {
    const platform::FolderLock lock(_folder());
    _reload();
    _drop_matching(_key_for(path));
    _save();
}

void RecentHistory::clear() {
    const platform::FolderLock lock(_folder());
    _entries.clear();
    _loaded = true;
    _save();
}

int RecentHistory::size() {
    _ensure_loaded();
    return static_cast<int>(_entries.size());
}

void RecentHistory::_save() {
    json_text::Json list = json_text::Json::array();
    for (const QString& entry : _entries) list.push_back(entry.toStdString());
    platform::Status saved = platform::make_dirs(_folder());
    if (saved) saved = platform::commit_file(_file, json_text::dump(list, false), platform::CommitMode::Replace);
    if (saved) return;
    platform::print_error_line(QStringLiteral("[history] WARNING: could not save history: ") + saved.text());
}

RecentHistory& history() {
    static RecentHistory instance;
    return instance;
}
