#pragma once
// Local-time text of file times, fast enough for hundreds of thousands of
// stamps: the zone is looked up once per formatter, and the zone's offset is
// kept per hour of time, so most stamps cost no library call.
#include <QHash>
#include <QString>

namespace platform {

// Writes seconds since the epoch as the machine's local time in the form
// "YYYY-MM-DD HH:MM:SS" (19 characters; fractions cut off toward the past).
// A time whose local year falls outside 0..9999, or that the system cannot
// convert, gives empty text. Not shared between threads: make one per thread.
class LocalTimeFormatter {
public:
    LocalTimeFormatter();

    QString format(qint64 secs);
    QString format_real(double secs);

private:
    // The zone's offset (seconds east of UTC) in force at `secs`, or false.
    bool offset_at(qint64 secs, qint64& offset);

    QHash<qint64, qint64> _hour_offsets;  // hour index -> offset, or MIXED when it changes inside
};

// The current local time in the form above.
QString local_now_text();

}  // namespace platform
