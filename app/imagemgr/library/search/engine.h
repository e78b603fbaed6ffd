#pragma once
// The file-name search: an in-memory index of file paths, each with the words
// of its file name, its parent folder's name and its grandparent folder's
// name, answering a query with the paths in which every query word begins one
// of those words. A word is a run of ASCII letters and digits; anything else
// separates words. Interface thread only; nothing is stored on disk.
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace imagemgr::search {

// The 54 English words left out of the index and of queries.
const QSet<QString>& DEFAULT_STOPWORDS();

struct SearchOptions {
    QSet<QString> stopwords = DEFAULT_STOPWORDS();
    bool strip_trailing_s = true;
    int min_token_len = 2;
    // Cut the plural "s" only from words of four characters or more.
    bool safe_plural_strip = true;
};

// The normalised word: lower-cased and trimmed, stop words dropped (tested
// before the plural cut, not after), one final "s" cut by the plural rule,
// then words shorter than min_token_len dropped.
std::optional<QString> _normalize_token(const QString& tok, const SearchOptions& opt);

// The distinct normalised words of a query, in order of first occurrence.
QStringList _query_tokens(const QString& query, const SearchOptions& opt);

// Return lowercase word tokens found in text.
QStringList _word_starts(const QString& text);

// AND + word-start prefix search over a set of Path entries.
class SearchEngine {
public:
    explicit SearchEngine(std::optional<SearchOptions> opt = std::nullopt);

    void clear();
    void build_from_paths(const QStringList& paths);
    void add_path(const QString& p);
    // The indexed paths (as they were given) that match, in index order; at
    // most `limit` of them when one is given. An empty word list finds nothing.
    QStringList search(const QString& query, std::optional<int> limit = std::nullopt) const;

    const SearchOptions& options() const { return opt; }
    int size() const { return static_cast<int>(_entries.size()); }
    // The stored words of entry `i`, in the order they were extracted.
    QStringList words_of(int i) const;

private:
    // Words are stored once each in a vocabulary and referred to by number.
    // An entry's words are its file name's words followed by the words of its
    // folder group: the names of the parent and grandparent folders, stored
    // once for a run of entries in the same folder. Both are spans of _ids.
    struct Entry {
        QString path;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t group = 0;
    };
    struct Group {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };

    // Appends the numbers of the normalised words of one name to _ids.
    void _append_words(const QString& name);
    bool _normalize_ascii(std::string& word) const;
    // Each word's place in the vocabulary sorted by its text, so that the
    // words beginning with a query word are one range of places.
    void _update_ranks() const;

    SearchOptions opt;
    std::unordered_set<std::string> _stop;
    std::vector<Entry> _entries;
    std::vector<Group> _groups;
    std::vector<std::uint32_t> _ids;
    std::vector<std::string> _vocab;
    std::unordered_map<std::string, std::uint32_t> _vocab_ids;
    mutable std::vector<std::uint32_t> _sorted;  // word numbers in text order
    mutable std::vector<std::uint32_t> _rank;    // word number -> place in _sorted
    mutable std::vector<std::uint32_t> _ranked;  // _ids as places in _sorted
    // The folder part of the last path added, whose group the next path in
    // the same folder joins.
    QString _last_dirs;
};

namespace detail {
// The plain rule the index answers by: every query token starts one of the
// words. Tests compare the index against it.
bool match_and(const QStringList& query_tokens, const QStringList& words);
}  // namespace detail

}  // namespace imagemgr::search
