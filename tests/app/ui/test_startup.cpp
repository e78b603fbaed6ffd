/*
 * Checks the start-up helpers by their visible results: returned paths and strings, pixels of the
 * drawn splash, lines in real log files, and which widgets are visible. The test runner calls the
 * private slots in the order they stand, and a slot whose name has a `_data` twin runs once for
 * each row of it. initTestCase comes first and makes the log folder that the log cases write to.
 * Those cases open their log before they write, with a prefix chosen so that the
 * uncaught-exception case and the blocked-file case do not mix with the ordinary daily log.
 */
#include "app/core/paths.h"
#include "app/ui/startup.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

// The category name is what the log shows between level and message, so lines written through Qt
// carry the same "morel.test" as those given to log_record by hand.
Q_LOGGING_CATEGORY(lcStartupTest, "morel.test")

using startup::Level;

namespace {

QString read_text(const QString& path) {
    return QString::fromUtf8(testenv::read_file(path));
}

// A solid red logo of the given size, written as PNG.
QString write_logo(const QTemporaryDir& dir, int w, int h) {
    // No alpha channel, so the logo hides whatever background it is painted on and its edges can
    // be found by colour alone.
    QImage logo(w, h, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The file lives in the caller's temporary folder and goes with it, so the folder must outlast
    // the drawing of the splash.
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    logo.save(path);
    return path;
}

// Leaves room for colours that scaling has slightly changed. The splash background, 10 in each
// channel, fails on red alone.
bool is_red(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // mkpath also succeeds when the folder is already there, so a repeated run passes.
        QVERIFY(QDir().mkpath(paths::LOG_DIR()));
    }

    void packaged_build_data() {
        QTest::addColumn<bool>("built_packaged");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("packaged");
        // The ending counts in any letter case. One of two things makes a build packaged: this
        // ending on the program file, or the build option in the last row.
        QTest::newRow("upper-case exe") << false << "C:\\Apps\\MorelImageTool.EXE" << true;
        QTest::newRow("lower-case exe") << false << "/opt/MorelImageTool.exe" << true;
        QTest::newRow("bare name") << false << "MorelImageTool" << false;
        // The last path component decides; ".exe" further up in the path does not count.
        QTest::newRow("exe only in a folder name") << false << "/opt/tool.exe/morel" << false;
        // Nothing stands before the dot, so ".exe" is the file's whole name and not an ending.
        QTest::newRow("hidden file named .exe") << false << "/opt/.exe" << false;
        QTest::newRow("empty path") << false << QString() << false;
        QTest::newRow("packaged build option") << true << "morelimagetool" << true;
    }
    void packaged_build() {
        QFETCH(bool, built_packaged);
        QFETCH(QString, program);
        QFETCH(bool, packaged);
        QCOMPARE(startup::is_packaged_build(built_packaged, program), packaged);
    }

    void base_folder_data() {
        QTest::addColumn<bool>("packaged");
        QTest::addColumn<QString>("exe_dir");
        QTest::addColumn<bool>("source_exists");
        QTest::addColumn<QString>("expected");  // "source", "exe" or a literal
        QTest::newRow("development build uses the source tree") << false << "/x/build" << true << "source";
        // A development build whose source folder does not exist falls back to the executable's
        // folder.
        QTest::newRow("source tree gone") << false << "/x/build" << false << "/x/build";
        // The source folder exists in this row and is still passed over, because the build is
        // packaged.
        QTest::newRow("packaged uses the executable folder") << true << "/opt/morel" << true << "/opt/morel";
        QTest::newRow("no executable folder known") << true << QString() << true << ".";
    }
    void base_folder() {
        QFETCH(bool, packaged);
        QFETCH(QString, exe_dir);
        QFETCH(bool, source_exists);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        // "/gone" is never created, which gives a path that surely does not exist. The temporary
        // folder has to stay alive until the result is compared.
        const QString source = source_exists ? tmp.path() : tmp.path() + "/gone";
        const QString got = startup::resolve_base_folder(packaged, exe_dir, source);
        // The temporary path is not known when the rows are written, so the word "source" stands
        // for it; other values are compared as they are.
        QCOMPARE(got, expected == "source" ? source : expected);
    }

    void development_base_folder_holds_assets() {
        // The overload without arguments finds its inputs itself for the running test program, so
        // this passes when it settles on a folder that really contains the assets.
        QVERIFY(QFileInfo::exists(QDir(startup::resolve_base_folder()).filePath("assets/morel_splash2.png")));
        QVERIFY(QFileInfo::exists(QDir(startup::resolve_base_folder()).filePath("assets/morel.ico")));
    }

    // The logo is 100 px high at y 60, its left edge at floor((600 - w) / 2).
    void splash_logo_position_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("left");   // first logo column, clipped to 0
        QTest::addColumn<int>("right");  // last logo column, clipped to 599
        // (600 - 400) / 2 = 100 is the first column, and 100 + 400 - 1 = 499 the last.
        QTest::newRow("400x100 unscaled") << 400 << 100 << 100 << 499;
        // The logo would run from -200 to 799, so it fills the splash from edge to edge.
        QTest::newRow("1000x100 clipped evenly") << 1000 << 100 << 0 << 599;
        // 299 / 2 = 149.5 goes down to 149; the last column is 149 + 301 - 1 = 449.
        QTest::newRow("301 wide floors to 149") << 301 << 100 << 149 << 449;
        // Halved to a height of 100 it becomes 301 wide, hence the same columns as the row above.
        QTest::newRow("scaled from 602x200") << 602 << 200 << 149 << 449;
        // -101 / 2 = -50.5 floors to -51, where C++ integer division would give -50. The logo then
        // covers -51 to 649 and is cut on both sides.
        QTest::newRow("701 wide floors to -51") << 701 << 100 << 0 << 599;
        QTest::newRow("narrow 100x100") << 100 << 100 << 250 << 349;
    }
    void splash_logo_position() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, left);
        QFETCH(int, right);
        QTemporaryDir dir;
        const QImage splash = startup::render_splash("Morel Image Tool", write_logo(dir, w, h));
        QCOMPARE(splash.size(), QSize(600, 300));
        // Halfway down the logo, well away from its upper and lower edges.
        const int y = 110;
        QVERIFY(is_red(splash.pixel(left, y)));
        QVERIFY(is_red(splash.pixel(right, y)));
        // A clipped logo has no column outside it on that side, and asking for column -1 or 600
        // would read outside the image.
        if (left > 0) QVERIFY(!is_red(splash.pixel(left - 1, y)));
        if (right < 599) QVERIFY(!is_red(splash.pixel(right + 1, y)));
        // Column 300 lies inside the logo in all rows, even the narrowest (250 to 349). Rows 60 to
        // 159 make the 100 pixels of height.
        QVERIFY(is_red(splash.pixel(300, 60)));
        QVERIFY(is_red(splash.pixel(300, 159)));
        QVERIFY(!is_red(splash.pixel(300, 59)));
        QVERIFY(!is_red(splash.pixel(300, 160)));
    }

    void splash_without_logo_data() {
        QTest::addColumn<QString>("logo");
        QTest::newRow("missing file") << "missing.png";
        QTest::newRow("not an image") << "junk.png";
    }
    void splash_without_logo() {
        QFETCH(QString, logo);
        QTemporaryDir dir;
        // Written for both rows; "missing.png" is never created, so one row fails on opening and
        // the other on decoding.
        testenv::write_file(dir.filePath("junk.png"), "not a picture");
        const QImage splash = startup::render_splash("Morel Image Tool", dir.filePath(logo));
        // Every third pixel is enough to hit anything drawn where the logo would be, with a ninth
        // of the comparisons.
        for (int y = 0; y < 175; y += 3) {
            for (int x = 0; x < 600; x += 3) QCOMPARE(splash.pixel(x, y), QColor("#0a0a0a").rgb());
        }
        // The three text lines are drawn below.
        bool title_drawn = false;
        // One differing pixel on row 200 will do, since the exact shape of the letters depends on
        // the fonts of the machine.
        for (int x = 0; x < 600 && !title_drawn; ++x) title_drawn = splash.pixel(x, 200) != QColor("#0a0a0a").rgb();
        QVERIFY(title_drawn);
    }

    void record_format_data() {
        QTest::addColumn<QTime>("time");
        // The level travels through the table as an int and is cast back in record_format.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning hour padded") << QTime(9, 5, 3) << int(Level::Info) << "09:05:03 [INFO] n: m";
        QTest::newRow("critical") << QTime(23, 59, 59) << int(Level::Critical) << "23:59:59 [CRITICAL] n: m";
        QTest::newRow("warning") << QTime(0, 0, 0) << int(Level::Warning) << "00:00:00 [WARNING] n: m";
        QTest::newRow("error") << QTime(12, 0, 1) << int(Level::Error) << "12:00:01 [ERROR] n: m";
    }
    void record_format() {
        QFETCH(QTime, time);
        QFETCH(int, level);
        QFETCH(QString, expected);
        QCOMPARE(startup::format_record(time, Level(level), "n", "m"), expected);
    }

    void log_file_name() {
        // The prefix is used as given, with its trailing underscore; month and day are padded to
        // two digits.
        QCOMPARE(startup::daily_log_file_name("morel_", QDate(2024, 5, 17)), QString("morel_2024-05-17.log"));
        QCOMPARE(startup::daily_log_file_name("morel_imgmgr_", QDate(2024, 1, 2)),
                 QString("morel_imgmgr_2024-01-02.log"));
    }

    // Records append to the day's file; Qt's own messages land there too,
    // debug ones do not; a second opening appends rather than truncates.
    void daily_log_collects_records() {
        const QString path = startup::open_daily_log("morel_");
        QCOMPARE(path, QDir(paths::LOG_DIR()).filePath(startup::daily_log_file_name("morel_", QDate::currentDate())));
        startup::log_record(Level::Info, "morel.test", "first run");
        qCWarning(lcStartupTest) << "a library warning";
        qCDebug(lcStartupTest) << "debug detail";

        // Same prefix on the same day, so the path must be the same and "first run" must survive
        // this call.
        QCOMPARE(startup::open_daily_log("morel_"), path);
        startup::log_record(Level::Info, "morel.test", "second run");
        // A message without a category of its own is logged under the name "root".
        qWarning("root warning");

        const QString text = read_text(path);
        // With the multiline option ^ and $ match at each line, so the record must fill a whole
        // line. The time is checked for its form only.
        const QRegularExpression first(R"(^\d\d:\d\d:\d\d \[INFO\] morel\.test: first run$)",
                                       QRegularExpression::MultilineOption);
        QVERIFY2(first.match(text).hasMatch(), qPrintable(text));
        QVERIFY(text.contains("[WARNING] morel.test: a library warning"));
        QVERIFY(text.contains("[WARNING] root: root warning"));
        QVERIFY(!text.contains("debug detail"));
        // A missing second record would give -1 here and fail as well.
        QVERIFY(text.indexOf("first run") < text.indexOf("second run"));
    }

    void uncaught_record_in_log() {
        const QString path = startup::open_daily_log("morel_handler_");
        error_reporting::ErrorInfo error;
        try {
            // Really thrown, because the current exception can be captured only while a handler is
            // active.
            throw std::logic_error("bad state");
        } catch (...) {
            error = error_reporting::capture_current_exception();
        }
        // Must be in place before the call: with false as its second argument handle_uncaught may
        // write nothing to standard error.
        testenv::StderrCapture capture;
        startup::handle_uncaught(error, false);
        QCOMPARE(capture.text(), QString());

        const QStringList lines = read_text(path).split('\n');
        // Gives -1 when no line matches; otherwise the report is looked for in the lines after
        // this one.
        const qsizetype at = lines.indexOf(QRegularExpression(R"(^\d\d:\d\d:\d\d \[CRITICAL\] morel\.uncaught: Uncaught exception$)"));
        QVERIFY2(at >= 0, qPrintable(lines.join('\n')));
        const QStringList report = lines.mid(at + 1);
        // Compares whole lines, so the type and message must stand on a line of their own.
        QVERIFY(report.contains("std::logic_error: bad state"));
    }

    void log_that_cannot_be_opened_throws_naming_the_file() {
        const QString name = startup::daily_log_file_name("morel_blocked_", QDate::currentDate());
        // A folder of that name makes opening fail whatever rights the user has.
        QVERIFY(QDir(paths::LOG_DIR()).mkpath(name));  // a folder where the file should go
        try {
            startup::open_daily_log("morel_blocked_");
            // Reached when nothing was thrown; it records the failure and leaves the slot.
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(name), e.what());
        }
    }

    void splash_is_shown() {
        auto splash = startup::show_startup_splash(*qApp, "Morel Image Tool — Image Manager");
        QVERIFY(splash->isVisible());
        QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(splash->pixmap().size(), QSize(600, 300));
    }

    // The splash closes when the window shows, or at once when it is showing.
    void splash_closes_when_the_window_shows_data() {
        QTest::addColumn<bool>("already_shown");
        QTest::newRow("shown later") << false;
        QTest::newRow("already shown") << true;
    }
    void splash_closes_when_the_window_shows() {
        QFETCH(bool, already_shown);
        auto splash = startup::show_startup_splash(*qApp, "Morel Image Tool");
        QWidget window;
        if (already_shown) window.show();
        startup::close_splash_when_shown(*splash, window);
        QCOMPARE(splash->isVisible(), !already_shown);
        // The event loop does not run before the next check, so the splash has to close during
        // show() itself. In the "already shown" row this call changes nothing.
        window.show();
        QVERIFY(!splash->isVisible());
        // The window going before the splash is harmless.
        if (!already_shown) {
            // Held by pointer so that it can be destroyed while the splash is still up.
            auto other = std::make_unique<QWidget>();
            auto second = startup::show_startup_splash(*qApp, "Morel Image Tool");
            startup::close_splash_when_shown(*second, *other);
            other.reset();
            // Destroying a window that never showed does not count as showing it, so the splash
            // stays.
            QVERIFY(second->isVisible());
        }
    }
};

MOREL_TEST_MAIN(TestStartup)
#include "test_startup.moc"
