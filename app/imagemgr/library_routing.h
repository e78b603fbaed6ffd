#pragma once
// Where the image manager window's library side stands besides the page on
// show: whether the feed was ever loaded (the welcome page is gone), where
// the viewer's Back and the folder view's Back return to (the search results,
// and the path opened from them), and the folder view's sort. The window
// owns one; its routing commands are the only writers. Interface thread only.
#include <QString>

#include <optional>
#include <utility>

namespace imagemgr {

class LibraryRouting {
public:
    // Back returns to the search results; `path`, when given, is the entry
    // opened from them, shown again there.
    void return_to_search(std::optional<QString> path = std::nullopt) {
        _returns_to_search = true;
        _return_path = std::move(path);
    }
    // Back returns to the library (a folder, the feed) again.
    void clear_return() {
        _returns_to_search = false;
        _return_path.reset();
    }
    bool returns_to_search() const { return _returns_to_search; }
    const std::optional<QString>& return_path() const { return _return_path; }

    void set_feed_loaded(bool loaded) { _feed_loaded = loaded; }
    bool feed_loaded() const { return _feed_loaded; }

    // "name", "modified" or "size"; "asc" or "desc".
    void set_sort_by(const QString& key) { _sort_by = key; }
    void set_sort_order(const QString& order) { _sort_order = order; }
    const QString& sort_by() const { return _sort_by; }
    const QString& sort_order() const { return _sort_order; }

private:
    bool _returns_to_search = false;
    std::optional<QString> _return_path;
    bool _feed_loaded = false;
    QString _sort_by = QStringLiteral("name");
    QString _sort_order = QStringLiteral("asc");
};

}  // namespace imagemgr
