/*
 * Turns epoch seconds into fixed-width local time by integer arithmetic. The formatter finds the
 * zone's offset, from its per-hour cache where it can, adds it, splits the sum into days and
 * seconds of the day, and writes the digits straight into the string. The cache is changed without
 * a lock.
 */
#include "app/platform/local_time.h"

#include <QDateTime>

#include <cmath>
#include <ctime>
#include <limits>

namespace platform {

namespace {

// Marks an hour with an offset change inside; no real offset comes near this value.
constexpr qint64 MIXED = std::numeric_limits<qint64>::min();

bool system_offset(qint64 secs, qint64& offset) {
    const time_t t = static_cast<time_t>(secs);
    struct tm parts;
    if (!localtime_r(&t, &parts)) return false;
    offset = parts.tm_gmtoff;
    return true;
}

// Division rounding down, where plain division rounds toward zero: -1 by 3600 gives -1, not 0, so
// times before 1970 fall in the right hour and day.
qint64 floor_div(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    // Shifts the count to start at 0000-03-01, which puts the leap day at the end of each counted
    // year. Day 0 becomes 719468: era 4, year of era 369, day of year 306, hence 1 January, and
    // the step below makes 1969 into 1970.
    z += 719468;
    const qint64 era = floor_div(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

void put2(char16_t* p, unsigned v) {
    p[0] = char16_t(u'0' + v / 10);
    p[1] = char16_t(u'0' + v % 10);
}

}  // namespace

LocalTimeFormatter::LocalTimeFormatter() {
    // localtime_r need not read the zone settings itself, so they are loaded here.
    tzset();
}

bool LocalTimeFormatter::offset_at(qint64 secs, qint64& offset) {
    const qint64 hour = floor_div(secs, 3600);
    auto it = _hour_offsets.constFind(hour);
    if (it == _hour_offsets.constEnd()) {
        qint64 first = 0;
        qint64 last = 0;
        if (!system_offset(hour * 3600, first) || !system_offset(hour * 3600 + 3599, last)) return false;
        // Zones never change twice within one hour, so equal ends mean one offset throughout.
        it = _hour_offsets.insert(hour, first == last ? first : MIXED);
    }
    if (*it != MIXED) {
        offset = *it;
        return true;
    }
    // In a mixed hour each stamp asks the system for itself.
    return system_offset(secs, offset);
}

QString LocalTimeFormatter::format(qint64 secs) {
    qint64 offset = 0;
    // Keeps the addition of the offset, and the hour arithmetic, far from overflow.
    if (secs > std::numeric_limits<qint64>::max() / 2 || secs < std::numeric_limits<qint64>::min() / 2 ||
        !offset_at(secs, offset))
        return QString();
    const qint64 local = secs + offset;
    const qint64 days = floor_div(local, 86400);
    // Stays within 0..86399 even before 1970: local -1 is day -1, second 86399, so 23:59:59.
    const qint64 sod = local - days * 86400;
    qint64 year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days, year, month, day);
    if (year < 0 || year > 9999) return QString();
    // The text starts uninitialized, so all 19 positions must be written below.
    QString text(19, Qt::Uninitialized);
    auto* p = reinterpret_cast<char16_t*>(text.data());
    put2(p, static_cast<unsigned>(year / 100));
    put2(p + 2, static_cast<unsigned>(year % 100));
    p[4] = u'-';
    put2(p + 5, month);
    p[7] = u'-';
    put2(p + 8, day);
    p[10] = u' ';
    put2(p + 11, static_cast<unsigned>(sod / 3600));
    p[13] = u':';
    put2(p + 14, static_cast<unsigned>(sod / 60 % 60));
    p[16] = u':';
    put2(p + 17, static_cast<unsigned>(sod % 60));
    return text;
}

QString LocalTimeFormatter::format_real(double secs) {
    // The bound keeps the cast to qint64 in range; NaN and infinities are refused first.
    if (!std::isfinite(secs) || std::fabs(secs) > 1e15) return QString();
    return format(static_cast<qint64>(std::floor(secs)));
}

QString local_now_text() {
    return LocalTimeFormatter().format(QDateTime::currentSecsSinceEpoch());
}

}  // namespace platform
