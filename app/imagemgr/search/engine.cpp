/*
 * Indexes paths by the words of the file name and of its two nearest folders, and finds those
 * where every query word begins some indexed word. add_path appends the words to one byte string,
 * _words, and keeps offsets into it: one range per file, and one per group of neighbouring files
 * that share a folder. search turns the query into words by the same rules and scans those ranges
 * in the order the paths were added. The writing and reading helpers have to agree on the byte
 * layout.
 */
#include "app/imagemgr/search/engine.h"

#include <cstring>
#include <limits>

namespace imagemgr::search {

namespace {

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
            // The cast loses nothing, because is_word_char has let through ASCII only.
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
    // For /a/b.jpg the slash is at 2, giving b.jpg and the rest /a; for /b.jpg it is at 0 and the
    // rest keeps the single "/".
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        *rest = QStringView();
        return path;
    }
    *rest = slash == 0 ? path.left(1) : path.left(slash);
    return path.mid(slash + 1);
}

// Words are stored one after another, each as its length and its bytes: a
// length below 255 is one byte; a longer one is 255 and then four bytes.
void put_word(std::string& out, const std::string& w) {
    // 255 itself marks the long form, so a word of 254 bytes has a one-byte length and a word of
    // 255 bytes already has five.
    if (w.size() < 255) {
        out.push_back(static_cast<char>(w.size()));
    } else {
        out.push_back(static_cast<char>(255));
        const auto n = static_cast<std::uint32_t>(w.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
    }
    out += w;
}

// The length of the word at p, moving p to its first byte.
inline std::size_t take_length(const unsigned char*& p) {
    std::size_t n = *p++;
    if (n == 255) {
        std::uint32_t big;
        // Copied byte by byte, since the number can start at any address and need not be aligned.
        // put_word wrote it in this machine's byte order, which suits an index held in memory.
        std::memcpy(&big, p, sizeof big);
        p += sizeof big;
        n = big;
    }
    return n;
}

// Whether some word in [p, end) begins with q.
bool has_word_starting_with(const unsigned char* p, const unsigned char* end, const std::string& q) {
    // p has to stand on a length byte, and q must not be empty because its first byte is read at
    // once. The tokens search passes in are never empty.
    const std::size_t n = q.size();
    const auto q0 = static_cast<unsigned char>(q[0]);
    while (p < end) {
        const std::size_t len = take_length(p);
        // The length test comes first, which keeps the comparison inside this word. The check of
        // the first byte saves a memcmp call for words that cannot match.
        if (len >= n && *p == q0 && std::memcmp(p, q.data(), n) == 0) return true;
        p += len;
    }
    return false;
}

}  // namespace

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
    // Stop words are tested before the final s goes: "this" would otherwise become "thi" and slip
    // past the list.
    if (opt.stopwords.contains(t)) return std::nullopt;
    if (opt.strip_trailing_s && t.endsWith(QLatin1Char('s'))) {
        // The careful form leaves words of up to three letters alone: "cats" becomes "cat", but
        // "bus" stays. The other form spares only a lone "s".
        if (opt.safe_plural_strip ? t.size() > 3 : t.size() > 1) t.chop(1);
    }
    if (t.size() < opt.min_token_len) return std::nullopt;
    return t;
}

QStringList _query_tokens(const QString& query, const SearchOptions& opt) {
    QStringList out;
    for_each_word(query, [&](const std::string& w) {
        const auto t = _normalize_token(QString::fromLatin1(w), opt);
        // Duplicates are dropped after normalizing, so with plural stripping on, "cat cats" asks
        // for one word.
        if (t && !out.contains(*t)) out.append(*t);
    });
    return out;
}

// Gives the plain lower-cased words, with no stop words removed, no plural stripped and duplicates
// kept.
QStringList _word_starts(const QString& text) {
    QStringList out;
    for_each_word(text, [&](const std::string& w) { out.append(QString::fromLatin1(w)); });
    return out;
}

SearchEngine::SearchEngine(std::optional<SearchOptions> o) : opt(o ? std::move(*o) : SearchOptions{}) {
    // Index words are ASCII, so only the stop words' own bytes can ever match.
    for (const QString& w : opt.stopwords) _stop.insert(w.toStdString());
}

