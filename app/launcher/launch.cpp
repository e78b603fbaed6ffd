/*
 * Turns the command line into one target and runs it to its exit status. main() parses the
 * arguments first; for a target that opens windows it then asks, cheapest question first, whether
 * Qt could reach a window system, and prints the reason if not. Those checks work from the
 * arguments and an environment handed to them, so they can run before any Qt application object
 * exists. The chosen entry runs inside run_tool(), which turns an escaping exception into status
 * 1. The scripts get a command line without the launch option, while the window tools and the
 * launcher get argc and argv as they came.
 */
#include "app/launcher/launch.h"

#include "app/core/error_reporting.h"
#include "app/imagemgr/image_manager.h"
#include "app/core/paths.h"
#include "app/platform/console.h"
#include "app/platform/display_probe.h"
#include "app/ui/startup.h"
#include "app/launcher/ui_main.h"
#include "app/launcher/updater.h"
#include "app/core/version.h"
#include "app/visual_editor/main.h"
#include "tools/crop_from_alphaC_C_bg.h"
#include "tools/rename_and_resize_from_slates.h"
#include "tools/script_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSplashScreen>

namespace launch {

namespace {

const QString kOption = QStringLiteral("--launch");
// At four bytes a pixel, 2048 MB admits about 536 million pixels, or an image of some 23,170 by
// 23,170.
constexpr int kImageAllocationLimitMb = 2048;

// An option name the parser takes for `--launch`: "--l" up to the full name.
bool names_launch(const QString& name) {
    // The length test keeps out the empty string, "-" and "--", which are prefixes of the option
    // too and would pass startsWith() alone. "--la" is accepted; "--launcher" is longer than the
    // option and is not.
    return name.size() >= 3 && kOption.startsWith(name);
}

// An argument that reads as an option rather than as a value: a leading "-"
// (but not "-" alone, a negative number, or text with a blank in it).
bool looks_like_option(const QString& arg) {
    if (!arg.startsWith(QLatin1Char('-')) || arg == QStringLiteral("-")) return false;
    // Matches "-5", "-.5" and "-1.25", which therefore count as values. "-5." and "-1e3" do not
    // match and read as options.
    static const QRegularExpression negative_number(QStringLiteral(R"(^-\d+$|^-\d*\.\d+$)"));
    if (negative_number.match(arg).hasMatch()) return false;
    if (arg.contains(QLatin1Char(' '))) return false;
    return true;
}

int run_launcher(int argc, char** argv) {
    paths::ensure_dirs();
    paths::clear_temp();
    paths::purge_old_logs();

    // Qt needs its application object before any widget, so this comes ahead of the splash and the
    // window. Declared outside the try block, it also outlives the window.
    startup::MorelApplication app(argc, argv);
    const auto splash = startup::show_startup_splash(app, QString::fromUtf8(version::APP_NAME));
    startup::open_daily_log(QStringLiteral("morel_"));

    const bool is_frozen = startup::is_packaged_build();
    if (is_frozen) error_reporting::start_error_reporting();
    app.set_uncaught_handler(
        [is_frozen](const error_reporting::ErrorInfo& error) { startup::handle_uncaught(error, is_frozen); });

    try {
        // Built inside the try block so that an exception from its constructor reaches the handler
        // below, and destroyed on leaving the block, while the application object still exists.
        MainWindow window;
        show_launcher_window(window, *splash, [](QWidget* parent) { updater::start_update_check(parent); });
        return app.exec();
    } catch (...) {
        // The uncaught-exception path of the window's construction and of what
        // runs outside notify(): reported, not left to terminate.
        startup::handle_uncaught(error_reporting::capture_current_exception(), is_frozen);
        return 1;
    }
}

}  // namespace

void show_launcher_window(QWidget& window, QSplashScreen& splash, const std::function<void(QWidget*)>& start_check) {
    // Arranged ahead of show(), because the closing hangs on the window being shown.
    startup::close_splash_when_shown(splash, window);
    // An empty function is allowed and skips the check; calling it would throw
    // std::bad_function_call.
    if (start_check) start_check(&window);
    window.show();
}

int run_tool(const std::function<int()>& entry) {
    try {
        return entry();
    } catch (...) {
        // `entry` is a batch tool's main (libvips, JSON, std::bad_alloc, its own
        // callbacks): whatever it throws ends in the report and status 1.
        startup::print_uncaught(error_reporting::capture_current_exception());
        return 1;
    }
}

ParsedArgs parse_launch_args(const QStringList& args) {
    ParsedArgs out;
    // Walks by index because the two-word form uses up two arguments. For "--launch=crop2 -x --la
    // image_manager" the value ends as "image_manager" and "-x" is the one argument handed back.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QStringLiteral("--")) {
            // The "--" itself is handed back along with what follows it; a value found earlier
            // stays in force.
            out.unrecognised += args.mid(i);
            break;
        }
        // Splits at the first "=", so "--launch=a=b" gives the value "a=b". "--launch=" gives an
        // empty value without an error, which target_for() maps to the launcher.
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? arg.left(eq) : arg;
        if (!arg.startsWith(QStringLiteral("--")) || !names_launch(name)) {
            out.unrecognised << arg;
            continue;
        }
        if (eq >= 0) {
            out.value = arg.mid(eq + 1);
            continue;
        }
        // The bounds test comes first, so the next argument is read only if there is one.
        // "--launch -5" takes "-5" as the value, while "--launch --help" is an error.
        if (i + 1 >= args.size() || looks_like_option(args[i + 1])) {
            out.ok = false;
            out.error = QStringLiteral("argument --launch: expected one argument");
            return out;
        }
        // The increment steps over the value, which would otherwise be parsed again as an argument
        // of its own.
        out.value = args[++i];
    }
    return out;
}

