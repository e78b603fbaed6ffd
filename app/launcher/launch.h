#pragma once
// The program entry: reads `--launch` and either hands the whole process to a
// tool (image manager, visual editor, one of the two scripts) or runs the
// launcher. The parse and the dispatch table are pure functions so they can be
// checked without starting anything.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QSplashScreen;
class QWidget;

namespace launch {

// What a launch value starts.
enum class Target { Launcher, ImageManager, VisualEditor, Crop2, Slates };

struct ParsedArgs {
    bool ok = true;            // false: `--launch` had no value
    QString value;             // the last value given (empty when none)
    QStringList unrecognised;  // every other argument, in order
    QString error;             // the parser's complaint when !ok
};

// Parses the arguments after the program path. Knows `--launch` only, as
// "--launch=v" or "--launch v", also under any unique prefix from "--l"; the
// last occurrence wins; no help option; everything else is handed back.
// Everything from a bare "--" on is handed back unparsed.
ParsedArgs parse_launch_args(const QStringList& args);

// The six launch values, case-sensitive; anything else starts the launcher.
Target target_for(const QString& value);

// The command line a script sees: the program path, then the arguments the
// entry did not recognise.
QStringList script_argv(const QStringList& argv, const ParsedArgs& parsed);

// Why the window processes cannot start here, or empty when they can: the
// window system Qt would connect to (`-platform` among `args`, else
// QT_QPA_PLATFORM, else the desktop's X11 or Wayland) has no display named in
// `env`. Checked before anything is created, so a start without a desktop
// ends with this text and status 1 instead of Qt's abort.
QString missing_display(const QStringList& args, const QProcessEnvironment& env);

// Why the window processes cannot start here, or empty when they can: not
// one of the window systems asked for (`-platform` among `args`, else
// QT_QPA_PLATFORM) is among `installed`, the keys of Qt's platform plugins
// (compared as Qt compares them, regardless of letter case), so Qt would
// abort. Nothing asked for, or nothing known to be installed: empty.
QString unknown_platform(const QStringList& args, const QProcessEnvironment& env, const QStringList& installed);

// The keys of the platform plugins Qt would find for this process (the
// folders `-platformpluginpath`, QT_QPA_PLATFORM_PLUGIN_PATH, the library
// paths and the program's own folder name), sorted; read from the plugins'
// metadata, none of them loaded.
QStringList installed_platforms(const QString& program, const QStringList& args, const QProcessEnvironment& env);

// Empty unless X is the only window system Qt would try and the display named
// in DISPLAY does not answer (no server there, a mistyped name): then the text
// saying so, printed before Qt would abort on it.
QString unreachable_display(const QStringList& args, const QProcessEnvironment& env);

// The usage text printed (with `error`) when `--launch` lacks a value.
QString usage_text(const QString& program, const QString& error);

// Runs a tool's entry and returns its status; an exception that escapes it
// is reported on standard error and gives status 1.
int run_tool(const std::function<int()>& entry);

// Shows the launcher's main window: the update check (`start_check`, given
// the window) starts first, and the splash closes as the window shows, before
// any start-up dialog of the window can run.
void show_launcher_window(QWidget& window, QSplashScreen& splash, const std::function<void(QWidget*)>& start_check);

// The whole program: dispatch, then the tool or the launcher. Returns the
// process exit status (2 for a missing launch value, 1 for an error that
// escaped a tool or the launcher's start-up, or for a window process with no
// display).
int main(int argc, char** argv);

}  // namespace launch
