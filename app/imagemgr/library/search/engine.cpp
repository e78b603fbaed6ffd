/*
 * Keeps a word index of file paths and answers a query with the paths in which each query word is
 * the beginning of an indexed word. add_path turns the file name into numbered vocabulary words
 * and stores the parent and grandparent folder words once for consecutive paths in one folder. The
 * next search sorts the vocabulary, so that a prefix becomes a range of places and matching
 * compares integers. Index words and query words go through two separate functions with the same
 * rules, which must change together. The rank tables are filled inside const calls, so searches
 * must not run in parallel.
 */
#include "app/imagemgr/library/search/engine.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace imagemgr::search {

namespace {

// Accented letters and both halves of a surrogate pair act as separators, so "café_2" gives "caf"
// and "2".
bool is_word_char(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Calls fn(lower-cased word) for each run of ASCII letters and digits.
template <typename Fn>
void for_each_word(QStringView text, Fn&& fn) {
    std::string word;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (!is_word_char(text[i].unicode())) {
            ++i;
            continue;
        }
        word.clear();
        while (i < n && is_word_char(text[i].unicode())) {
            // is_word_char lets only ASCII through, so narrowing to char loses nothing.
            char c = static_cast<char>(text[i].unicode());
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            word.push_back(c);
            ++i;
        }
        fn(word);
    }
}

// The last component of a path, and the path without it ("" and "." when
// there is no folder part). A trailing separator is ignored.
QStringView last_component(QStringView path, QStringView* rest) {
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    // "/a/b/c.jpg" gives "c.jpg" with "/a/b" as the rest. For "/c.jpg" the rest stays "/", because
    // cutting at 0 would make it look like a path without a folder.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        *rest = QStringView();
        return path;
    }
    *rest = slash == 0 ? path.left(1) : path.left(slash);
    return path.mid(slash + 1);
}

}  // namespace

// Entries must be lower case, as words are lower-cased before they are looked up here.
const QSet<QString>& DEFAULT_STOPWORDS() {
    static const QSet<QString> words{
        "a",    "an",    "and",  "are",  "as",    "at",    "be",   "but",   "by",   "for",  "from",
        "has",  "have",  "he",   "her",  "his",   "i",     "in",   "into",  "is",   "it",   "its",
        "me",   "my",    "nor",  "not",  "of",    "on",    "or",   "our",   "she",  "so",   "that",
        "the",  "their", "them", "then", "there", "these", "they", "this",  "to",   "us",   "was",
        "we",   "were",  "what", "when", "where", "who",   "will", "with",  "you",  "your"};
    return words;
}

std::optional<QString> _normalize_token(const QString& tok, const SearchOptions& opt) {
    QString t = tok.toLower().trimmed();
    if (t.isEmpty()) return std::nullopt;
    // This test has to come before the plural cut: "this" would otherwise become "thi" and be
    // kept. With the default options "cars" is cut to "car", while "bus" has only three characters
    // and stays whole.
    if (opt.stopwords.contains(t)) return std::nullopt;
    if (opt.strip_trailing_s && t.endsWith(QLatin1Char('s'))) {
        if (opt.safe_plural_strip ? t.size() > 3 : t.size() > 1) t.chop(1);
    }
    if (t.size() < opt.min_token_len) return std::nullopt;
    return t;
}

// With the default options "Cats_cat 7" gives just "cat": the plural is cut, the repeat is skipped
// and the single digit is too short.
QStringList _query_tokens(const QString& query, const SearchOptions& opt) {
    QStringList out;
    for_each_word(query, [&](const std::string& w) {
        const auto t = _normalize_token(QString::fromLatin1(w), opt);
        if (t && !out.contains(*t)) out.append(*t);
    });
    return out;
}

// Gives the raw words: nothing is dropped, cut or merged, unlike in _query_tokens.
QStringList _word_starts(const QString& text) {
    QStringList out;
    for_each_word(text, [&](const std::string& w) { out.append(QString::fromLatin1(w)); });
    return out;
}

