// Local-time text of file times: agrees with the system's conversion in zones
// with odd offsets and half-hour daylight shifts, and gives up cleanly out of range.
#include "app/platform/local_time.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <limits>

class TestLocalTime : public QObject {
    Q_OBJECT

    QByteArray saved_tz;

private Q_SLOTS:
    void initTestCase() { saved_tz = qgetenv("TZ"); }
    void cleanupTestCase() {
        // A null array means TZ was not set at all. Writing it back would define TZ as empty,
        // which is a different state from undefined.
        if (saved_tz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved_tz);
    }

    void matches_system_conversion_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Berlin (DST at whole hours)") << QByteArray("Europe/Berlin");
        QTest::newRow("St John's (offset -3:30)") << QByteArray("America/St_Johns");
        QTest::newRow("Lord Howe (30-minute DST shift)") << QByteArray("Australia/Lord_Howe");
    }
    void matches_system_conversion() {
        QFETCH(QByteArray, zone);
        if (zone != "UTC" && !QFileInfo::exists("/usr/share/zoneinfo/" + QString::fromLatin1(zone)))
            QSKIP("zone data not installed");
        // TZ belongs to the whole process, so it is set before the formatter and the expected
        // times are made.
        qputenv("TZ", zone);
        platform::LocalTimeFormatter fmt;
        const QTimeZone tz(zone);
        // Every 7 minutes across 2023 (both shifts), then the years around the epoch.
        const qint64 start = QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // The step is 421 seconds, one more than seven minutes, so the seconds field moves on by
        // one each time and takes all 60 values in about seven hours.
        for (qint64 t = start; t < start + 366 * 86400; t += 7 * 60 + 1) {
            const QString expected = QDateTime::fromSecsSinceEpoch(t, tz).toString("yyyy-MM-dd HH:mm:ss");
            // A plain comparison keeps the message for the failing case, where it can name the
            // timestamp that differs.
            if (fmt.format(t) != expected) QFAIL(qPrintable(QString::number(t) + ": " + fmt.format(t) + " != " + expected));
        }
        // -1 is the last second before the epoch. The last value is midnight UTC on the leap day,
        // which in St John's is still 20:30 on 28 February.
        for (qint64 t : {qint64(0), qint64(-1), qint64(-86400 * 365), qint64(951782400) /* 2000-02-29 */})
            QCOMPARE(fmt.format(t), QDateTime::fromSecsSinceEpoch(t, tz).toString("yyyy-MM-dd HH:mm:ss"));
    }

    void out_of_range_gives_empty_text_data() {
        QTest::addColumn<qint64>("secs");
        // 253402300800 is the first second of year 10000 in UTC, and two more days put the value
        // beyond what any zone offset could bring back.
        QTest::newRow("year 10000") << qint64(253402300800) + 86400 * 2;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
    }
    void out_of_range_gives_empty_text() {
        QFETCH(qint64, secs);
        qputenv("TZ", "UTC");
        platform::LocalTimeFormatter fmt;
        QCOMPARE(fmt.format(secs), QString());
        // The same formatter that just gave up must still convert the last second of 9999.
        QCOMPARE(fmt.format(253402300799), QString("9999-12-31 23:59:59"));
    }

    void real_seconds_cut_toward_the_past() {
        qputenv("TZ", "UTC");
        platform::LocalTimeFormatter fmt;
        QCOMPARE(fmt.format_real(59.999), QString("1970-01-01 00:00:59"));
        // -0.25 lies in the second that began at -1. Dropping the fraction toward zero would give
        // 0 and show 1970-01-01 00:00:00 instead.
        QCOMPARE(fmt.format_real(-0.25), QString("1969-12-31 23:59:59"));
        // NaN has no integer value and C++ leaves its conversion undefined, so it has to be caught
        // before any cast.
        QCOMPARE(fmt.format_real(std::numeric_limits<double>::quiet_NaN()), QString());
    }
};

MOREL_TEST_MAIN(TestLocalTime)
#include "test_local_time.moc"
