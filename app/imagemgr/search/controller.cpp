/*
 * Keeps a list of image paths for one folder or one library tree and filters it by file name. One
 * of the ensure_index functions has to fill the list before search can find anything, and each new
 * index replaces the previous one. _info records which scope and path the list belongs to.
 */
#include "app/imagemgr/search/controller.h"

#include "app/imagemgr/constants.h"
#include "app/imagemgr/state.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

void SearchController::set_scope(const QString& s) {
    if (s != QLatin1String("folder") && s != QLatin1String("library"))
        throw std::invalid_argument("scope must be 'folder' or 'library'");
    scope = s;
}

SearchDatasetInfo SearchController::ensure_index_folder(const QString& folder) {
    const QString key = imagemgr::_norm_path(folder);
    // A repeated request for the indexed folder is answered from _info without reading the disk.
    if (_info.scope == QLatin1String("folder") && _info.key == key) return _info;
    _paths.clear();
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString p = it.next();
        if (imagemgr::is_image_file(p)) _paths.append(p);
    }
    // QDirIterator promises no order, so sorting makes the results repeatable.
    _paths.sort();
    _info = {QStringLiteral("folder"), key, int(_paths.size())};
    return _info;
}

SearchDatasetInfo SearchController::ensure_index_library(const QString& root, const QSet<QString>& noscan_norm) {
    const QString key = imagemgr::_norm_path(root);
    if (_info.scope == QLatin1String("library") && _info.key == key) return _info;
    _paths.clear();
    QStringList folders{root};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        // Skipping a folder also skips everything below it, because its subfolders are never
        // queued.
        if (noscan_norm.contains(imagemgr::_norm_path(folder))) continue;
        const QDir dir(folder);
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            // Linked folders are not entered, so a link to a parent cannot make the walk endless.
            if (info.isDir() && !info.isSymLink())
                folders.append(info.filePath());
            else if (info.isFile() && imagemgr::is_image_file(info.fileName()))
                _paths.append(info.filePath());
        }
    }
    _info = {QStringLiteral("library"), key, int(_paths.size())};
    return _info;
}

QStringList SearchController::search(const QString& query, int limit) const {
    const QStringList words = query.toLower().split(QRegularExpression(QStringLiteral("[^\\w]+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    // \w counts the underscore as a word character, so names need the extra split: beach_day.jpg
    // gives "beach" and "day", and the query "da" finds it.
    static const QRegularExpression split(QStringLiteral("[^\\w]+|_"));
    QStringList out;
    for (const QString& p : _paths) {
        const QStringList name_words = QFileInfo(p).completeBaseName().toLower().split(split, Qt::SkipEmptyParts);
        const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) {
            return std::any_of(name_words.begin(), name_words.end(), [&](const QString& n) { return n.startsWith(w); });
        });
        if (all) out.append(p);
        if (out.size() >= limit) break;
    }
    return out;
}
