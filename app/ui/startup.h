#pragma once
// Start-up pieces shared by the launcher and the image manager process: the
// packaged-build test, the base folder, the splash, the day's log, the
// launcher's handler of uncaught errors and the application object that keeps
// exceptions from crossing the event loop.
#include "app/core/error_reporting.h"

#include <QApplication>
#include <QDate>
#include <QIcon>
#include <QImage>
#include <QSplashScreen>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>

namespace startup {

// ---- packaged build and base folder ----

// True in the packaged build (a build option), or when the program path as
// passed ends in ".exe" (any letter case).
bool is_packaged_build();
bool is_packaged_build(bool built_packaged, const QString& program_path);

// The folder holding `assets`: the executable's folder in the packaged build;
// otherwise the source tree, or the executable's folder when the source tree
// is gone.
QString resolve_base_folder();
QString resolve_base_folder(bool packaged, const QString& executable_dir, const QString& source_dir);

// ---- assets ----

// The program's pictures are built into it, so a window finds them whatever
// the current folder and wherever the program is installed.
inline constexpr const char* SPLASH_LOGO_RESOURCE = ":/morel/morel_splash2.png";

// The program's icon at every size it is drawn (16 to 256 px), for windows.
QIcon app_icon();

// ---- splash ----

constexpr int SPLASH_WIDTH = 600;
constexpr int SPLASH_HEIGHT = 300;

// The 600 x 300 splash picture: dark background, the logo (when `logo_path`
// names a readable image) scaled to 100 px high and centred at y 60, then the
// title, "Version " + APP_VERSION and "Loading...".
QImage render_splash(const QString& title, const QString& logo_path);

// Draws the splash with the built-in logo (SPLASH_LOGO_RESOURCE), shows it on top of other windows and lets `app` paint it once.
// The caller hands it to close_splash_when_shown.
std::unique_ptr<QSplashScreen> show_startup_splash(QApplication& app, const QString& title);

// Closes `splash` as soon as `window` is shown (at once when it is already
// visible). Unlike QSplashScreen::finish it runs no event loop of its own, so
// nothing scheduled for the window (a start-up dialog) runs while the splash
// still stands over it.
void close_splash_when_shown(QSplashScreen& splash, QWidget& window);

// ---- day's log ----

enum class Level { Debug, Info, Warning, Error, Critical };

// "<prefix><yyyy-MM-dd>.log"
QString daily_log_file_name(const QString& prefix, const QDate& date);

// One record line: "HH:MM:SS [LEVEL] name: message".
QString format_record(const QTime& time, Level level, const QString& name, const QString& message);

// Opens today's log "<prefix><date>.log" in LOG_DIR for appending and makes
// it the one destination of the process's log, Qt's own messages included
// (level INFO: debug messages are dropped). Returns the file's path. Throws
// std::runtime_error naming the file and the cause when it cannot be opened.
QString open_daily_log(const QString& prefix);

// Writes one record (followed by `report` on the next lines, when given) to
// the day's log; nothing before open_daily_log. Any thread.
void log_record(Level level, const QString& name, const QString& message, const QString& report = QString());

// ---- uncaught errors ----

// The launcher's handler: a CRITICAL record "Uncaught exception" of the
// logger "morel.uncaught" followed by the report; then, when
// `report_to_service`, one event through the error-reporting client. Never
// throws, writes nothing to standard error and shows nothing.
void handle_uncaught(const error_reporting::ErrorInfo& error, bool report_to_service);

// The handler of the processes without a log: the report on standard error.
void print_uncaught(const error_reporting::ErrorInfo& error);

// The application object of every window process. An exception that escapes
// an event handler is caught here and handed to the process's handler
// (standard error unless another is installed); the event loop goes on.
class MorelApplication : public QApplication {
    Q_OBJECT
public:
    using Handler = std::function<void(const error_reporting::ErrorInfo&)>;

    MorelApplication(int& argc, char** argv);

    void set_uncaught_handler(Handler handler);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Handler _handler;
};

}  // namespace startup