Target target_for(const QString& value) {
    if (value == QStringLiteral("image_manager")) return Target::ImageManager;
    if (value == QStringLiteral("visual_editor")) return Target::VisualEditor;
    if (value == QStringLiteral("crop2")) return Target::Crop2;
    // Three values lead to one script. Its command line leaves the launch value out, so it starts
    // alike for each of them.
    if (value == QStringLiteral("rename_only") || value == QStringLiteral("resize_only") ||
        value == QStringLiteral("rename_resize")) {
        return Target::Slates;
    }
    return Target::Launcher;
}

QStringList script_argv(const QStringList& argv, const ParsedArgs& parsed) {
    // value(0) yields an empty string for an empty list, where indexing would be out of range; the
    // program's place at the front is thus kept in either case.
    return QStringList{argv.value(0)} + parsed.unrecognised;
}

namespace {

// The platform asked for by -platform or QT_QPA_PLATFORM, as written.
QString requested_platform(const QStringList& args, const QProcessEnvironment& env) {
    // The variable is the starting value and an argument replaces it, the last one winning. The
    // loop stops one short of the end, so a trailing "-platform" with nothing after it is ignored.
    QString requested = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("-platform") || args[i] == QStringLiteral("--platform")) requested = args[i + 1];
    }
    return requested;
}

// A list ("wayland;xcb") is tried in order; options follow a colon.
QStringList platform_candidates(const QString& requested) {
    // "wayland;xcb:opt" gives "wayland" and "xcb". An empty request gives an empty list, which the
    // callers take as nothing asked for.
    QStringList candidates;
    for (const QString& entry : requested.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        candidates << entry.section(QLatin1Char(':'), 0, 0).trimmed();
    return candidates;
}

const char* const kNoDisplayHint =
    "Start it from a desktop session. The batch scripts run without one: "
    "--launch=rename_resize --help, --launch=crop2 --help.";

}  // namespace

QString missing_display(const QStringList& args, const QProcessEnvironment& env) {
    const QString requested = requested_platform(args, env);
    const bool x11 = !env.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    const QStringList candidates = platform_candidates(requested);
    // With nothing asked for, either display will do. Otherwise one usable candidate is enough:
    // "wayland;xcb" with DISPLAY alone set fails on the first and passes on the second. Leaving
    // the loop means that each candidate needs a display that is not set.
    if (candidates.isEmpty()) {
        if (x11 || wayland) return {};
    } else {
        for (const QString& name : std::as_const(candidates)) {
            if (name == QStringLiteral("xcb")) {
                if (x11) return {};
            } else if (name.startsWith(QStringLiteral("wayland"))) {
                if (wayland) return {};
            } else {
                return {};  // offscreen, minimal, a framebuffer, VNC: no display server needed
            }
        }
    }
    // Both texts go into one arg() call, which fills the places in a single pass, so a "%1" inside
    // the requested name is not replaced in turn.
    return QStringLiteral("%1 needs a display to open its windows, and none is set (no DISPLAY or WAYLAND_DISPLAY%2). ")
               .arg(QString::fromUtf8(version::APP_NAME),
                    requested.isEmpty() ? QString() : QStringLiteral(" for the platform \"%1\"").arg(requested)) +
           QLatin1String(kNoDisplayHint);
}

QString unknown_platform(const QStringList& args, const QProcessEnvironment& env, const QStringList& installed) {
    // With no known plugins there is nothing to compare against, and the start is left to Qt.
    if (installed.isEmpty()) return {};
    const QString requested = requested_platform(args, env);
    const QStringList candidates = platform_candidates(requested);
    if (candidates.isEmpty()) return {};
    for (const QString& name : candidates)
        if (installed.contains(name, Qt::CaseInsensitive)) return {};
    // A request that differs from the variable can only have come from the arguments. When both
    // say the same, the message names the variable.
    const bool from_args = requested != env.value(QStringLiteral("QT_QPA_PLATFORM"));
    const QString source = from_args ? QStringLiteral("-platform") : QStringLiteral("QT_QPA_PLATFORM");
    return QStringLiteral("%1 cannot open its windows: no window system \"%2\" (%3) is installed for Qt; the ones "
                          "installed are: %4. Name one of those, or leave %3 out. The batch scripts run without "
                          "one: --launch=rename_resize --help, --launch=crop2 --help.")
        .arg(QString::fromUtf8(version::APP_NAME), requested, source, installed.join(QStringLiteral(", ")));
}

