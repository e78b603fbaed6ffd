/*
 * Lists image files below a folder or a library root, sorts them and feeds them to the search
 * engine. The ensure_index methods normalise the path into a key, return the stored facts when
 * scope and key match the last build, and otherwise collect paths and pass them to _rebuild. There
 * is one engine and one set of facts, so indexing a folder replaces a library index and the
 * reverse. An ensure call must therefore come before search, which reads whatever was indexed
 * last.
 */
#include "app/imagemgr/library/search/controller.h"

#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/state.h"
#include "app/platform/dir_kinds.h"
#include "app/platform/file_names.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace imagemgr::search {

namespace {

QString join(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// The set is compared as given, so its entries need the form of DEFAULT_IMAGE_EXTS: lowercase,
// with the leading dot.
bool suffix_in(const QString& name, const QSet<QString>& exts) {
    return exts.contains(platform::file_suffix_lower(name));
}

// Adds the image among `entries` of `dir` to `out`. One whose name is not
// valid UTF-8 cannot be opened by its text path, so it goes to `left_out`
// instead, as its escaped path below the indexed folder (`skip` characters
// cut off `dir`'s front).
void add_images(const QString& dir, const std::vector<platform::KindEntry>& entries, const QSet<QString>& exts,
                qsizetype skip, QStringList& out, QStringList* left_out) {
    for (const platform::KindEntry& e : entries) {
        // The suffix is tested before decodability, so left_out names only files that would
        // otherwise have been indexed.
        if (e.kind != platform::EntryKind::File || !suffix_in(e.name, exts)) continue;
        if (e.decodable)
            out.append(join(dir, e.name));
        else if (left_out)
            left_out->append(join(dir, e.name).mid(skip));
    }
}

// A top-down walk from `top`; `prune` may drop sub-folders (by index into
// the folder's listing) before they are visited. Links to folders count as
// sub-folders and are never entered, nor are folders whose names are not
// valid UTF-8 (no text path reaches them). An unreadable folder is skipped
// whole.
template <typename Prune>
void walk_images(const QString& top, const QSet<QString>& exts, QStringList& out, QStringList* left_out,
                 Prune&& prune) {
    // Counts the separator after `top`, unless `top` already ends in one. For /lib the skip is 5,
    // which cuts /lib/2020/x.jpg to 2020/x.jpg; for / it is 1.
    const qsizetype skip = top.endsWith(QLatin1Char('/')) ? top.size() : top.size() + 1;
    std::vector<QString> pending{top};
    std::vector<platform::KindEntry> entries;
    while (!pending.empty()) {
        // Taken out before pop_back destroys the element. Working from the back makes this a
        // depth-first walk without recursion, so deep trees cost no call stack; the visiting order
        // is of no account, as _rebuild sorts the result.
        const QString dir = std::move(pending.back());
        pending.pop_back();
        if (!platform::list_entry_kinds(dir, entries)) continue;
        add_images(dir, entries, exts, skip, out, left_out);
        for (const platform::KindEntry& e : entries) {
            if (e.kind != platform::EntryKind::Dir || e.is_link || !e.decodable) continue;
            // Tested at every depth, but on sub-folders only: neither this test nor `prune` is
            // applied to `top`, so a folder asked for by name is listed whatever it is called.
            if (imagemgr::is_backup_folder_name(e.name)) continue;
            const QString sub = join(dir, e.name);
            if (!prune(sub)) pending.push_back(sub);
        }
    }
}

}  // namespace

const QSet<QString>& DEFAULT_IMAGE_EXTS() {
    static const QSet<QString> exts{".jpg", ".jpeg", ".png", ".webp", ".bmp", ".tif", ".tiff"};
    return exts;
}

QString _norm_abs(const QString& p) {
    return imagemgr::_norm_path(p);
}

bool _is_image_file(const QString& p, const QSet<QString>& exts) {
    const QFileInfo info(p);
    return info.isFile() && suffix_in(info.fileName(), exts);
}

QStringList _iter_folder_images(const QString& folder, const QSet<QString>& exts, bool recursive,
                                QStringList* left_out) {
    QStringList out;
    if (recursive) {
        walk_images(_norm_abs(folder), exts, out, left_out, [](const QString&) { return false; });
        return out;
    }
    // The flat listing builds its paths on platform_form, while the recursive one builds them on
    // the normalised folder.
    const QString base = imagemgr::platform_form(folder);
    std::vector<platform::KindEntry> entries;
    platform::list_entry_kinds(base, entries);
    add_images(base, entries, exts, base.endsWith(QLatin1Char('/')) ? base.size() : base.size() + 1, out, left_out);
    return out;
}

QStringList _iter_library_images(const QString& root, const QSet<QString>& exts,
                                 const std::optional<QSet<QString>>& noscan_norm, QStringList* left_out) {
    QStringList out;
    const QSet<QString> none;
    const QSet<QString>& noscan = noscan_norm ? *noscan_norm : none;
    walk_images(_norm_abs(root), exts, out, left_out, [&noscan](const QString& sub) {
        // The set has to hold paths already in _norm_abs form, since only the sub-folder is
        // normalised here. The empty test comes first to spare that work for each folder. A match
        // keeps the folder off the pending list, and with it everything below.
        return !noscan.isEmpty() && noscan.contains(_norm_abs(sub));
    });
    return out;
}

// Orders by lowercased parent folder, then by lowercased name, which keeps a folder's own images
// ahead of those in its sub-folders: /a/z.png comes before /a/b/a.png because /a sorts before
// /a/b, though comparing whole paths would reverse them.
void sort_index_paths(QStringList& paths) {
    struct Key {
        QString parent;
        QString name;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& p : paths) {
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        // A path without a slash gets the parent "." and one directly below the root gets "/",
        // where left(0) would give an empty text.
        keys.push_back({(slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : p.left(slash)).toLower(),
                        p.mid(slash + 1).toLower()});
    }
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions, not paths, so each key is lowercased once and the original spelling
    // survives. Being stable, it leaves paths that differ only in case in their incoming order.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        const Key& ka = keys[static_cast<std::size_t>(a)];
        const Key& kb = keys[static_cast<std::size_t>(b)];
        const int c = QString::compare(ka.parent, kb.parent, Qt::CaseSensitive);
        if (c != 0) return c < 0;
        return QString::compare(ka.name, kb.name, Qt::CaseSensitive) < 0;
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (qsizetype i : order) sorted.append(paths[i]);
    paths = std::move(sorted);
}

}  // namespace imagemgr::search

