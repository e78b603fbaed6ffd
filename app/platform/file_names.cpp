/*
 * Splits file names at their last dot, forms canonical paths and turns raw directory-entry bytes
 * into printable text. Folders are read with opendir and readdir, so the undecodable-name walk can
 * judge each name by its bytes before any conversion to QString. That walk and the escaping share
 * one UTF-8 sequence test, so a name reported as undecodable has at least one byte written as an
 * escape.
 */
#include "app/platform/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {
// Index of the dot that starts the suffix, or -1: "a.b.jpg" gives 3, ".jpg" and "name." give -1.
// Stem and suffix both cut here, so joined they give back the whole name.
qsizetype suffix_dot(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file_name.size() - 1) return -1;
    return dot;
}
}  // namespace

QString file_suffix(const QString& file_name) {
    const qsizetype dot = suffix_dot(file_name);
    return dot < 0 ? QString() : file_name.mid(dot);
}

QString file_stem(const QString& file_name) {
    const qsizetype dot = suffix_dot(file_name);
    return dot < 0 ? file_name : file_name.left(dot);
}

QString file_suffix_lower(const QString& file_name) {
    return file_suffix(file_name).toLower();
}

QString canonical_or_clean(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, a dangling link included.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0.
int utf8_sequence(QByteArrayView s, qsizetype i) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(s.at(k)); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    int n = 0;
    char32_t cp = 0;
    // C0 and C1 could only begin over-long forms, and bytes above F4 would pass U+10FFFF, so
    // neither is accepted as a lead byte.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    // A sequence cut off by the end is invalid; this check also keeps the loop below from reading
    // past the view.
    if (i + n > s.size()) return 0;
    for (int k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // No over-long forms, no surrogates, nothing past U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool valid_utf8(QByteArrayView s) {
    for (qsizetype i = 0; i < s.size();) {
        const int n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Opens `dir` but reports paths relative to the starting folder, which `below` carries down the
// recursion. A folder that cannot be opened adds nothing.
void collect_undecodable(const QByteArray& dir, const QByteArray& below, bool recursive, QStringList& out) {
    DIR* d = ::opendir(dir.constData());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray rel = below.isEmpty() ? name : below + '/' + name;
        if (!valid_utf8(name)) {
            out.append(escaped_file_name(rel));
            // A folder with such a name is reported itself but not entered.
            continue;
        }
        if (!recursive) continue;
        const QByteArray full = dir + '/' + name;
        struct stat st {};
        // lstat does not follow links, so a link back to a parent cannot make the walk endless.
        if (::lstat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode)) collect_undecodable(full, rel, true, out);
    }
    ::closedir(d);
}

bool is_control(char16_t u) {
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The one spelling of a byte or character shown by its code: "\xe9".
void append_escape(QString& out, unsigned code) {
    static constexpr char hex[] = "0123456789abcdef";
    out += QLatin1String("\\x");
    // Two digits hold values up to 0xFF; the callers pass single bytes or controls no higher than
    // U+009F.
    out += QLatin1Char(hex[(code >> 4) & 0xF]);
    out += QLatin1Char(hex[code & 0xF]);
}

}  // namespace

QString escaped_file_name(QByteArrayView name) {
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) return QString::fromLatin1(name);
    QString out;
    out.reserve(name.size());
    qsizetype run = 0;  // start of the well-formed bytes not yet decoded
    for (qsizetype i = 0; i < name.size();) {
        const int n = utf8_sequence(name, i);
        if (n > 0) {
            i += n;
            continue;
        }
        // For "caf\xe9.jpg" the test fails at index 3: "caf" is decoded, the byte escaped, and the
        // run restarts at 4, leaving ".jpg" for the end.
        out += QString::fromUtf8(name.sliced(run, i - run));
        append_escape(out, static_cast<unsigned char>(name[i]));
        run = ++i;
    }
    out += QString::fromUtf8(name.sliced(run));
    return out;
}

QString escaped_controls(const QString& text) {
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return is_control(c.unicode()); })) return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (is_control(c.unicode()))
            append_escape(out, c.unicode());
        else
            out += c;
    }
    return out;
}

QStringList entry_names(const QString& folder) {
    QStringList out;
    // An empty folder name means the current directory.
    DIR* d = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        // Skips exactly "." and ".."; names such as ".a" or "..a" are kept.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        out.append(QFile::decodeName(n));
    }
    ::closedir(d);
    return out;
}

QStringList undecodable_names(const QString& folder, bool recursive) {
    QStringList out;
    collect_undecodable(QFile::encodeName(folder), QByteArray(), recursive, out);
    // readdir gives no defined order, so sorting keeps the result repeatable.
    out.sort();
    return out;
}

}  // namespace platform