QStringList installed_platforms(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QStringList folders;
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QStringLiteral("-platformpluginpath") || args[i] == QStringLiteral("--platformpluginpath"))
            folders << args[i + 1].split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << env.value(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& library : QCoreApplication::libraryPaths()) folders << library + QStringLiteral("/platforms");
    // main() calls this before an application object exists, when Qt's library paths do not yet
    // include the program's folder, so that folder is added from the program path.
    if (!program.isEmpty()) folders << QFileInfo(program).absolutePath() + QStringLiteral("/platforms");

    static const QString kInterface = QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface");
    QStringList keys;
    const auto take = [&](const QJsonObject& meta) {
        // Compared by its beginning, because Qt ends the interface id with a version. Plugins of
        // other kinds found in these folders are dropped here.
        if (!meta.value(QStringLiteral("IID")).toString().startsWith(kInterface)) return;
        for (const QJsonValue& key : meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray())
            if (!key.toString().isEmpty() && !keys.contains(key.toString(), Qt::CaseInsensitive)) keys << key.toString();
    };
    // Plugins linked into the program have no file to find, so they are asked for separately. A
    // key met again in a folder is not added twice, and the first spelling is kept.
    for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins()) take(plugin.metaData());
    for (const QString& folder : std::as_const(folders)) {
        // A folder that does not exist lists no files, so the guessed folders need no test of
        // their own.
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            if (!QLibrary::isLibrary(file.fileName())) continue;
            // The metadata is read from the file; the plugin is not loaded.
            take(QPluginLoader(file.absoluteFilePath()).metaData());
        }
    }
    keys.sort(Qt::CaseInsensitive);
    return keys;
}

QString unreachable_display(const QStringList& args, const QProcessEnvironment& env) {
    const QStringList candidates = platform_candidates(requested_platform(args, env));
    const QString display = env.value(QStringLiteral("DISPLAY"));
    // Only where X is the one way the toolkit will try: a Wayland display,
    // or another platform in the list, is left to the toolkit to fall back on.
    const bool x_only = candidates.isEmpty() ? env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
                                             : candidates == QStringList{QStringLiteral("xcb")};
    // An unset DISPLAY is the case missing_display() reports, and main() asks that first.
    if (!x_only || display.isEmpty()) return {};
    const QString cause = platform::x_display_unreachable(display);
    if (cause.isEmpty()) return {};
    return QStringLiteral("%1 cannot open the display \"%2\" (DISPLAY): %3. ")
               .arg(QString::fromUtf8(version::APP_NAME), display, cause) +
           QLatin1String(kNoDisplayHint);
}

QString usage_text(const QString& program, const QString& error) {
    // The folder is dropped: "/opt/bin/tool" is shown as "tool" in both lines of the text.
    const QString prog = QFileInfo(program).fileName();
    return QStringLiteral("usage: %1 [--launch LAUNCH]\n%1: error: %2").arg(prog, error);
}

int main(int argc, char** argv) {
    QStringList argv_list;
    for (int i = 0; i < argc; ++i) argv_list << QString::fromLocal8Bit(argv[i]);

    const ParsedArgs parsed = parse_launch_args(argv_list.mid(1));
    if (!parsed.ok) {
        platform::print_error_line(usage_text(argv_list.value(0), parsed.error));
        return 2;
    }
    // Camera-sized images exceed Qt's default reading limit.
    QImageReader::setAllocationLimit(kImageAllocationLimitMb);

    const Target target = target_for(parsed.value);
    // The scripts open no windows and must stay usable without a desktop, so they skip the checks.
    if (target != Target::Crop2 && target != Target::Slates) {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The plugins' metadata is read only when a window system is named.
        QString why;
        if (!platform_candidates(requested_platform(argv_list.mid(1), env)).isEmpty())
            why = unknown_platform(argv_list.mid(1), env,
                                   installed_platforms(argv_list.value(0), argv_list.mid(1), env));
        // Each check runs only while no reason has been found, so the first reason is the one
        // printed, and the X display is contacted only after the variables have passed.
        if (why.isEmpty()) why = missing_display(argv_list.mid(1), env);
        if (why.isEmpty()) why = unreachable_display(argv_list.mid(1), env);
        if (!why.isEmpty()) {
            platform::print_error_line(QFileInfo(argv_list.value(0)).fileName() + QStringLiteral(": ") + why);
            return 1;
        }
    }

    switch (target) {
    case Target::ImageManager:
        return run_tool([&] { return image_manager::main(argc, argv); });
    case Target::VisualEditor:
        return run_tool([&] { return visual_editor::main(argc, argv); });
    case Target::Crop2:
        return run_tool([&] { return crop_from_alphaC_C_bg::main(script_argv(argv_list, parsed)); });
    case Target::Slates:
        // Every output is committed and its line written when the script returns.
        script_support::end_process(
            run_tool([&] { return rename_and_resize_from_slates::main(script_argv(argv_list, parsed)); }));
    case Target::Launcher:
        break;
    }
    // run_launcher() has its own handler for the window; this outer one catches what is thrown
    // before it, such as by the folder set-up or the opening of the log.
    return run_tool([&] { return run_launcher(argc, argv); });
}

}  // namespace launch
