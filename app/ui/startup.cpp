/*
 * Covers the program's launch and its last line of error handling: base folder, icon, splash, the
 * day's log and exceptions that escape event handlers. The log is one file behind a mutex;
 * open_daily_log has to open it before log_record can write, and also routes Qt's own messages
 * into it. MorelApplication::notify turns an escaped exception into an ErrorInfo and passes it to
 * the installed handler, which prints it unless another was set. handle_uncaught logs such an
 * error and can send it on. The packaged-build and base-folder decisions each have a form that
 * takes its inputs as arguments and one that collects them from the running program.
 */
#include "app/ui/startup.h"

#include "app/core/paths.h"
#include "app/platform/console.h"
#include "app/core/version.h"
#include "app/platform/exception_text.h"
#include "app/ui/styles/file_styles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMutex>
#include <QMutexLocker>
#include <QPalette>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSplashScreen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace startup {

// ---- packaged build and base folder ----

namespace {

// The final extension of the last path component, leading dots ignored
// (".exe" alone has none).
QString final_extension(const QString& path) {
    // Accepts both separators on any platform. With neither present this is -1, and mid(0) below
    // takes the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    qsizetype first = 0;
    while (first < name.size() && name[first] == QLatin1Char('.')) ++first;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the leading ones: "Tool.EXE" gives ".EXE", while "..exe" has first
    // at 2 and its last dot at 1, so it gives nothing.
    return dot > first ? name.mid(dot) : QString();
}

QString program_path() {
    // The argument list exists only with an application object, and value(0) yields an empty
    // string if the list is empty.
    return QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
}

// Fixed when the program is built, by whether MOREL_PACKAGED_BUILD is defined.
constexpr bool kBuiltPackaged =
#ifdef MOREL_PACKAGED_BUILD
    true;
#else
    false;
#endif

}  // namespace

bool is_packaged_build(bool built_packaged, const QString& program_path) {
    return built_packaged || final_extension(program_path).toLower() == QStringLiteral(".exe");
}

bool is_packaged_build() {
    return is_packaged_build(kBuiltPackaged, program_path());
}

QString resolve_base_folder(bool packaged, const QString& executable_dir, const QString& source_dir) {
    // The source folder is a path compiled into the program, so it counts only if it is a folder
    // on the machine running it.
    if (!packaged && !source_dir.isEmpty() && QFileInfo(source_dir).isDir()) return source_dir;
    // "." is the current directory, the last resort when the executable's folder is unknown.
    return executable_dir.isEmpty() ? QStringLiteral(".") : executable_dir;
}

QString resolve_base_folder() {
    const QString exe_dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return resolve_base_folder(is_packaged_build(), exe_dir, QStringLiteral(MOREL_SOURCE_DIR));
}

// ---- assets ----

QIcon app_icon() {
    QIcon icon;
    // Each picture is registered with its own size, so Qt can choose a near match instead of
    // scaling one image for every use.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/morel/icons/morelimagetool_%1.png").arg(size), QSize(size, size));
    return icon;
}

// ---- splash ----

