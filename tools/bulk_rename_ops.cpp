/*
 * Turns the stem of a file name into a new one under a named operation, and lists the files of a
 * folder that match a wildcard pattern. transform_stem reads the settings it needs from a Params,
 * hands the work to the text helpers, and returns either the new stem or an error about a bad
 * number. Steps that count, match or change single characters turn the UTF-16 text into code
 * points first and back afterwards. list_files checks the pattern, lets a Glob walk the folders
 * segment by segment, then filters and sorts the hits. No state outlives a call.
 */
#include "tools/bulk_rename_ops.h"
#include "app/core/image_exts.h"

#include "app/platform/path_identity.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/stringoptions.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace bulk_rename {

// ---------------------------------------------------------------- basics

Params::Params(std::initializer_list<std::pair<QString, ParamValue>> entries) {
    // Goes through set, so a key given twice keeps its last value.
    for (const auto& [key, value] : entries) set(key, value);
}

// Overwrites an existing entry in place, which keeps each key unique; find depends on that when it
// stops at the first match.
void Params::set(const QString& key, const ParamValue& value) {
    for (auto& entry : _entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    _entries.emplace_back(key, value);
}

// Returns null for a missing key, which int_param and text_param take as the sign to use their
// fallback. The pointer leads into the stored entry, so a later set of the same key changes the
// value behind it.
const ParamValue* Params::find(const QString& key) const {
    for (const auto& entry : _entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// Keeps the two value types apart: a number is written as a JSON number, a text as a JSON string,
// even when the text looks like a number.
json_text::Json Params::to_json() const {
    json_text::Json out = json_text::Json::object();
    for (const auto& [key, value] : _entries) {
        if (const auto* text = std::get_if<QString>(&value))
            out[key.toStdString()] = text->toStdString();
        else
            out[key.toStdString()] = std::get<qint64>(value);
    }
    return out;
}

namespace {

using Cps = std::u32string;

// Code points of a text; a lone surrogate stays one code point of its own so
// that nothing is lost on the way back.
Cps to_cps(const QString& s) {
    Cps out;
    out.reserve(static_cast<size_t>(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        // The bound on i + 1 comes before the look at the next unit, so a high surrogate at the
        // very end is taken alone instead of reading past the text.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
            out.push_back(QChar::surrogateToUcs4(c, s.at(i + 1).unicode()));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

QString from_cps(const Cps& cps) {
    QString out;
    out.reserve(static_cast<qsizetype>(cps.size()));
    for (const char32_t c : cps) {
        // Values from 0x10000 up need two UTF-16 units. A lone surrogate kept by to_cps lies below
        // that and goes back as the single unit it was.
        if (c >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return out;
}

// U16_NEXT moves i itself by one or two units, so the loop header must not advance it as well.
void append_utf16(Cps& out, const UChar* s, int32_t len) {
    for (int32_t i = 0; i < len;) {
        UChar32 c;
        U16_NEXT(s, i, len, c);
        out.push_back(static_cast<char32_t>(c));
    }
}

enum class CaseOp { Lower, Upper };

// Maps the whole text in one call because the result can depend on neighbouring characters and can
// differ in length: upper-casing "ß" gives "SS". When ICU reports a failure the text comes back
// unchanged.
QString icu_case(const QString& text, CaseOp op) {
    if (text.isEmpty()) return text;
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    const auto len = static_cast<int32_t>(text.size());
    auto run = [&](UChar* dst, int32_t cap, UErrorCode* err) {
        // The root locale: no language-specific rules, final sigma handled.
        return op == CaseOp::Lower ? u_strToLower(dst, cap, src, len, "", err)
                                   : u_strToUpper(dst, cap, src, len, "", err);
    };
    UErrorCode err = U_ZERO_ERROR;
    // A first run without a buffer only measures the result. ICU reports that as a buffer
    // overflow, so this one error is expected and must not count as a failure.
    const int32_t need = run(nullptr, 0, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return text;
    QString out(need, Qt::Uninitialized);
    err = U_ZERO_ERROR;
    // The buffer has exactly the measured length, with no room counted for a terminator. ICU
    // answers that with a warning, which U_FAILURE does not treat as an error.
    run(reinterpret_cast<UChar*>(out.data()), need, &err);
    return U_FAILURE(err) ? text : out;
}

bool is_cased(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
}

bool is_case_ignorable(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE);
}

// Unicode's Final_Sigma condition for the capital sigma at position i.
bool is_final_sigma(const Cps& s, size_t i) {
    // Case-ignorable characters are skipped on both sides. The sigma is final when a cased
    // character comes before it and none follows: the last letter of "ΟΔΟΣ" qualifies, the first
    // of "ΣΑ" does not.
    size_t j = i;
    while (j > 0 && is_case_ignorable(s[j - 1])) --j;
    if (j == 0 || !is_cased(s[j - 1])) return false;
    size_t k = i + 1;
    while (k < s.size() && is_case_ignorable(s[k])) ++k;
    return k == s.size() || !is_cased(s[k]);
}

// Per-character full mappings for title case and capitalisation, which mix
// title-casing and lower-casing inside one text.
class CharCaser {
public:
    CharCaser() {
        UErrorCode err = U_ZERO_ERROR;
        // Each call to title passes a single character, so the whole string is treated as one
        // title segment and no word breaking takes place. If the map cannot be opened it stays
        // null and map_one uses the simple mapping instead.
        _map.reset(ucasemap_open("", U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, &err));
        if (U_FAILURE(err)) _map.reset();
    }

    // Takes the whole text and a position rather than one character, because the lower-case form
    // of the capital sigma (0x03A3) depends on its neighbours: 0x03C2 at the end of a word, 0x03C3
    // elsewhere. s must be the text before any change.
    void lower_at(Cps& out, const Cps& s, size_t i) const {
        const char32_t c = s[i];
        if (c == 0x03A3) {
            out.push_back(is_final_sigma(s, i) ? 0x03C2 : 0x03C3);
            return;
        }
        map_one(out, c, false);
    }

    void title(Cps& out, char32_t c) const { map_one(out, c, true); }

private:
    struct Closer {
        void operator()(UCaseMap* m) const { ucasemap_close(m); }
    };

    // Appends the full mapping of one code point, which may be several: the title form of "ß" is
    // "Ss". If ICU fails, the character is appended as it was, so nothing drops out of the name.
    void map_one(Cps& out, char32_t c, bool to_title) const {
        UChar src[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(src, n, static_cast<UChar32>(c));
        UChar dst[32];
        UErrorCode err = U_ZERO_ERROR;
        int32_t len = 0;
        if (to_title) {
            // u_totitle maps one code point to one code point, so without the map "ß" stays "ß"
            // instead of becoming "Ss".
            if (!_map) {
                out.push_back(static_cast<char32_t>(u_totitle(static_cast<UChar32>(c))));
                return;
            }
            len = ucasemap_toTitle(_map.get(), dst, 32, src, n, &err);
        } else {
            len = u_strToLower(dst, 32, src, n, "", &err);
        }
        if (U_FAILURE(err)) {
            out.push_back(c);
            return;
        }
        append_utf16(out, dst, len);
    }

    std::unique_ptr<UCaseMap, Closer> _map;
};

// The fallback serves a missing key only. A text that is present must be a whole number once
// trimmed, so " 12 " gives 12, while an empty text is an error and does not mean the fallback.
platform::Result<qint64> int_param(const Params& params, const char* key, qint64 fallback) {
    const ParamValue* v = params.find(QString::fromLatin1(key));
    if (!v) return fallback;
    if (const auto* n = std::get_if<qint64>(v)) return *n;
    const QString text = trim_white_space(std::get<QString>(*v));
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        return platform::Error({}, QStringLiteral("Parameter '%1' is not a whole number: '%2'")
                                       .arg(QString::fromLatin1(key), std::get<QString>(*v)));
    return n;
}

// A number stored under the key is accepted too and returned as decimal text, so a separator given
// as the number 0 becomes "0".
QString text_param(const Params& params, const char* key, const QString& fallback) {
    const ParamValue* v = params.find(QString::fromLatin1(key));
    if (!v) return fallback;
    if (const auto* text = std::get_if<QString>(v)) return *text;
    return QString::number(std::get<qint64>(*v));
}

platform::Result<qint64> sequence_number(qint64 start, qint64 index) {
    qint64 n = 0;
    // Checked because start comes from the caller's settings and may lie close to the limit of 64
    // bits; a plain signed addition that overflows is undefined in C++.
    if (__builtin_add_overflow(start, index, &n))
        return platform::Error({}, QStringLiteral("Sequence number out of range: %1 + %2").arg(start).arg(index));
    return n;
}

bool is_separator(QChar c) {
#ifdef Q_OS_WIN
    return c == u'/' || c == u'\\';
#else
    return c == u'/';
#endif
}

// Joins with exactly one "/": "photos//" and "a.jpg" give "photos/a.jpg". The loop stops at one
// character so that the root "/" survives and gives "/a.jpg". An empty folder returns rel alone.
QString join_path(QString folder, const QString& rel) {
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
    if (folder.isEmpty()) return rel;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + rel;
    return folder + u'/' + rel;
}

// ---------------------------------------------------------------- listing

struct Glob {
    QString folder;
    QStringList segments;
    bool fold_case = false;
    // Relative paths already in hits. A pattern with more than one "**" can reach the same file by
    // several routes, and each must be listed once.
    QSet<QString> seen;
    QStringList hits;     // relative paths, in listing order
    QList<bool> is_file;  // per hit, links followed, as the listing found it

    // Hidden entries are included, so "*" also matches names that start with a dot. The order is
    // whatever the file system gives; list_files sorts later.
    QFileInfoList entries(const QString& rel_dir) const {
        const QString dir = rel_dir.isEmpty() ? folder : join_path(folder, rel_dir);
        return QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Unsorted);
    }

    // Appends to hits and is_file together, since list_files reads both by the same index. Folders
    // are recorded here as well and dropped there.
    void add(const QString& rel, const QFileInfo& entry) {
        if (!seen.contains(rel)) {
            seen.insert(rel);
            hits.append(rel);
            is_file.append(entry.isFile());
        }
    }

    // Matches segment i against the entries of one folder and goes one level deeper for each
    // matching folder. A segment without wildcards takes the same route, so case folding applies
    // to it too. rel_dir is relative to the chosen folder and empty for that folder itself.
    void walk(const QString& rel_dir, int i) {
        const QString& seg = segments.at(i);
        const bool last = i == segments.size() - 1;
        if (seg == QStringLiteral("**")) {
            // "**" at the end names folders only, and folders are never listed.
            if (!last) descend_all(rel_dir, i + 1);
            return;
        }
        // Before the last segment only folders lead further, and a link to a folder counts as one
        // here, unlike in descend_all.
        for (const QFileInfo& e : entries(rel_dir)) {
            if (!detail::wildcard_match(seg, e.fileName(), fold_case)) continue;
            const QString rel = rel_dir.isEmpty() ? e.fileName() : rel_dir + u'/' + e.fileName();
            if (last)
                add(rel, e);
            else if (e.isDir())
                walk(rel, i + 1);
        }
    }

    // The folder itself and every folder below it, never through a link.
    void descend_all(const QString& rel_dir, int next) {
        walk(rel_dir, next);
        for (const QFileInfo& e : entries(rel_dir)) {
            // Links are left out because one that points to a folder above it would make the
            // descent endless.
            if (e.isDir() && !e.isSymLink())
                descend_all(rel_dir.isEmpty() ? e.fileName() : rel_dir + u'/' + e.fileName(), next);
        }
    }
};

// Tests c against the bracket that starts at p. When it is closed, advance receives its length in
// the pattern and matched the result; when it is not, neither is written and the caller compares
// "[" as an ordinary character.
bool bracket_match(const Cps& pat, size_t p, char32_t c, size_t* advance, bool* matched) {
    // p is at '['. Returns false when the bracket is not closed (then '[' is literal).
    size_t j = p + 1;
    bool negate = false;
    if (j < pat.size() && pat[j] == U'!') {
        negate = true;
        ++j;
    }
    const size_t first = j;
    // A "]" right after "[" or "[!" is a member and not the end, so "[]a]" matches "]" or "a".
    if (j < pat.size() && pat[j] == U']') ++j;
    while (j < pat.size() && pat[j] != U']') ++j;
    if (j >= pat.size()) return false;
    bool in = false;
    for (size_t k = first; k < j; ++k) {
        // A "-" makes a range only with a character on both sides inside the bracket. "[a-c]"
        // covers a to c, while in "[a-]" the "-" stands for itself. A range whose ends are
        // reversed matches nothing.
        if (k + 2 < j && pat[k + 1] == U'-') {
            if (pat[k] <= c && c <= pat[k + 2]) in = true;
            k += 2;
        } else if (pat[k] == c) {
            in = true;
        }
    }
    *advance = j - p + 1;
    *matched = in != negate;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- text helpers

bool is_white_space(char32_t c) {
    // The set is spelled out here so that trimming, the reading of numbers and sanitizing agree on
    // it. It includes the control characters 0x1C to 0x1F and the no-break space 0xA0, but not the
    // zero-width space 0x200B.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

QString trim_white_space(const QString& text) {
    // All white space lies in the Basic Multilingual Plane, so code units do.
    qsizetype b = 0, e = text.size();
    while (b < e && is_white_space(text.at(b).unicode())) ++b;
    while (e > b && is_white_space(text.at(e - 1).unicode())) --e;
    return text.mid(b, e - b);
}

// Every comparison of operation names, modes, extensions and sort keys here goes through this
// function, so both sides of a comparison fold alike.
QString to_lower_full(const QString& text) {
    // Plain ASCII folds alike under every rule set: no need to ask ICU.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        QString out(text.size(), Qt::Uninitialized);
        std::transform(text.cbegin(), text.cend(), out.begin(), [](QChar c) {
            return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
        });
        return out;
    }
    return icu_case(text, CaseOp::Lower);
}

QString to_upper_full(const QString& text) {
    return icu_case(text, CaseOp::Upper);
}

std::pair<QString, QString> split_stem_ext(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at the start or at the end does not begin an extension: ".profile" and "name." stay
    // whole. "a.tar.gz" splits at the last dot into "a.tar" and ".gz", so the extension carries
    // its dot.
    if (dot <= 0 || dot == name.size() - 1) return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

// A path that ends in a separator gives an empty name. A backslash separates on Windows only,
// since elsewhere it may be part of a file name.
QString file_name_of(const QString& path) {
    qsizetype i = path.size();
    while (i > 0 && !is_separator(path.at(i - 1))) --i;
    return path.mid(i);
}

namespace detail {

QString sanitize_extension(const QString& ext) {
    const QString e = trim_white_space(ext);
    if (e.isEmpty()) return QString();
    // "png" becomes ".png" and ".png" stays; the case of the letters is left alone.
    return e.startsWith(u'.') ? e : u'.' + e;
}

QString apply_case(const QString& name, const QString& mode_in) {
    QString mode = to_lower_full(mode_in);
    if (mode.isEmpty()) mode = QStringLiteral("none");
    if (mode == QStringLiteral("lower")) return to_lower_full(name);
    if (mode == QStringLiteral("upper")) return to_upper_full(name);
    const bool title = mode == QStringLiteral("title");
    // "none", an empty mode and any unknown mode end here with the name unchanged.
    if (!title && mode != QStringLiteral("capitalize")) return name;

    // In title mode "it's 2nd_day" becomes "It'S 2Nd_Day", because the apostrophe, the digit and
    // "_" are not cased. In capitalize mode "iMG_A" becomes "Img_a".
    const Cps s = to_cps(name);
    const CharCaser caser;
    Cps out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A word starts after any character that is not cased (judged on the
        // text as it was before the change): digits and "_" start words too.
        const bool starts = title ? (i == 0 || !is_cased(s[i - 1])) : i == 0;
        if (starts)
            caser.title(out, s[i]);
        else
            caser.lower_at(out, s, i);
    }
    return from_cps(out);
}

// Counts code points, so a character outside the basic plane is removed whole and never cut in
// half. Negative counts act as 0. "IMG_1234" with 4 and 1 has length 8 and keeps three characters
// from position 4: "123".
QString trim(const QString& name, qint64 trim_start, qint64 trim_end) {
    const qint64 s = std::max<qint64>(trim_start, 0);
    const qint64 e = std::max<qint64>(trim_end, 0);
    if (s == 0 && e == 0) return name;
    const Cps cps = to_cps(name);
    const auto len = static_cast<qint64>(cps.size());
    if (s >= len) return QString();
    if (e == 0) return from_cps(cps.substr(static_cast<size_t>(s)));
    if (s + e >= len) return QString();
    return from_cps(cps.substr(static_cast<size_t>(s), static_cast<size_t>(len - e - s)));
}

QString number_string(qint64 n, qint64 width) {
    const QString digits = QString::number(n);
    const qint64 w = std::max<qint64>(width, 0);
    if (w == 0 || digits.size() >= w) return digits;
    const qsizetype zeros = static_cast<qsizetype>(w - digits.size());
    // The minus sign counts towards the width and stays in front of the zeros: -5 at width 4 gives
    // "-005". A number already longer than the width is not cut.
    if (n < 0) return u'-' + QString(zeros, u'0') + digits.mid(1);
    return QString(zeros, u'0') + digits;
}

// Matches the whole name, not a part of it. "*" stands for any run, including an empty one, "?"
// for one code point, and "[...]" for one of a set. With fold_case both sides are lower-cased
// first, ranges in brackets included.
bool wildcard_match(const QString& pattern_in, const QString& name_in, bool fold_case) {
    const Cps pat = to_cps(fold_case ? to_lower_full(pattern_in) : pattern_in);
    const Cps name = to_cps(fold_case ? to_lower_full(name_in) : name_in);
    size_t p = 0, n = 0;
    size_t star = Cps::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == U'*') {
            // Remembers the latest "*" and where in the name it began, letting it take nothing at
            // first. Going back to this one star is enough, because an earlier star taking more
            // could not help a later part to match.
            star = p++;
            mark = n;
            continue;
        }
        if (p < pat.size()) {
            size_t advance = 1;
            bool matched = false;
            if (pat[p] == U'?') {
                matched = true;
            } else if (pat[p] == U'[' && bracket_match(pat, p, name[n], &advance, &matched)) {
                // advance and matched set by the bracket
            } else {
                advance = 1;
                matched = pat[p] == name[n];
            }
            if (matched) {
                p += advance;
                ++n;
                continue;
            }
        }
        if (star == Cps::npos) return false;
        // On a mismatch the star takes one more character and matching resumes after it. For "a*c"
        // and "abcc" the star first takes "b"; the name then has a "c" left over, so the star
        // takes "bc" and the last "c" completes the match.
        p = star + 1;
        n = ++mark;
    }
    while (p < pat.size() && pat[p] == U'*') ++p;
    // The name is used up, so the pattern matches only if nothing but stars was left in it.
    return p == pat.size();
}

}  // namespace detail

// ---------------------------------------------------------------- operations

QString sanitize_stem_safe(const QString& stem, const std::optional<QString>& space_to) {
    // The order matters: characters are dropped first, since that can bring white space or
    // separators together, and the ends are stripped last. With "_" as space_to, " a  b__c." turns
    // into "a b__c.", then "a_b__c.", "a_b_c." and finally "a_b_c". A stem made only of separators
    // gives an empty text.
    const Cps in = to_cps(stem);
    Cps s;
    s.reserve(in.size());
    for (const char32_t c : in) {
        const bool illegal =
            c < 0x10000 && std::u16string_view(ILLEGAL_WIN_CHARS).find(static_cast<char16_t>(c)) !=
                               std::u16string_view::npos;
        if (!illegal) s.push_back(c);
    }
    // Trim, then collapse runs of two or more white-space characters to one space.
    size_t b = 0, e = s.size();
    while (b < e && is_white_space(s[b])) ++b;
    while (e > b && is_white_space(s[e - 1])) --e;
    Cps t;
    for (size_t i = b; i < e;) {
        size_t j = i;
        while (j < e && is_white_space(s[j])) ++j;
        // Only runs of two or more become a plain space. A single white-space character is copied
        // as it is, so a lone one other than the space is not touched by the replacement below.
        if (j - i >= 2) {
            t.push_back(U' ');
            i = j;
        } else {
            t.push_back(s[i]);
            ++i;
        }
    }
    if (space_to) {
        const QString& st = *space_to;
        // Only a space, "_" or "-" is accepted; any other value, an empty one included, counts as
        // "_". That also ensures at(0) has a character to read.
        const QString to = (st == QStringLiteral(" ") || st == QStringLiteral("_") || st == QStringLiteral("-"))
                               ? st
                               : QStringLiteral("_");
        const char32_t to_c = to.at(0).unicode();
        std::replace(t.begin(), t.end(), U' ', to_c);
    }
    // A run of one repeated separator becomes one; mixed runs stay.
    Cps u;
    for (const char32_t c : t) {
        // Runs after the replacement so that separators made from spaces collapse too: "a _b"
        // becomes "a__b" and then "a_b". "_-" is kept, as the two differ.
        if ((c == U'_' || c == U'-') && !u.empty() && u.back() == c) continue;
        u.push_back(c);
    }
    auto strip = [](char32_t c) { return c == U' ' || c == U'.' || c == U'_' || c == U'-'; };
    b = 0;
    e = u.size();
    while (b < e && strip(u[b])) ++b;
    while (e > b && strip(u[e - 1])) --e;
    return from_cps(u.substr(b, e - b));
}

// Expects the leading dot that split_stem_ext leaves: ".JPEG" becomes ".jpg", but "jpeg" without a
// dot stays "jpeg".
QString normalize_extension(const QString& ext) {
    const QString e = to_lower_full(ext);
    return e == QStringLiteral(".jpeg") ? QStringLiteral(".jpg") : e;
}

namespace {

// The three numbers of a numbering kind, read in this order: the first
// that is no number is the error.
struct Numbering {
    qint64 number = 0;
    qint64 width = 0;
};

platform::Result<Numbering> numbering(const Params& params, qint64 index, qint64 default_width) {
    const platform::Result<qint64> start = int_param(params, "start", 1);
    if (!start) return start.error();
    const platform::Result<qint64> width = int_param(params, "width", default_width);
    if (!width) return width.error();
    // index counts from 0, so the first file gets start itself: start 5 and index 3 give 8.
    const platform::Result<qint64> n = sequence_number(start.value(), index);
    if (!n) return n.error();
    return Numbering{n.value(), width.value()};
}

}  // namespace

// The operation name is matched without regard to case, and an empty one means "prefix". The
// numbering kinds use index; the others ignore it. An error can come only from the kinds that read
// numbers, "trim" and the two numbering kinds.
platform::Result<QString> transform_stem(const QString& stem, const QString& op, const Params& params, qint64 index,
                                         qint64 /*total*/) {
    QString kind = to_lower_full(op);
    if (kind.isEmpty()) kind = QStringLiteral("prefix");

    if (kind == QStringLiteral("prefix")) return text_param(params, "prefix", QString()) + stem;
    if (kind == QStringLiteral("suffix")) return stem + text_param(params, "suffix", QString());
    if (kind == QStringLiteral("remove_text")) {
        const QString remove = text_param(params, "remove", QString());
        if (remove.isEmpty()) return stem;
        return QString(stem).remove(remove, Qt::CaseSensitive);
    }
    if (kind == QStringLiteral("replace_text")) {
        const QString find = text_param(params, "find", QString());
        // An empty search text would match at every position and insert the replacement between
        // all characters, so it leaves the stem alone.
        if (find.isEmpty()) return stem;
        return QString(stem).replace(find, text_param(params, "replace", QString()), Qt::CaseSensitive);
    }
    if (kind == QStringLiteral("case"))
        return detail::apply_case(stem, text_param(params, "case_mode", QStringLiteral("none")));
    if (kind == QStringLiteral("trim")) {
        // The end is read first: with both wrong, its error is the one told.
        const platform::Result<qint64> trim_end = int_param(params, "trim_end", 0);
        if (!trim_end) return trim_end.error();
        const platform::Result<qint64> trim_start = int_param(params, "trim_start", 0);
        if (!trim_start) return trim_start.error();
        return detail::trim(stem, trim_start.value(), trim_end.value());
    }
    // With the defaults, index 0 turns "photo" into "photo 01"; "name_num_paren" gives "photo
    // (01)". An unknown pattern acts like the default one. An empty separator is kept here, unlike
    // in "rename_number".
    if (kind == QStringLiteral("number")) {
        const platform::Result<Numbering> numbers = numbering(params, index, 2);
        if (!numbers) return numbers.error();
        const QString num = detail::number_string(numbers.value().number, numbers.value().width);
        const QString sep = text_param(params, "sep", QStringLiteral(" "));
        QString pattern = to_lower_full(text_param(params, "pattern", QStringLiteral("name_space_num")));
        if (pattern == QStringLiteral("num_space_name")) return num + sep + stem;
        if (pattern == QStringLiteral("num_only")) return num;
        if (pattern == QStringLiteral("name_num_paren")) return stem + sep + u'(' + num + u')';
        return stem + sep + num;
    }
    // Drops the old stem altogether. With base "trip" and the defaults, index 4 gives "trip_005";
    // without a base the number stands alone. An empty separator becomes "_", which keeps a base
    // ending in a digit apart from the number.
    if (kind == QStringLiteral("rename_number")) {
        const QString base = trim_white_space(text_param(params, "base", QString()));
        const platform::Result<Numbering> numbers = numbering(params, index, 3);
        if (!numbers) return numbers.error();
        QString sep = text_param(params, "sep", QStringLiteral("_"));
        if (sep.isEmpty()) sep = QStringLiteral("_");
        const QString num = detail::number_string(numbers.value().number, numbers.value().width);
        return base.isEmpty() ? num : base + sep + num;
    }
    if (kind == QStringLiteral("sanitize"))
        return sanitize_stem_safe(stem, text_param(params, "space_to", QStringLiteral("_")));
    // An unknown kind is not an error: the stem comes back unchanged.
    return stem;
}

// Goes by the extension alone and never opens the file. A name without an extension, such as
// ".jpg", is not an image.
bool is_image_file(const QString& p) {
    const QString ext = to_lower_full(split_stem_ext(file_name_of(p)).second);
    return !ext.isEmpty() && image_exts::RENAME().contains(ext);
}

// A missing folder gives an empty list before the pattern is looked at, so a bad pattern is
// reported only for a folder that exists.
platform::Result<QStringList> list_files(const QString& folder, const QString& pattern, bool images_only) {
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir()) return QStringList();
    if (pattern.isEmpty()) return platform::Error({}, QStringLiteral("Empty file pattern"));
    // Refuses patterns that start at a root. One that starts with a letter and a colon is refused
    // only where file names fold case, since elsewhere the colon may be part of a name.
    if (pattern.startsWith(u'/') || pattern.startsWith(u'\\') ||
        (pattern.size() >= 2 && pattern.at(1) == u':' && pattern.at(0).isLetter() &&
         platform::file_names_fold_case()))
        return platform::Error({}, QStringLiteral("File pattern must be relative to the folder: '%1'").arg(pattern));

    Glob glob;
    glob.folder = folder;
    glob.fold_case = platform::file_names_fold_case();
    const QStringList parts = pattern.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (const QString& seg : parts) {
        // Skips the empty pieces left by doubled separators as well as ".", so "a//./b" walks the
        // segments "a" and "b".
        if (seg.isEmpty() || seg == QStringLiteral(".")) continue;
        // Every listed file must lie inside the chosen folder.
        if (seg == QStringLiteral(".."))
            return platform::Error({}, QStringLiteral("File pattern must stay inside the folder: '%1'").arg(pattern));
        glob.segments.append(seg);
    }
    // A pattern ending in a separator names folders only.
    if (glob.segments.isEmpty() || pattern.endsWith(u'/') || pattern.endsWith(u'\\')) return QStringList();
    glob.walk(QString(), 0);

    struct Item {
        QString path;
        Cps key;
    };
    std::vector<Item> items;
    for (qsizetype i = 0; i < glob.hits.size(); ++i) {
        // The listing already knows each entry's kind: no second look per file.
        if (!glob.is_file.at(i)) continue;
        const QString& rel = glob.hits.at(i);
        const QString path = join_path(folder, rel);
        if (images_only && !is_image_file(path)) continue;
        // The key is the file name without its folder, so files from different subfolders are
        // mixed in the sorted list. Comparing code points rather than UTF-16 units puts characters
        // from 0x10000 up after all others; their surrogates would otherwise sort before 0xE000.
        items.push_back({path, to_cps(to_lower_full(file_name_of(rel)))});
    }
    // A stable sort keeps files with equal names, such as "a/x.jpg" and "b/X.jpg", in the order
    // the walk found them.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    QStringList out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const Item& it : items) out.append(it.path);
    return out;
}

}  // namespace bulk_rename
