#pragma once
// Between the image manager window and the search engine: lists the image
// files of one folder (scope "folder") or of the whole library below a root
// (scope "library", No-Scan folders left out), sorts them and loads them into
// the engine, and remembers which scope and place the engine holds, so the
// next request for the same one lists nothing. The one index is never
// invalidated: files changed on disk, a changed No-Scan set or a newly set
// library_root show only after another scope or place has been indexed.
// Interface thread only.
#include "app/imagemgr/library/search/engine.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace imagemgr::search {

// The suffixes the search indexes (narrower than the image manager's own
// set: no GIF, HEIC or HEIF).
const QSet<QString>& DEFAULT_IMAGE_EXTS();

// Absolute, lexically normalised and case-normalised for the platform; never
// looks at the disk.
QString _norm_abs(const QString& p);

// An existing regular file (links followed) whose lower-cased suffix is in exts.
bool _is_image_file(const QString& p, const QSet<QString>& exts);

// The images directly in `folder` (paths: the folder as given, joined with the
// name), or with `recursive` those of every folder below it too (paths begin
// with the folder's normalised form). Unreadable folders give nothing.
// An image whose name is not valid UTF-8 cannot be opened by a text path: it
// is not listed but added to `left_out`, as its path below `folder` escaped
// as platform::escaped_file_name writes it.
QStringList _iter_folder_images(const QString& folder, const QSet<QString>& exts, bool recursive = false,
                                QStringList* left_out = nullptr);

// The images below `root` (paths begin with its normalised form), without the
// folders whose normalised path is in noscan_norm and all below them; the root
// itself is never left out. Links to folders are not entered. `left_out` as
// for _iter_folder_images.
QStringList _iter_library_images(const QString& root, const QSet<QString>& exts,
                                 const std::optional<QSet<QString>>& noscan_norm = std::nullopt,
                                 QStringList* left_out = nullptr);

// Sorted by (lower-cased parent folder, lower-cased file name), stably.
void sort_index_paths(QStringList& paths);

}  // namespace imagemgr::search

struct SearchDatasetInfo {
    QString scope;
    QString key;
    int count = 0;
    // The images left out of the index because their names are not valid
    // UTF-8, escaped, below the indexed folder, sorted; for the caller to name.
    QStringList left_out;
};

class SearchController {
public:
    // An empty or absent suffix set means DEFAULT_IMAGE_EXTS; given suffixes
    // are taken as they are (lower case with the dot, to match anything).
    explicit SearchController(const std::optional<QSet<QString>>& exts = std::nullopt);

    // Throws std::invalid_argument for anything but "folder" or "library".
    void set_scope(const QString& scope);
    QString current_scope() const { return _scope; }
    std::optional<SearchDatasetInfo> indexed_info() const;

    SearchDatasetInfo ensure_index_folder(const QString& folder);
    SearchDatasetInfo ensure_index_library(const QString& root,
                                           const std::optional<QSet<QString>>& noscan_norm = std::nullopt);
    QStringList search(const QString& query, int limit = 500) const;

    QSet<QString> exts;
    imagemgr::search::SearchEngine engine;
    // When set, a folder directly inside it is indexed with all its
    // sub-folders; the window leaves it unset, so folder indexes are flat.
    QString library_root;

private:
    SearchDatasetInfo _rebuild(const QString& scope, const QString& key, QStringList paths, QStringList left_out);

    QString _scope = QStringLiteral("folder");
    std::optional<QString> _indexed_scope;
    std::optional<QString> _indexed_key;
    int _indexed_count = 0;
    QStringList _indexed_left_out;
};
