#pragma once
// The one writer and reader for the JSON files whose text is fixed (settings,
// recent projects, project state, undo logs): indent 2, keys in insertion
// order, non-ASCII either escaped as \uXXXX or written as UTF-8, no final
// newline.
#include "app/platform/error.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace json_text {

using Json = nlohmann::ordered_json;

// Serialises `value` with an indent of 2. With `ensure_ascii` every character
// outside ASCII becomes \u followed by four lower-case hex digits. Throws
// nlohmann::json::exception when a string holds invalid UTF-8.
QByteArray dump(const Json& value, bool ensure_ascii);

enum class Expect { Any, Object, Array };

// The deepest nesting of arrays and objects a document may have. Every file
// read here is a few levels deep; copying, comparing or writing a value
// recurses once per level, so a crafted document thousands of levels deep
// would overflow the stack long after it was read.
inline constexpr int kMaxDepth = 64;

// Parses a JSON document. A byte-order mark, invalid UTF-8, invalid JSON,
// nesting deeper than kMaxDepth, or a top-level value of the wrong type
// counts as unreadable: the error says why.
platform::Result<Json> parse(const QByteArray& bytes, Expect expect);

// Reads and parses a whole file by the rules of parse(); a file that cannot
// be read is unreadable too.
platform::Result<Json> read_file(const QString& path, Expect expect);

// QString <-> JSON string helpers.
inline Json from_qstring(const QString& s) { return Json(s.toStdString()); }
QString to_qstring(const Json& value);  // empty for non-strings

}  // namespace json_text