namespace {

void draw_line(QPainter& painter, const QString& color, int point_size, bool bold, const QRect& rect,
               const QString& text) {
    painter.setPen(QColor(color));
    QFont font(QStringLiteral("Segoe UI"), point_size, bold ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

QImage render_splash(const QString& title, const QString& logo_path) {
    QImage picture(SPLASH_WIDTH, SPLASH_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(QStringLiteral("#0a0a0a")));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // A missing or unreadable logo is no error: its space stays empty and the text is drawn in the
    // same place.
    if (!logo_path.isEmpty() && QFileInfo::exists(logo_path)) {
        const QImage logo(logo_path);
        if (!logo.isNull()) {
            // The height is always 100 and the width follows the proportions, so a 400 by 200 logo
            // becomes 200 by 100.
            const QImage scaled = logo.scaledToHeight(100, Qt::SmoothTransformation);
            // Floor, not truncation: a logo wider than the splash is clipped evenly.
            const int x = static_cast<int>(std::floor((SPLASH_WIDTH - scaled.width()) / 2.0));
            painter.drawImage(QPoint(x, 60), scaled);
        }
    }

    // The text rows start below the logo, which covers y 60 to 160. The rows take 180 to 220, 220
    // to 250 and 255 to 285.
    draw_line(painter, QStringLiteral("#ffffff"), 18, true, QRect(0, 180, SPLASH_WIDTH, 40), title);
    draw_line(painter, QStringLiteral("#cccccc"), 10, false, QRect(0, 220, SPLASH_WIDTH, 30),
              QStringLiteral("Version ") + QString::fromUtf8(version::APP_VERSION));
    draw_line(painter, QStringLiteral("#888888"), 9, false, QRect(0, 255, SPLASH_WIDTH, 30),
              QStringLiteral("Loading..."));
    // The painter refers to the picture, so it is ended before the picture is handed out.
    painter.end();
    return picture;
}

std::unique_ptr<QSplashScreen> show_startup_splash(QApplication& app, const QString& title) {
    const QString logo = QString::fromLatin1(SPLASH_LOGO_RESOURCE);
    auto splash = std::make_unique<QSplashScreen>(QPixmap::fromImage(render_splash(title, logo)),
                                                  Qt::WindowStaysOnTopHint);
    splash->show();
    // Lets the splash be painted now, even if the caller does not reach the event loop for a
    // while.
    app.processEvents();
    return splash;
}

namespace {

// Watches a window for its first show and then closes the splash it belongs to.
class SplashCloser : public QObject {
public:
    // The splash is the parent and so deletes this object, which keeps the reference to it valid
    // for as long as the closer lives.
    SplashCloser(QSplashScreen& splash, QWidget& window) : QObject(&splash), _splash(splash), _window(&window) {
        window.installEventFilter(this);
    }
    ~SplashCloser() override {
        // The pointer is null once the first show was handled or the window was destroyed, and
        // then there is no filter to remove.
        if (_window) _window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Show) {
            // Only the first show counts: with the filter gone and the pointer cleared, hiding and
            // showing the window again has no effect here.
            _window->removeEventFilter(this);
            _window = nullptr;
            _splash.close();
        }
        // False lets the event go on to the window, which still has to handle its own show.
        return false;
    }

private:
    QSplashScreen& _splash;
    QPointer<QWidget> _window;
};

}  // namespace

void close_splash_when_shown(QSplashScreen& splash, QWidget& window) {
    // A window that is already visible may send no further show event, and the splash would then
    // stay open.
    if (window.isVisible()) {
        splash.close();
        return;
    }
    new SplashCloser(splash, window);
}

// ---- day's log ----

namespace {

struct LogSink {
    QMutex mutex;
    QFile file;

    ~LogSink() {
        // The destructor body runs before the members are destroyed, so Qt stops calling the log
        // before its file and mutex are gone.
        qInstallMessageHandler(nullptr);
    }
};

LogSink& sink() {
    // Created on first use, which the language makes thread-safe, and kept until the program
    // exits.
    static LogSink s;
    return s;
}

const char* level_name(Level level) {
    switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Error: return "ERROR";
    case Level::Critical: return "CRITICAL";
    }
    return "INFO";
}

Level level_of(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return Level::Debug;
    case QtInfoMsg: return Level::Info;
    case QtWarningMsg: return Level::Warning;
    // The names shift by one here: Qt's critical is logged as Error, and only its fatal as
    // Critical.
    case QtCriticalMsg: return Level::Error;
    case QtFatalMsg: return Level::Critical;
    }
    return Level::Info;
}

void qt_message_to_log(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* category = context.category;
    // Qt gives messages without a category of their own the name "default"; these, and those with
    // none, are logged as "root".
    const QString name = (!category || std::strcmp(category, "default") == 0) ? QStringLiteral("root")
                                                                            : QString::fromUtf8(category);
    log_record(level_of(type), name, message);
}

}  // namespace

QString daily_log_file_name(const QString& prefix, const QDate& date) {
    return prefix + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

QString format_record(const QTime& time, Level level, const QString& name, const QString& message) {
    // A Warning from "net" saying "slow" at five past nine becomes "09:05:00 [WARNING] net: slow".
    return time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" [") + QLatin1String(level_name(level)) +
           QStringLiteral("] ") + name + QStringLiteral(": ") + message;
}