// _stop is a copy of opt.stopwords made once here, so code that changed opt later would have to
// rebuild it.
SearchEngine::SearchEngine(std::optional<SearchOptions> o) : opt(o ? std::move(*o) : SearchOptions{}) {
    // Index words are ASCII, so only the stop words' own bytes can ever match.
    for (const QString& w : opt.stopwords) _stop.insert(w.toStdString());
}

// _ranked has to go together with _ids: _update_ranks compares only their sizes, and a rebuilt
// index with as many words as the old one would otherwise keep the old ranks.
void SearchEngine::clear() {
    _entries.clear();
    _ids.clear();
    _groups.clear();
    _vocab.clear();
    _vocab_ids.clear();
    _sorted.clear();
    _rank.clear();
    _ranked.clear();
    _last_dirs = QString();
}

void SearchEngine::build_from_paths(const QStringList& paths) {
    clear();
    _entries.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& p : paths) add_path(p);
}

// The rules of _normalize_token applied in place to an index word. If only the index cut the
// plural, the query word "cars" would no longer begin the stored "car". On false the word may
// already be cut, so the caller must discard it.
bool SearchEngine::_normalize_ascii(std::string& t) const {
    if (t.empty() || _stop.count(t)) return false;
    if (opt.strip_trailing_s && t.back() == 's') {
        if (opt.safe_plural_strip ? t.size() > 3 : t.size() > 1) t.pop_back();
    }
    return static_cast<qsizetype>(t.size()) >= opt.min_token_len;
}

void SearchEngine::_append_words(const QString& name) {
    for_each_word(name, [&](const std::string& w) {
        std::string t = w;
        if (!_normalize_ascii(t)) return;
        // A new word gets the next index of _vocab as its number, which keeps _vocab and
        // _vocab_ids inverse to each other. A known word reuses its number and only _ids grows.
        const auto [it, added] = _vocab_ids.try_emplace(t, static_cast<std::uint32_t>(_vocab.size()));
        if (added) _vocab.push_back(t);
        _ids.push_back(it->second);
    });
}

void SearchEngine::add_path(const QString& p) {
    Entry e;
    e.path = p;
    e.begin = static_cast<std::uint32_t>(_ids.size());
    QStringView dirs;
    const QStringView name = last_component(p, &dirs);
    _append_words(name.toString());
    e.end = static_cast<std::uint32_t>(_ids.size());
    // Only the previous path's folder is compared. Unsorted paths give the same hits, but a folder
    // that comes back later stores its words again in a new group.
    if (_groups.empty() || _last_dirs.isNull() || dirs != QStringView(_last_dirs)) {
        Group g;
        // The group's span starts where its first file name's words end: for "/pics/rome/cat.jpg"
        // _ids receives cat, jpg, rome, pics. Later files of the folder append behind that and
        // refer back to the same span.
        g.begin = static_cast<std::uint32_t>(_ids.size());
        QStringView grand_dirs;
        const QStringView parent = dirs.isEmpty() ? QStringView() : last_component(dirs, &grand_dirs);
        if (!parent.isEmpty()) _append_words(parent.toString());
        if (!grand_dirs.isEmpty()) {
            QStringView unused;
            _append_words(last_component(grand_dirs, &unused).toString());
        }
        g.end = static_cast<std::uint32_t>(_ids.size());
        _groups.push_back(g);
        // An empty but non-null string stands for a path without a folder part. A null one would
        // read as no previous path and give each such file a group of its own.
        _last_dirs = dirs.isNull() ? QStringLiteral("") : dirs.toString();
    }
    e.group = static_cast<std::uint32_t>(_groups.size() - 1);
    _entries.push_back(std::move(e));
}

// One new word can shift the place of every word that sorts after it, so the tables are recomputed
// whole, once per batch of additions and not in add_path.
void SearchEngine::_update_ranks() const {
    if (_ranked.size() == _ids.size()) return;  // words are only ever added
    _sorted.resize(_vocab.size());
    for (std::uint32_t i = 0; i < _sorted.size(); ++i) _sorted[i] = i;
    std::sort(_sorted.begin(), _sorted.end(), [this](std::uint32_t a, std::uint32_t b) { return _vocab[a] < _vocab[b]; });
    _rank.resize(_vocab.size());
    for (std::uint32_t place = 0; place < _sorted.size(); ++place) _rank[_sorted[place]] = place;
    _ranked.resize(_ids.size());
    for (std::size_t k = 0; k < _ids.size(); ++k) _ranked[k] = _rank[_ids[k]];
}

