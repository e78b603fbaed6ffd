/*
 * Turns folder paths into comparable text and carries the library root and the No-Scan list
 * between memory and a JSON file. load() and save() both get the file's path from
 * _app_state_path(), so either one first makes the folder and throws when that fails. load()
 * begins with the defaults and replaces a member only where the stored value has the right type.
 * Paths are stored as they were given; noscan_set() normalizes them when it is asked.
 */
#include "app/imagemgr/library/state.h"

#include "app/core/json_text.h"
#include "app/core/paths.h"
#include "app/platform/file_kind.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "app/platform/user_dirs.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace imagemgr {

// Works on the parts between slashes: "/a//./b/" becomes "/a/b", "a/../b" stays as it is, "//x/y"
// keeps both slashes and "///x" becomes "/x".
QString platform_form(const QString& path) {
    if (path.isEmpty()) return QStringLiteral(".");
    const bool absolute = path.startsWith(QLatin1Char('/'));
    // POSIX keeps exactly two leading slashes as they are; one or three and more become one.
    const bool two_slashes = path.startsWith(QLatin1String("//")) && !path.startsWith(QLatin1String("///"));
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String(".")) parts.append(part);
    const QString body = parts.join(QLatin1Char('/'));
    // A relative path with no real part, such as "./.", still has to name a folder, so it gives
    // "." and not empty text.
    if (!absolute) return body.isEmpty() ? QStringLiteral(".") : body;
    return (two_slashes ? QStringLiteral("//") : QStringLiteral("/")) + body;
}

QString _norm_path(const QString& p) {
    QString key = platform::path_key(p.isEmpty() ? QDir::currentPath() : p);
    // ".." never climbs above the root (cleanPath keeps "/../x").
    while (key.startsWith(QLatin1String("/../"))) key.remove(0, 3);
    // The loop needs a slash after the dots: "/../.." is cut to "/..", which only this line turns
    // into the root.
    if (key == QLatin1String("/..")) key = QStringLiteral("/");
    return key;
}

QString _default_library_root() {
    const QString home = platform::home_dir();
    const QString pictures = QDir(home).filePath(QStringLiteral("Pictures"));
    return platform::exists_or_link(pictures) ? pictures : home;
}

QString _app_state_path() {
    const QString& path = paths::IMAGE_MANAGER_STATE_FILE();
    if (const platform::Status made = platform::make_dirs(QFileInfo(path).absolutePath()); !made)
        throw std::runtime_error(made.text().toStdString());
    return path;
}

ImageManagerState ImageManagerState::load() {
    const QString path = _app_state_path();
    ImageManagerState state{_default_library_root(), {}};
    if (!QFileInfo::exists(path)) return state;
    const auto doc = json_text::read_file(path, json_text::Expect::Object);
    if (!doc) return state;
    // An empty or non-text root leaves the default from above in place.
    const auto root = doc.value().find("library_root");
    if (root != doc.value().end() && root->is_string() && !root->get<std::string>().empty())
        state.library_root = json_text::to_qstring(*root);
    const auto list = doc.value().find("noscan_paths");
    if (list != doc.value().end() && list->is_array())
        for (const auto& item : *list)
            if (item.is_string()) state.noscan_paths.append(json_text::to_qstring(item));
    return state;
}

void ImageManagerState::save() const {
    const QString path = _app_state_path();
    json_text::Json doc = json_text::Json::object();
    doc["library_root"] = json_text::from_qstring(library_root);
    json_text::Json list = json_text::Json::array();
    for (const QString& p : noscan_paths) list.push_back(json_text::from_qstring(p));
    doc["noscan_paths"] = list;
    if (const platform::Status written = platform::commit_file(path, json_text::dump(doc, true), platform::CommitMode::Replace);
        !written)
        throw std::runtime_error(written.text().toStdString());
}

// Entries that differ only in separators or "." parts become one, so the set can be smaller than
// the list.
QSet<QString> ImageManagerState::noscan_set() const {
    QSet<QString> out;
    for (const QString& p : noscan_paths) out.insert(platform_form(p));
    return out;
}

}  // namespace imagemgr