QString open_daily_log(const QString& prefix) {
    // The date is read once, so a program running past midnight keeps writing to the same file
    // until this is called again.
    const QString path = QDir(paths::LOG_DIR()).filePath(daily_log_file_name(prefix, QDate::currentDate()));
    LogSink& s = sink();
    {
        // QMutex is not recursive by default, so code in this block must not call log_record,
        // which takes the same lock.
        QMutexLocker lock(&s.mutex);
        // A second call may find the earlier file open, and a QFile must be closed before its name
        // changes.
        if (s.file.isOpen()) s.file.close();
        s.file.setFileName(path);
        // Append keeps what earlier runs wrote on the same day.
        if (!s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            throw std::runtime_error(
                QStringLiteral("could not open the log file %1: %2").arg(path, s.file.errorString()).toStdString());
        }
    }
    // Reached only once the file is open; a failed first call leaves Qt's own message output in
    // place.
    qInstallMessageHandler(qt_message_to_log);
    return path;
}

void log_record(Level level, const QString& name, const QString& message, const QString& report) {
    // Debug records are dropped here, so Qt's debug messages do not reach the file either.
    if (level == Level::Debug) return;
    LogSink& s = sink();
    QString text = format_record(QTime::currentTime(), level, name, message) + QLatin1Char('\n');
    if (!report.isEmpty()) text += report + QLatin1Char('\n');
    QMutexLocker lock(&s.mutex);
    // Records made before open_daily_log succeeds are dropped silently.
    if (!s.file.isOpen()) return;
    s.file.write(text.toUtf8());
    // Flushed after each record, so the last ones do not sit in the program's buffer if it ends
    // abruptly.
    s.file.flush();
}

// ---- uncaught errors ----

void handle_uncaught(const error_reporting::ErrorInfo& error, bool report_to_service) {
    try {
        log_record(Level::Critical, QStringLiteral("morel.uncaught"), QStringLiteral("Uncaught exception"),
                   error_reporting::format_report(error));
    } catch (...) {
        // The uncaught-exception path itself: the record may fail (memory,
        // the log file), and nothing may leave from here.
        platform::log_caught(QStringLiteral("could not write the uncaught exception to the log"));
    }
    // Outside the try block, so a failed log entry does not prevent the sending.
    if (report_to_service) error_reporting::send_event(error);
}

void print_uncaught(const error_reporting::ErrorInfo& error) {
    try {
        platform::print_error_line(error_reporting::format_report(error));
    } catch (...) {
        // The uncaught-exception path: printing may fail too, and must not throw on.
        platform::log_caught(QStringLiteral("could not print the uncaught exception"));
    }
}

MorelApplication::MorelApplication(int& argc, char** argv) : QApplication(argc, argv), _handler(print_uncaught) {
    // The desktop matches the windows to the installed entry and its icon by this name.
    setDesktopFileName(QStringLiteral(MOREL_APP_ID));
    setWindowIcon(app_icon());
    QPalette palette = QApplication::palette();
    file_styles::mend_placeholder_text(palette);
    // Set only if the mending changed something, since setting a palette makes Qt notify the
    // widgets.
    if (palette != QApplication::palette()) QApplication::setPalette(palette);
    file_styles::install_app_style();
}

void MorelApplication::set_uncaught_handler(Handler handler) {
    // An empty handler restores printing, so notify() always has something to call; calling an
    // empty std::function would throw.
    _handler = handler ? std::move(handler) : Handler(print_uncaught);
}

bool MorelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Any handler of any event: whatever it threw, of any type, is reported here
        // instead of ending the program.
        const error_reporting::ErrorInfo error = error_reporting::capture_current_exception();
        try {
            _handler(error);
        } catch (...) {
            // The handler is the caller's (set_uncaught_handler).
            platform::log_caught(QStringLiteral("the uncaught-exception handler failed"));
        }
        // Tells Qt that the event was not handled, and the event loop carries on.
        return false;
    }
}

}  // namespace startup
