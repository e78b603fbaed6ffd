#pragma once
// Name operations of the rename engine: the folder listing, the image test,
// the stem operations with their parameters and the text helpers they share.
// Free functions without state; safe on any thread. Texts are handled as
// sequences of code points, case changes use the full Unicode mappings
// without regard to the locale.
#include "app/core/json_text.h"
#include "app/platform/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace bulk_rename {

// One parameter value: a text or a whole number.
using ParamValue = std::variant<QString, qint64>;

// The parameters of one operation kind: keys in insertion order, each key at
// most once. Every kind reads only its own keys.
class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, ParamValue>> entries);

    // Sets `key`, keeping its place when it is already present.
    void set(const QString& key, const ParamValue& value);
    bool contains(const QString& key) const { return find(key) != nullptr; }
    const ParamValue* find(const QString& key) const;
    const std::vector<std::pair<QString, ParamValue>>& entries() const { return _entries; }
    bool operator==(const Params& other) const { return _entries == other._entries; }

    // The parameters as a JSON object in key order (for the undo log's meta).
    json_text::Json to_json() const;

private:
    std::vector<std::pair<QString, ParamValue>> _entries;
};

// The nine characters a Windows file name may not hold.
inline constexpr char16_t ILLEGAL_WIN_CHARS[] = u"<>:\"/\\|?*";

// Splits a file name into stem and extension. The extension runs from the
// last dot to the end, when that dot is neither the first nor the last
// character; otherwise it is empty. stem + extension is always the name.
std::pair<QString, QString> split_stem_ext(const QString& name);

// Last component of a path (the file name).
QString file_name_of(const QString& path);

// Files of `folder` matching the wildcard `pattern` (relative to the folder;
// `*`, `?`, `[...]`, `[!...]` per segment, `**` for the folder and every folder
// below it, not through links), sorted by lower-cased file name, stable.
// Paths are the folder text joined with the matched relative path. A folder
// that is missing or not a folder gives an empty list. An error for an empty
// pattern, one that is not relative (leading separator or a drive), or one
// with a ".." segment.
platform::Result<QStringList> list_files(const QString& folder, const QString& pattern = QStringLiteral("*"),
                       bool images_only = true);

// True when the lower-cased extension of the file name is one of
// .jpg .jpeg .png .webp .bmp .tif .tiff.
bool is_image_file(const QString& p);

// The new stem of one file under operation kind `op` (lower-cased before it is
// compared; empty counts as "prefix"). `index` is the file's position in the
// caller's list. Kinds: prefix, suffix, remove_text, replace_text, case, trim,
// number, rename_number, sanitize; any other leaves the stem unchanged.
// An error when an integer parameter holds text that is not a number.
platform::Result<QString> transform_stem(const QString& stem, const QString& op, const Params& params, qint64 index,
                                         qint64 total);

// Safe clean-up of a stem: illegal characters out, white space trimmed and
// runs collapsed, spaces to `space_to` (no value keeps them), repeated
// separators collapsed, " ._-" stripped at both ends. May return empty text.
QString sanitize_stem_safe(const QString& stem,
                           const std::optional<QString>& space_to = QStringLiteral("_"));

// Lower-cases an extension and turns ".jpeg" into ".jpg"; nothing else.
QString normalize_extension(const QString& ext);

// Full Unicode case mappings, independent of the locale (final sigma included).
QString to_lower_full(const QString& text);
QString to_upper_full(const QString& text);

// The white space of trimming: U+0009-000D, U+001C-001F, space, U+0085,
// U+00A0, U+1680, U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);
QString trim_white_space(const QString& text);

namespace detail {

// Extension forced by the user: trimmed, a leading dot added; empty stays empty.
QString sanitize_extension(const QString& ext);
// Modes none, lower, upper, title, capitalize (lower-cased first); others keep the text.
QString apply_case(const QString& name, const QString& mode);
// Drops `trim_start` code points at the front and `trim_end` at the back.
QString trim(const QString& name, qint64 trim_start, qint64 trim_end);
// Decimal text of `n`, zero-padded to `width` (sign in front of the zeros).
QString number_string(qint64 n, qint64 width);
// Wildcard match of one name against one pattern segment.
bool wildcard_match(const QString& pattern, const QString& name, bool fold_case);

}  // namespace detail

}  // namespace bulk_rename
