#pragma once
// The directory scan: one folder (and by default every folder below it) as a
// flat, filtered and sorted list of rows, one per listed file or folder.
// No state between calls, no user interface, never changes the file system;
// it may run on any thread.
#include "app/platform/dir_reader.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>
#include <vector>

namespace dir_printer {

struct DirEntryRow {
    QString type;       // "DIR" or "FILE" (links included)
    QString name;       // the entry's own name
    QString rel_path;   // relative to the scanned root, joined with "/"
    QString full_path;  // canonical root joined with rel_path
    QString extension;  // files: last suffix, lower-case, no dot; folders: empty
    qint64 size_bytes = 0;
    QString created;    // local time "YYYY-MM-DD HH:MM:SS"
    QString modified;
};

// The keys of the map form, in field order.
extern const std::array<QString, 8> ROW_KEYS;

// The map form of a DirEntryRow, addressed by key. Holds the eight keys in
// fixed slots (compact enough for hundreds of thousands of rows) and takes
// any other key as well. `size_bytes` is an integer, every other value text;
// a missing key reads as an invalid value and as empty text.
class RowMap {
public:
    RowMap() = default;
    explicit RowMap(const DirEntryRow& row);

    // The slot of `key` among ROW_KEYS, or -1.
    static int field_index(QStringView key);

    bool contains(QStringView key) const;
    QVariant value(QStringView key) const;
    // The text form: text unchanged, whole numbers in plain decimal digits.
    QString text(QStringView key) const;
    QString text_at(int field) const;
    const QVariant& at(int field) const { return _fields[static_cast<size_t>(field)]; }

    void insert(const QString& key, const QVariant& value);
    void remove(QStringView key);
    // The keys held: the fixed ones in field order, then the others.
    QStringList keys() const;

    bool operator==(const RowMap& other) const = default;

private:
    std::array<QVariant, 8> _fields;
    QVariantMap _extra;
};

using RowList = QList<RowMap>;

// The extension filter: no value lets every file through.
using ExtFilter = std::optional<QSet<QString>>;

// The seven options of scan_directory, in their order, with their defaults.
struct ScanOptions {
    bool include_subfolders = true;
    bool include_folders = true;
    bool include_files = true;
    bool include_hidden = false;
    QString sort_by = QStringLiteral("rel_path");
    bool sort_desc = false;
    std::optional<QStringList> include_file_extensions;
};

// Walks `root` depth first in listing order and returns the rows sorted once,
// stably, by `sort_by` ("rel_path", "name", "modified" or "size_bytes"; any
// other text sorts as "rel_path"). Entries whose name starts with "." are
// skipped unless `include_hidden`; links are FILE rows with their target's
// metadata (a link whose target is missing: its own) and are never entered.
// A folder that may not be read gives up the rest of its entries without a
// word, and an entry removed during the walk is left out.
// Throws std::invalid_argument "Root is not a folder: <path>" when the root is
// missing or no folder, and std::runtime_error (cause and path) when the root
// cannot be listed or for any other failure while listing or reading metadata
// (a device error, say).
std::vector<DirEntryRow> scan_directory(const QString& root, bool include_subfolders = true,
                                        bool include_folders = true, bool include_files = true,
                                        bool include_hidden = false,
                                        const QString& sort_by = QStringLiteral("rel_path"), bool sort_desc = false,
                                        const std::optional<QStringList>& include_file_extensions = std::nullopt,
                                        const platform::DirReader& reader = platform::system_dir_reader());
std::vector<DirEntryRow> scan_directory(const QString& root, const ScanOptions& opts,
                                        const platform::DirReader& reader = platform::system_dir_reader());

RowList rows_to_dicts(const std::vector<DirEntryRow>& rows);

// Seconds since the epoch as local time "YYYY-MM-DD HH:MM:SS", fractions cut off.
QString _fmt_dt(double ts);

// Items trimmed, lower-cased, one leading dot dropped, empty ones skipped;
// an empty result (or no list) is no filter.
ExtFilter _normalize_ext_set(const std::optional<QStringList>& exts);

}  // namespace dir_printer

Q_DECLARE_METATYPE(dir_printer::RowList)