void SearchEngine::clear() {
    _entries.clear();
    _words.clear();
    _groups.clear();
    // A null value means that no folder has been recorded, so the next add_path opens a new group.
    _last_dirs = QString();
}

void SearchEngine::build_from_paths(const QStringList& paths) {
    clear();
    _entries.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& p : paths) add_path(p);
}

// The byte version of _normalize_token, and the two must keep the same rules. If only the query
// lost its final s, or only the index did, words that should meet could stop matching.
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
        put_word(_words, t);
    });
}

void SearchEngine::add_path(const QString& p) {
    Entry e;
    e.path = p;
    // Offsets are stored instead of pointers, because _words may move in memory as it grows.
    e.begin = static_cast<std::uint32_t>(_words.size());
    QStringView dirs;
    const QStringView name = last_component(p, &dirs);
    _append_words(name.toString());
    e.end = static_cast<std::uint32_t>(_words.size());
    // Only the previous path's folder is compared. Paths listed folder by folder share one group
    // each; coming back to an earlier folder opens another group, which costs space but finds the
    // same files.
    if (_groups.empty() || _last_dirs.isNull() || dirs != QStringView(_last_dirs)) {
        Group g;
        g.begin = static_cast<std::uint32_t>(_words.size());
        QStringView grand_dirs;
        // For /photo/trip/beach.jpg the group holds the words of "trip" and "photo". Folders
        // further up are not indexed.
        const QStringView parent = dirs.isEmpty() ? QStringView() : last_component(dirs, &grand_dirs);
        if (!parent.isEmpty()) _append_words(parent.toString());
        if (!grand_dirs.isEmpty()) {
            QStringView unused;
            _append_words(last_component(grand_dirs, &unused).toString());
        }
        g.end = static_cast<std::uint32_t>(_words.size());
        _groups.push_back(g);
        _last_dirs = dirs.isNull() ? QStringLiteral("") : dirs.toString();
    }
    e.group = static_cast<std::uint32_t>(_groups.size() - 1);
    _entries.push_back(std::move(e));
}

QStringList SearchEngine::search(const QString& query, std::optional<int> limit) const {
    QStringList results;
    const QStringList tokens = _query_tokens(query, opt);
    // A query made up of stop words or too short words finds nothing, not everything.
    if (tokens.isEmpty()) return results;
    std::vector<std::string> qs;
    for (const QString& t : tokens) qs.push_back(t.toStdString());
    const auto* base = reinterpret_cast<const unsigned char*>(_words.data());
    // Which query words the current folder group's words already match: a
    // group is tested once for the run of entries that share it.
    std::vector<char> in_group(qs.size(), 0);
    // No entry has this group number, so the first entry makes the loop test its group.
    std::uint32_t current_group = std::numeric_limits<std::uint32_t>::max();
    for (const Entry& e : _entries) {
        if (e.group != current_group) {
            current_group = e.group;
            const Group& g = _groups[e.group];
            for (std::size_t i = 0; i < qs.size(); ++i)
                in_group[i] = has_word_starting_with(base + g.begin, base + g.end, qs[i]);
        }
        bool all = true;
        for (std::size_t i = 0; i < qs.size(); ++i) {
            // Each query word may match in the folders or in the file name: "trip beach" finds
            // beach.jpg in the folder trip.
            if (!in_group[i] && !has_word_starting_with(base + e.begin, base + e.end, qs[i])) {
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

// The same rule on plain word lists. With no query tokens it returns true, unlike search, which
// then finds nothing.
bool SearchEngine::_match_and(const QStringList& query_tokens, const QStringList& words) {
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
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge number and
    // is caught as well.
    const Entry& e = _entries.at(static_cast<std::size_t>(i));
    const Group& g = _groups.at(e.group);
    const auto* base = reinterpret_cast<const unsigned char*>(_words.data());
    // The file's own words come first, then those of its folder group.
    for (const auto& [from, to] : {std::pair{e.begin, e.end}, std::pair{g.begin, g.end}}) {
        const unsigned char* p = base + from;
        while (p < base + to) {
            const std::size_t n = take_length(p);
            out.append(QString::fromLatin1(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)));
            p += n;
        }
    }
    return out;
}

}  // namespace imagemgr::search
