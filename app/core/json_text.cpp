/*
 * Writes JSON values as indented text and reads them back, with read failures returned as errors
 * instead of thrown. read_file loads the whole file and hands it to parse, which checks the
 * byte-order mark, the nesting depth, the syntax and the top-level type in that order and stops at
 * the first failure.
 */
#include "app/core/json_text.h"

#include <QFile>

#include <algorithm>

namespace json_text {

QByteArray dump(const Json& value, bool ensure_ascii) {
    const std::string text = value.dump(2, ' ', ensure_ascii, Json::error_handler_t::strict);
    return QByteArray::fromStdString(text);
}

namespace {

// The nesting depth of the arrays and objects in `bytes`, counted outside
// strings; stops counting once past `limit`. Read before the document is
// parsed, so a too-deep one is never built.
int nesting_depth(const QByteArray& bytes, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // With limit 2, "[[[[" stops at the third bracket and returns 3: a result above the
            // limit means too deep, not the real depth.
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            // Balance is not checked here; a stray closing bracket takes the depth below zero and
            // is left for the parser to report.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

platform::Result<Json> parse(const QByteArray& bytes, Expect expect) {
    auto fail = [](const QString& why) -> platform::Result<Json> { return platform::Error({}, why); };
    // nlohmann skips a byte-order mark silently; the files are defined without one.
    if (bytes.startsWith("\xEF\xBB\xBF")) return fail(QStringLiteral("Unexpected UTF-8 BOM (decode using utf-8-sig)"));
    if (nesting_depth(bytes, kMaxDepth) > kMaxDepth)
        return fail(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
    Json value;
    try {
        value = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    if (expect == Expect::Object && !value.is_object()) return fail(QStringLiteral("top-level value is not an object"));
    if (expect == Expect::Array && !value.is_array()) return fail(QStringLiteral("top-level value is not an array"));
    return value;
}

platform::Result<Json> read_file(const QString& path, Expect expect) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return platform::Error::worded(file.errorString() + QStringLiteral(": '") + path + QLatin1Char('\''), path,
                                       file.errorString());
    return parse(file.readAll(), expect);
}

// A value of another type gives a null QString instead of the exception that get would throw.
QString to_qstring(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace json_text