using namespace imagemgr::search;

SearchController::SearchController(const std::optional<QSet<QString>>& e) {
    // An empty set counts as none given; taken literally it would match no file at all.
    exts = (e && !e->isEmpty()) ? *e : DEFAULT_IMAGE_EXTS();
}

void SearchController::set_scope(const QString& scope) {
    // Checked before the assignment, so a rejected value leaves the earlier scope in force.
    if (scope != QLatin1String("folder") && scope != QLatin1String("library"))
        throw std::invalid_argument("scope must be 'folder' or 'library'");
    _scope = scope;
}

std::optional<SearchDatasetInfo> SearchController::indexed_info() const {
    if (!_indexed_key || _indexed_key->isEmpty() || !_indexed_scope || _indexed_scope->isEmpty()) return std::nullopt;
    return SearchDatasetInfo{*_indexed_scope, *_indexed_key, _indexed_count, _indexed_left_out};
}

SearchDatasetInfo SearchController::_rebuild(const QString& scope, const QString& key, QStringList paths,
                                             QStringList left_out) {
    // Sorted before the engine is built, so the engine receives the paths in this order. The count
    // below covers indexed paths only; the left-out names are reported separately.
    sort_index_paths(paths);
    left_out.sort();
    engine.build_from_paths(paths);
    // Written together, only once the engine holds the new listing.
    _indexed_scope = scope;
    _indexed_key = key;
    _indexed_count = static_cast<int>(paths.size());
    _indexed_left_out = std::move(left_out);
    return SearchDatasetInfo{scope, key, _indexed_count, _indexed_left_out};
}

SearchDatasetInfo SearchController::ensure_index_folder(const QString& folder) {
    const QString key = _norm_abs(folder);
    // Before the first build both optionals are empty and compare unequal to any value, so the
    // first call always lists the disk.
    if (_indexed_scope == QLatin1String("folder") && _indexed_key == key)
        return SearchDatasetInfo{QStringLiteral("folder"), key, _indexed_count, _indexed_left_out};
    bool recursive = false;
    if (!library_root.isEmpty()) {
        const QString form = imagemgr::platform_form(folder);
        const qsizetype slash = form.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : form.left(slash);
        // Only a direct child of the library root is searched in depth. With the root at /lib,
        // /lib/2020 has the parent /lib and is walked whole, while /lib/2020/May and /lib itself
        // list just their own files.
        recursive = _norm_abs(parent) == _norm_abs(library_root);
    }
    QStringList left_out;
    QStringList paths = _iter_folder_images(folder, exts, recursive, &left_out);
    return _rebuild(QStringLiteral("folder"), key, std::move(paths), std::move(left_out));
}

SearchDatasetInfo SearchController::ensure_index_library(const QString& root,
                                                         const std::optional<QSet<QString>>& noscan_norm) {
    const QString key = _norm_abs(root);
    // The scope is part of the match because the same path can be indexed either way, with
    // different files: as a folder, or as a library with its No-Scan folders left out.
    if (_indexed_scope == QLatin1String("library") && _indexed_key == key)
        return SearchDatasetInfo{QStringLiteral("library"), key, _indexed_count, _indexed_left_out};
    QStringList left_out;
    QStringList paths = _iter_library_images(root, exts, noscan_norm, &left_out);
    return _rebuild(QStringLiteral("library"), key, std::move(paths), std::move(left_out));
}

QStringList SearchController::search(const QString& query, int limit) const {
    return engine.search(query, limit);
}
