/*
 * Walks a folder tree, collects one row of metadata per listed entry and sorts the rows in memory.
 * scan_directory resolves the root, normalises the extension filter, lets a Walker fill its rows
 * depth first and then hands them to sort_rows. The Walker carries two forms of each path side by
 * side: raw bytes for calls to the file system, and escaped text for what the rows show. Sorting
 * works on keys computed once per row, with the walk order as the last tie-break. RowMap gives the
 * finished rows a form addressed by key.
 */
#include "tools/dir_printer/dir_scan.h"

#include "app/platform/file_names.h"
#include "app/platform/local_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace dir_printer {

// The position of a key here is its slot in RowMap, so the RowMap constructor must list its values
// in this same order; a change to one needs the same change in the other.
const std::array<QString, 8> ROW_KEYS = {
    QStringLiteral("type"),      QStringLiteral("name"),       QStringLiteral("rel_path"),
    QStringLiteral("full_path"), QStringLiteral("extension"),  QStringLiteral("size_bytes"),
    QStringLiteral("created"),   QStringLiteral("modified"),
};

namespace {

// Handles the two kinds of value a scanned row holds, text and qint64, without QVariant's general
// conversion. Other kinds that a caller inserted fall to toString, and an invalid value gives
// empty text.
QString value_text(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString*>(v.constData());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
        return QString::number(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(v.toULongLong());
    default:
        return v.isValid() ? v.toString() : QString();
    }
}

// Unicode lower case, as UTF-8 bytes: comparing those bytes compares code points.
std::string fold_key(const QString& text) {
    // Lower-cases ASCII text while checking it: 'A' (65) becomes 'a' (97). The first character
    // from 0x80 up ends the loop, and the half-filled buffer is dropped for the Unicode conversion
    // below.
    std::string ascii(static_cast<size_t>(text.size()), '\0');
    bool is_ascii = true;
    for (qsizetype i = 0; i < text.size() && is_ascii; ++i) {
        const char16_t c = text[i].unicode();
        is_ascii = c < 0x80;
        ascii[static_cast<size_t>(i)] = static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    if (is_ascii) return ascii;
    const QByteArray utf8 = text.toLower().toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

enum class SortKey { RelPath, Name, Modified, Size };

// The match is exact and case-sensitive, so "Name" or "created" sorts by rel_path.
SortKey sort_key_of(const QString& sort_by) {
    if (sort_by == u"name") return SortKey::Name;
    if (sort_by == u"modified") return SortKey::Modified;
    if (sort_by == u"size_bytes") return SortKey::Size;
    return SortKey::RelPath;
}

// One row's sort key, computed once.
struct Key {
    // Stays empty for size_bytes, whose main value is in number.
    std::string first;
    qint64 number = 0;  // DIR 0 / FILE 1 for rel_path; the size for size_bytes
    std::string second;
};

// Must return false for equal keys: std::stable_sort relies on a strict ordering, and sort_rows
// swaps the arguments to sort descending.
bool key_less(const Key& a, const Key& b, SortKey kind) {
    switch (kind) {
    case SortKey::RelPath:
        // A zero from compare falls through to the next criterion. For rel_path that is the kind,
        // so a folder "Docs" comes before a file "docs", whose folded paths are equal.
        if (int c = a.first.compare(b.first)) return c < 0;
        if (a.number != b.number) return a.number < b.number;
        return a.second < b.second;
    case SortKey::Size:
        if (a.number != b.number) return a.number < b.number;
        return a.second < b.second;
    case SortKey::Name:
    case SortKey::Modified:
        if (int c = a.first.compare(b.first)) return c < 0;
        return a.second < b.second;
    }
    return false;
}

Key key_of(const DirEntryRow& row, SortKey kind) {
    Key k;
    switch (kind) {
    case SortKey::RelPath:
        k.first = fold_key(row.rel_path);
        k.number = row.type == u"DIR" ? 0 : 1;
        k.second = fold_key(row.name);
        break;
    case SortKey::Name:
        k.first = fold_key(row.name);
        k.second = fold_key(row.rel_path);
        break;
    case SortKey::Modified: {
        // The time text runs from year down to second in fixed widths, so byte order is time order
        // and no folding is needed.
        const QByteArray m = row.modified.toUtf8();
        k.first.assign(m.constData(), static_cast<size_t>(m.size()));
        k.second = fold_key(row.rel_path);
        break;
    }
    case SortKey::Size:
        // Folders carry size 0, so in an ascending list they share the front with empty files,
        // ordered there by path.
        k.number = row.size_bytes;
        k.second = fold_key(row.rel_path);
        break;
    }
    return k;
}

// Sorts a list of indexes instead of the rows, so that each row with its many strings is moved
// once at the end. Sizes 30, 10, 20 give the order 1, 2, 0, and the rows are then picked in that
// order.
void sort_rows(std::vector<DirEntryRow>& rows, const QString& sort_by, bool sort_desc) {
    const SortKey kind = sort_key_of(sort_by);
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (const DirEntryRow& r : rows) keys.push_back(key_of(r, kind));
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Descending swaps the comparison, not the result, so equal keys keep walk order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sort_desc ? key_less(keys[b], keys[a], kind) : key_less(keys[a], keys[b], kind);
    });
    std::vector<DirEntryRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in the order, so no row is read after it has been moved from.
    for (size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

QString expand_home(const QString& path) {
    if (path == u"~") return QDir::homePath();
    // mid(1) keeps the slash, so "~/docs" becomes the home path plus "/docs". A form such as
    // "~name" is returned as it stands.
    if (path.startsWith(u"~/")) return QDir::homePath() + path.mid(1);
    return path;
}

QString extension_of(const QString& name) {
    return platform::file_suffix_lower(name).mid(1);
}

// A name as the listing shows it: undecodable bytes and control characters
// by their codes, so that a row stays one line in the table and in every
// export. Such a row names its file but cannot open it.
QString shown_name(const QByteArray& name) {
    return platform::escaped_controls(platform::escaped_file_name(name));
}

// Collects the rows of one scan. The reader, options and filter are held by reference and must
// outlive the walker; scan_directory ensures this by declaring the filter before it.
class Walker {
public:
    Walker(const platform::DirReader& reader, const ScanOptions& opts, const ExtFilter& filter,
           const QString& root)
        : _reader(reader), _opts(opts), _filter(filter), _root(root) {}

    // Lists one folder and calls itself for a sub-folder right after adding its row, so a folder
    // precedes its contents. rel_prefix is the shown path of the same folder as dir: empty for the
    // root, otherwise ending in a slash. For "a/b.txt" the inner call gets "a/".
    void walk(const QByteArray& dir, const QString& rel_prefix, bool is_root = false) {
        const auto listed = _reader.list(dir);
        if (listed.status() == platform::FsStatus::PermissionDenied) return;
        // A sub-folder removed since its parent was listed is left out; the
        // root that cannot be read fails the scan.
        if (listed.status() == platform::FsStatus::Missing && !is_root) return;
        if (!listed) throw std::runtime_error(listed.error().text().toStdString());
        // A root of "/" already ends in a slash; a second one would give paths such as "//etc".
        const QByteArray prefix = dir.endsWith('/') ? dir : dir + '/';
        for (const platform::DirListEntry& e : listed.value()) {
            // Comes before the folder test, so a hidden folder takes its whole subtree out of the
            // listing.
            if (!_opts.include_hidden && e.name.startsWith('.')) continue;
            if (e.is_dir) {
                const QByteArray path = prefix + e.name;
                const QString name = shown_name(e.name);
                if (_opts.include_folders) {
                    const Added added = add_row(path, name, rel_prefix + name, true);
                    // Leaves this folder while the rows added so far stay; the caller goes on with
                    // the next entry of the parent folder.
                    if (added == Added::GiveUpFolder) return;
                    if (added == Added::Gone) continue;
                }
                // Descends even when folder rows are switched off, so the files below are still
                // listed.
                if (_opts.include_subfolders) walk(path, rel_prefix + name + u'/');
                continue;
            }
            if (!_opts.include_files) continue;
            const QString name = shown_name(e.name);
            // Tested before add_row, so a filtered-out file costs no metadata read. The filter set
            // holds no empty text, so a file without an extension does not pass a filter.
            if (_filter && !_filter->contains(extension_of(name))) continue;
            if (add_row(prefix + e.name, name, rel_prefix + name, false) == Added::GiveUpFolder) return;
        }
    }

    std::vector<DirEntryRow> rows;

private:
    enum class Added { Row, Gone, GiveUpFolder };

    // The entry's metadata, following links. A link whose target is missing,
    // or that leads back to itself, shows its own; an entry removed since its
    // folder was listed is Gone. GiveUpFolder when the entry may not be read.
    Added read_entry(const QByteArray& path, bool is_dir, platform::EntryStat& st) {
        platform::FsResult<platform::EntryStat> read = _reader.stat(path);
        // A link with a missing target gives Missing from stat but Ok from lstat, so it still
        // becomes a row. A removed file gives Missing from both and ends as Gone.
        if ((read.status() == platform::FsStatus::Missing || read.status() == platform::FsStatus::Failed) &&
            !is_dir) {
            platform::FsResult<platform::EntryStat> own = _reader.lstat(path);
            // Where the entry itself cannot be read either, a failure keeps its first cause.
            if (own || read.status() == platform::FsStatus::Missing) read = std::move(own);
        }
        switch (read.status()) {
        case platform::FsStatus::Ok:
            st = read.value();
            return Added::Row;
        case platform::FsStatus::PermissionDenied:
            return Added::GiveUpFolder;
        case platform::FsStatus::Missing:
            return Added::Gone;
        case platform::FsStatus::Failed:
            break;
        }
        throw std::runtime_error(read.error().text().toStdString());
    }

    // Appends a row only when the metadata could be read; any other outcome goes back to walk with
    // the rows unchanged.
    Added add_row(const QByteArray& path, const QString& name, const QString& rel, bool is_dir) {
        platform::EntryStat st;
        const Added read = read_entry(path, is_dir, st);
        if (read != Added::Row) return read;
        DirEntryRow row;
        row.type = is_dir ? QStringLiteral("DIR") : QStringLiteral("FILE");
        row.name = name;
        row.rel_path = rel;
        row.full_path = _root.endsWith(u'/') ? _root + rel : _root + u'/' + rel;
        // Folders keep the defaults, an empty extension and size 0.
        if (!is_dir) {
            row.extension = intern(extension_of(name));
            row.size_bytes = st.size;
        }
        // Shared texts keep large listings small: few extensions, and a file
        // never changed after it was made has one time twice.
        row.modified = _times.format(st.modified);
        row.created = st.created == st.modified ? row.modified : _times.format(st.created);
        rows.push_back(std::move(row));
        return Added::Row;
    }

    // Returns the first equal text seen in this walk. Copies of a QString share one buffer, so
    // thousands of "txt" rows do not each hold their own.
    QString intern(const QString& text) {
        const auto it = _interned.constFind(text);
        if (it != _interned.constEnd()) return *it;
        _interned.insert(text, text);
        return text;
    }

    const platform::DirReader& _reader;
    const ScanOptions& _opts;
    QHash<QString, QString> _interned;
    const ExtFilter& _filter;
    QString _root;
    platform::LocalTimeFormatter _times;
};

}  // namespace

// The values stand in ROW_KEYS order. The size stays a 64-bit integer, which value_text prints as
// plain digits.
RowMap::RowMap(const DirEntryRow& r)
    : _fields{QVariant(r.type),      QVariant(r.name),
              QVariant(r.rel_path),  QVariant(r.full_path),
              QVariant(r.extension), QVariant::fromValue<qint64>(r.size_bytes),
              QVariant(r.created),   QVariant(r.modified)} {}

int RowMap::field_index(QStringView key) {
    for (size_t i = 0; i < ROW_KEYS.size(); ++i)
        if (ROW_KEYS[i] == key) return static_cast<int>(i);
    return -1;
}

// A fixed key counts as held while its slot has a valid value, so a default-built map or a slot
// cleared by remove reports false.
bool RowMap::contains(QStringView key) const {
    const int i = field_index(key);
    return i >= 0 ? at(i).isValid() : _extra.contains(key.toString());
}

QVariant RowMap::value(QStringView key) const {
    const int i = field_index(key);
    return i >= 0 ? at(i) : _extra.value(key.toString());
}

QString RowMap::text(QStringView key) const {
    return value_text(value(key));
}

QString RowMap::text_at(int field) const {
    return value_text(at(field));
}

// Storing an invalid value under a fixed key has the same effect as remove.
void RowMap::insert(const QString& key, const QVariant& value) {
    const int i = field_index(key);
    if (i >= 0)
        _fields[static_cast<size_t>(i)] = value;
    else
        _extra.insert(key, value);
}

void RowMap::remove(QStringView key) {
    const int i = field_index(key);
    if (i >= 0)
        _fields[static_cast<size_t>(i)] = QVariant();
    else
        _extra.remove(key.toString());
}

QStringList RowMap::keys() const {
    QStringList out;
    for (size_t i = 0; i < ROW_KEYS.size(); ++i)
        if (_fields[i].isValid()) out << ROW_KEYS[i];
    // QVariantMap keeps its keys sorted, so the extra keys come out in key order, not in order of
    // insertion.
    out << _extra.keys();
    return out;
}

std::vector<DirEntryRow> scan_directory(const QString& root, bool include_subfolders, bool include_folders,
                                        bool include_files, bool include_hidden, const QString& sort_by,
                                        bool sort_desc, const std::optional<QStringList>& include_file_extensions,
                                        const platform::DirReader& reader) {
    ScanOptions opts;
    opts.include_subfolders = include_subfolders;
    opts.include_folders = include_folders;
    opts.include_files = include_files;
    opts.include_hidden = include_hidden;
    opts.sort_by = sort_by;
    opts.sort_desc = sort_desc;
    opts.include_file_extensions = include_file_extensions;
    return scan_directory(root, opts, reader);
}

std::vector<DirEntryRow> scan_directory(const QString& root, const ScanOptions& opts,
                                        const platform::DirReader& reader) {
    // The home shorthand is expanded before the path is resolved. The result is also the start of
    // each row's full_path.
    const QString root_path = platform::canonical_or_clean(expand_home(root));
    if (!QFileInfo(root_path).isDir())
        throw std::invalid_argument(("Root is not a folder: " + root_path).toStdString());
    const ExtFilter filter = _normalize_ext_set(opts.include_file_extensions);
    Walker walker(reader, opts, filter, root_path);
    walker.walk(QFile::encodeName(root_path), QString(), true);
    sort_rows(walker.rows, opts.sort_by, opts.sort_desc);
    // rows is a member of a local object, so a return without std::move would copy the whole list.
    return std::move(walker.rows);
}

RowList rows_to_dicts(const std::vector<DirEntryRow>& rows) {
    RowList out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const DirEntryRow& r : rows) out.push_back(RowMap(r));
    return out;
}

QString _fmt_dt(double ts) {
    return platform::LocalTimeFormatter().format_real(ts);
}

// " .TXT " becomes "txt", the form extension_of yields, while "." becomes empty and is skipped. A
// list with nothing but such empty items ends as no filter, so it lets every file through instead
// of none.
ExtFilter _normalize_ext_set(const std::optional<QStringList>& exts) {
    if (!exts) return std::nullopt;
    QSet<QString> out;
    for (const QString& item : *exts) {
        if (item.isEmpty()) continue;
        QString e = item.trimmed().toLower();
        if (e.startsWith(u'.')) e.remove(0, 1);
        if (!e.isEmpty()) out.insert(e);
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

}  // namespace dir_printer
