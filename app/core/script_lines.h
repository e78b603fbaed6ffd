#pragma once
// Reading a script's output as the launcher shows it: the byte stream cut
// into lines, and each line read for a total, an item done, or plain status.
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>

namespace script_lines {


// The decimal digits at the start of `text` as an integer, saturated at
// INT_MAX; nullopt when `text` does not start with a digit.
std::optional<int> leading_number(QStringView text);

// Splits a byte stream into lines ended by "\n", "\r\n" or a lone "\r". A
// "\r" at the end of a chunk is held until the next byte shows whether a
// "\n" follows.
class LineSplitter {
public:
    QList<QByteArray> feed(const QByteArray& chunk);
    // The last, unterminated line (if any); the splitter is empty afterwards.
    std::optional<QByteArray> finish();

private:
    QByteArray _pending;
    bool _pending_cr = false;
};

// The launcher's reading of a script's output lines: a total line ("Found N
// file" or "FILES: N", anywhere, any case) and item lines ("OK"/"FAIL", one
// to five blanks and a name; or "BG OK: name -> out"). One parser per run.
class ScriptLineParser {
public:
    struct Result {
        bool skip = true;            // empty after trimming: nothing is sent
        QString status;              // the status text to send
        bool has_progress = false;   // a total or item line
        int done = 0;
        int total = 0;
        QString name;                // item name; empty for a total line
    };

    ScriptLineParser();
    Result handle(const QString& raw_line);

    int total() const { return _total; }
    int done() const { return _done; }

private:
    int _total = 0;
    int _done = 0;
    bool _total_announced = false;
    QRegularExpression _rx_found;
    QRegularExpression _rx_bg;
    QRegularExpression _rx_crop;
};

// What the whole output of a finished script counts, read line by line as
// ScriptLineParser reads it: the items it got through and its total. nullopt
// when it neither announces a total nor names an item.
struct ItemCount {
    int done = 0;
    int total = 0;
};
std::optional<ItemCount> count_items(const QString& output);

}  // namespace script_lines