QStringList SearchEngine::search(const QString& query, std::optional<int> limit) const {
    QStringList results;
    const QStringList tokens = _query_tokens(query, opt);
    // A query of nothing but stop words, separators or too short words ends here with no hits, not
    // with every path.
    if (tokens.isEmpty()) return results;
    _update_ranks();
    // The words that begin with a query word are one range of places in the
    // sorted vocabulary; a query word that begins none finds nothing.
    struct Range {
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        // One unsigned comparison tests both ends. With lo 5 and hi 8, place 6 gives 1 < 3, place
        // 8 gives 3 < 3, and place 4 wraps round to a huge number and fails.
        bool holds(std::uint32_t place) const { return place - lo < hi - lo; }
    };
    std::vector<Range> ranges;
    for (const QString& t : tokens) {
        const std::string q = t.toStdString();
        const auto by_text = [this](std::uint32_t id, const std::string& key) { return _vocab[id] < key; };
        // Words with the same beginning lie side by side from the lower bound on, which
        // partition_point relies on. In "bea", "beach", "bear", "cat" the query word "bea" gives
        // the range 0 to 3, the end not included.
        const auto first = std::lower_bound(_sorted.begin(), _sorted.end(), q, by_text);
        const auto last = std::partition_point(first, _sorted.end(), [this, &q](std::uint32_t id) {
            return _vocab[id].compare(0, q.size(), q) == 0;
        });
        if (first == last) return results;
        ranges.push_back({static_cast<std::uint32_t>(first - _sorted.begin()),
                          static_cast<std::uint32_t>(last - _sorted.begin())});
    }
    // The rarest query word first: most entries fail on it at once.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.hi - a.lo < b.hi - b.lo; });
    const std::uint32_t* places = _ranked.data();
    const auto any_in = [places](std::uint32_t from, std::uint32_t to, const Range& r) {
        for (std::uint32_t i = from; i < to; ++i)
            if (r.holds(places[i])) return true;
        return false;
    };
    // Which query words the current folder group's words already match: a
    // group is tested once for the run of entries that share it.
    std::vector<char> in_group(ranges.size(), 0);
    // Starts as a number no real group has, so the first entry loads its group's flags.
    std::uint32_t current_group = std::numeric_limits<std::uint32_t>::max();
    for (const Entry& e : _entries) {
        if (e.group != current_group) {
            current_group = e.group;
            const Group& g = _groups[e.group];
            for (std::size_t i = 0; i < ranges.size(); ++i) in_group[i] = any_in(g.begin, g.end, ranges[i]);
        }
        bool all = true;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            // Each query word may match in a different place: "rome cat" finds
            // "/pics/rome/cat.jpg" through the folder group for one word and the file name for the
            // other.
            if (!in_group[i] && !any_in(e.begin, e.end, ranges[i])) {
                all = false;
                break;
            }
        }
        if (!all) continue;
        results.append(e.path);
        if (limit && results.size() >= *limit) break;
    }
    return results;
}

// The tokens must be normalised already, as startsWith is case-sensitive here. An empty token list
// gives true, whereas search returns nothing for it.
bool detail::match_and(const QStringList& query_tokens, const QStringList& words) {
    for (const QString& q : query_tokens) {
        bool found = false;
        for (const QString& w : words) {
            if (w.startsWith(q)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

QStringList SearchEngine::words_of(int i) const {
    QStringList out;
    // A bad index throws std::out_of_range, a negative one too, since it converts to a huge
    // size_t.
    const Entry& e = _entries.at(static_cast<std::size_t>(i));
    const Group& g = _groups.at(e.group);
    for (const auto& [from, to] : {std::pair{e.begin, e.end}, std::pair{g.begin, g.end}})
        for (std::uint32_t k = from; k < to; ++k) out.append(QString::fromStdString(_vocab[_ids[k]]));
    return out;
}

}  // namespace imagemgr::search
