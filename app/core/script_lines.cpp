/*
 * Turns a script's raw output into lines and the lines into progress counts. LineSplitter carries
 * an unfinished line from chunk to chunk, and finish() hands over the rest once the stream ends.
 * ScriptLineParser keeps the running done and total counts between lines, so lines must reach it
 * in output order. count_items() runs a fresh parser over a complete output.
 */
#include "app/core/script_lines.h"

#include <algorithm>
#include <climits>

namespace script_lines {

std::optional<int> leading_number(QStringView text) {
    qsizetype i = 0;
    long long value = 0;
    while (i < text.size() && text[i].isDigit()) {
        const int digit = text[i].digitValue();
        if (digit < 0) break;
        // Capped at each digit, so the next multiplication by ten cannot overflow a long long
        // however many digits follow.
        value = std::min<long long>(value * 10 + digit, INT_MAX);
        ++i;
    }
    if (i == 0) return std::nullopt;
    return static_cast<int>(value);
}

// ---- line splitting ----

QList<QByteArray> LineSplitter::feed(const QByteArray& chunk) {
    QList<QByteArray> lines;
    for (const char c : chunk) {
        // A held "\r" ends its line as soon as another byte arrives. Fed "a\r" and then "\nb", the
        // first call returns nothing and the second returns "a", with "b" pending.
        if (_pending_cr) {
            _pending_cr = false;
            lines.append(_pending);
            _pending.clear();
            if (c == '\n') continue;  // the "\n" of a "\r\n" pair
        }
        if (c == '\r') {
            _pending_cr = true;
        } else if (c == '\n') {
            lines.append(_pending);
            _pending.clear();
        } else {
            _pending.append(c);
        }
    }
    return lines;
}

std::optional<QByteArray> LineSplitter::finish() {
    // A held "\r" counts as a line even when no text stands before it, so the result can be an
    // empty line, unlike nullopt.
    const bool had_line = _pending_cr || !_pending.isEmpty();
    const QByteArray line = _pending;
    _pending.clear();
    _pending_cr = false;
    if (!had_line) return std::nullopt;
    return line;
}

// ---- output lines ----

namespace {
const auto RX_OPTIONS = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

QString strip_trailing_space(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    return text.left(end);
}
}  // namespace

// A BG name runs up to the arrow and may hold blanks, while an OK or FAIL name ends at its first
// blank: "BG OK: my cat.png -> out.png" names "my cat.png", "OK my cat.png" just "my".
ScriptLineParser::ScriptLineParser()
    : _rx_found(QStringLiteral(R"((?:Found\s+(\d+)\s+file|FILES:\s*(\d+)))"), RX_OPTIONS),
      _rx_bg(QStringLiteral(R"(^BG\s+(OK|FAIL):\s+(.+?)(\s+->|\s*$))"), RX_OPTIONS),
      _rx_crop(QStringLiteral(R"(^(OK|FAIL)\s{1,5}(\S+))"), RX_OPTIONS) {}

ScriptLineParser::Result ScriptLineParser::handle(const QString& raw_line) {
    Result r;
    const QString line = strip_trailing_space(raw_line);
    if (line.isEmpty()) return r;
    r.skip = false;
    r.status = line.startsWith(QStringLiteral("Outputs:")) ? line + QStringLiteral("  ...Loading model, please wait...")
                                                           : line;

    const QRegularExpressionMatch found = _rx_found.match(line);
    if (found.hasMatch()) {
        const QString digits = found.captured(1).isEmpty() ? found.captured(2) : found.captured(1);
        // A total of 0 does not count as announced, so items that follow raise the total
        // themselves.
        _total = leading_number(digits).value_or(0);
        _total_announced = _total > 0;
        _done = 0;
        r.has_progress = true;
        r.done = 0;
        r.total = _total;
        return r;
    }

    QString name;
    const QRegularExpressionMatch bg = _rx_bg.match(line, 0, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
    if (bg.hasMatch()) {
        name = bg.captured(2).trimmed();
    } else {
        const QRegularExpressionMatch item = _rx_crop.match(line, 0, QRegularExpression::NormalMatch,
                                                                QRegularExpression::AnchorAtOffsetMatchOption);
        if (!item.hasMatch()) return r;
        name = item.captured(2).trimmed();
    }
    // Failed items count as done too.
    ++_done;
    // A positive announced total stands; without one the total follows the
    // items, so the bar shows counts rather than its busy display.
    if (_total <= 0 || !_total_announced) _total = std::max(_total, _done);
    r.has_progress = true;
    r.done = _done;
    r.total = _total;
    r.name = name;
    return r;
}

std::optional<ItemCount> count_items(const QString& output) {
    ScriptLineParser parser;
    bool counted = false;
    // "\r\n" comes first in the pattern so that the pair is one break. Each new total line
    // restarts the count, so the result describes what follows the last one.
    for (const QString& line : output.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
        counted = parser.handle(line).has_progress || counted;
    if (!counted) return std::nullopt;
    return ItemCount{parser.done(), parser.total()};
}

}  // namespace script_lines
