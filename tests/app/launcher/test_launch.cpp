/*
 * Tests how the program chooses and starts one of its tools from the command line, from splitting
 * off the --launch option to the exit status of the finished process. The table-driven tests call
 * the launch functions directly with made-up arguments, environments and plugin lists, so their
 * results rest on the row and not on the machine. Other tests start the real executable at
 * MOREL_EXE_PATH with a changed environment, then look at its exit status, its standard error and
 * what it left on disk. The first test runs inside the test process itself, with a real main
 * window, splash and modal dialog, and checks the order of start-up steps.
 */
#include "app/launcher/launch.h"
#include "app/core/paths.h"
#include "app/core/prefs.h"
#include "app/ui/startup.h"
#include "app/launcher/ui_main.h"
#include "support/test_env.h"

#include <QDialog>
#include <QSplashScreen>
#include <QTimer>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

using launch::Target;

// Qt Test runs each private slot as a test, except that a slot named with the suffix _data fills
// the table for the slot of the same name, which then runs once per row. QFETCH finds a column by
// its name, and its type must be the one given to addColumn, so a renamed or retyped column has to
// change in both slots. A failing check macro returns from the function it stands in, so the lines
// after it do not run.
class TestLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // At start-up the update check goes out first and the splash is gone by
    // the time the welcome dialog shows, whatever the user does with it.
    void splash_gone_and_update_check_started_before_the_welcome() {
        paths::ensure_dirs();
        // The preference is switched on so that the welcome dialog has a reason to appear; the end
        // of the test switches it off again.
        prefs().set_show_welcome(true);
        auto splash = startup::show_startup_splash(*qApp, "Morel Image Tool");
        MainWindow window;
        QStringList order;
        // Starts as true, so only a poll that really saw the dialog with the splash hidden can
        // make the final check pass.
        bool splash_up_under_welcome = true;
        // A modal dialog runs its own event loop, in which timers still fire, so the poll can find
        // and close the dialog even while the code that opened it is blocked. The timer is
        // declared after everything its lambda captures by reference, so it is destroyed first and
        // cannot fire into dead variables.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Noted on every tick that finds a modal dialog, so a second dialog, or one that stays
            // open after reject(), would add a second "welcome" and break the exact comparison of
            // the order below.
            order << "welcome";
            splash_up_under_welcome = splash->isVisible();
            dialog->reject();
        });
        poll.start();
        // The update check is passed in as a callback, which lets the test note when it is called
        // instead of running a real check. A failing QCOMPARE inside the lambda leaves only the
        // lambda, but then "update check" is not added and the order comparison fails as well.
        launch::show_launcher_window(window, *splash, [&](QWidget* parent) {
            QCOMPARE(parent, &window);
            order << "update check";
        });
        QVERIFY(window.isVisible());
        QVERIFY(!splash->isVisible());
        // Keeps the event loop running for up to ten seconds, because the dialog may come up only
        // after show_launcher_window has returned.
        QTRY_VERIFY_WITH_TIMEOUT(order.contains("welcome"), 10000);
        QCOMPARE(order, (QStringList{"update check", "welcome"}));
        QVERIFY(!splash_up_under_welcome);
        prefs().set_show_welcome(false);
        window.close();
    }

    // Each row gives the arguments without the program name and the expected split: the value of
    // --launch, and the remaining arguments in their old order. An empty value means that no tool
    // was named, which the dispatch table below maps to the launcher.
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("unrecognised");

        QTest::newRow("no arguments") << QStringList{} << true << QString() << QStringList{};
        QTest::newRow("equals form") << QStringList{"--launch=crop2"} << true << "crop2" << QStringList{};
        QTest::newRow("two-argument form") << QStringList{"--launch", "image_manager"} << true << "image_manager"
                                           << QStringList{};
        // The option may be shortened down to "--l", and both the separate and the equals form
        // work with a shortened name.
        QTest::newRow("shortest prefix") << QStringList{"--l", "crop2"} << true << "crop2" << QStringList{};
        QTest::newRow("prefix with value") << QStringList{"--lau", "crop2", "--in_dir", "d"} << true << "crop2"
                                           << QStringList{"--in_dir", "d"};
        QTest::newRow("prefix equals form") << QStringList{"--launc=visual_editor"} << true << "visual_editor"
                                            << QStringList{};
        // One dash is not enough: "-l" and the word after it both stay in the remaining arguments.
        QTest::newRow("single dash is not the option") << QStringList{"-l", "crop2"} << true << QString()
                                                       << QStringList{"-l", "crop2"};
        // Shortening works in one direction only. "--launcher" is longer than the option, so it is
        // left alone together with its "x".
        QTest::newRow("longer name is not the option") << QStringList{"--launcher", "x"} << true << QString()
                                                       << QStringList{"--launcher", "x"};
        // Both occurrences are taken out of the remaining arguments, although only the second one
        // supplies the value.
        QTest::newRow("last one wins") << QStringList{"--launch", "visual_editor", "--launch=image_manager"} << true
                                       << "image_manager" << QStringList{};
        // An equals sign with nothing after it counts as a given, empty value and not as a missing
        // one, so parsing succeeds. A null and an empty QString compare equal, so the row accepts
        // either.
        QTest::newRow("empty value after equals") << QStringList{"--launch="} << true << QString() << QStringList{};
        QTest::newRow("order of the rest kept")
            << QStringList{"--workdir", "/p", "--launch", "rename_only", "--mode", "rename_only"} << true
            << "rename_only" << QStringList{"--workdir", "/p", "--mode", "rename_only"};
        QTest::newRow("help is passed on") << QStringList{"-h", "--launch=crop2", "--help"} << true << "crop2"
                                           << QStringList{"-h", "--help"};
        // "-5" begins with a dash but is still taken as the value, whereas "--pad" and "-h" in the
        // rows further down are options and leave --launch without one.
        QTest::newRow("negative number is a value") << QStringList{"--launch", "-5"} << true << "-5"
                                                    << QStringList{};
        // A bare "--" ends the search for the option. It is kept in the remaining arguments
        // itself, as is everything after it.
        QTest::newRow("after a bare double dash") << QStringList{"a", "--", "--launch", "crop2"} << true
                                                  << QString() << QStringList{"a", "--", "--launch", "crop2"};
        QTest::newRow("missing value at the end") << QStringList{"x", "--launch"} << false << QString()
                                                  << QStringList{"x"};
        QTest::newRow("missing value before an option") << QStringList{"--launch", "--pad", "3"} << false
                                                        << QString() << QStringList{};
        QTest::newRow("missing value before help") << QStringList{"--la", "-h"} << false << QString()
                                                   << QStringList{};
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(QString, value);
        QFETCH(QStringList, unrecognised);
        const launch::ParsedArgs parsed = launch::parse_launch_args(args);
        QCOMPARE(parsed.ok, ok);
        // For a refused command line only the error text is checked. It must name the full
        // "--launch" even when the user typed a prefix such as "--la". The value and unrecognised
        // columns of such rows are not compared.
        if (!ok) {
            QVERIFY(parsed.error.contains("--launch"));
            return;
        }
        QCOMPARE(parsed.value, value);
        QCOMPARE(parsed.unrecognised, unrecognised);
    }

    void dispatch_data() {
        QTest::addColumn<QString>("value");
        // The enum travels as an int, a type that Qt's metatype system already knows, so Target
        // needs no declaration of its own to serve as a column.
        QTest::addColumn<int>("target");
        QTest::newRow("image_manager") << "image_manager" << int(Target::ImageManager);
        QTest::newRow("visual_editor") << "visual_editor" << int(Target::VisualEditor);
        QTest::newRow("crop2") << "crop2" << int(Target::Crop2);
        // Three values share the target Slates, so the target alone does not tell which of them
        // was asked for.
        QTest::newRow("rename_only") << "rename_only" << int(Target::Slates);
        QTest::newRow("resize_only") << "resize_only" << int(Target::Slates);
        QTest::newRow("rename_resize") << "rename_resize" << int(Target::Slates);
        QTest::newRow("no value") << QString() << int(Target::Launcher);
        // Matching is exact: another letter case, a trailing blank or an unknown word gives the
        // launcher and not an error. Even "launcher" gets there only as an unknown value.
        QTest::newRow("other letter case") << "Image_Manager" << int(Target::Launcher);
        QTest::newRow("upper case script") << "CROP2" << int(Target::Launcher);
        QTest::newRow("unknown value") << "launcher" << int(Target::Launcher);
        QTest::newRow("value with blank") << "crop2 " << int(Target::Launcher);
    }
    void dispatch() {
        QFETCH(QString, value);
        QFETCH(int, target);
        QCOMPARE(int(launch::target_for(value)), target);
    }

    // Checks parse_launch_args and script_argv together: the program name stays first, the
    // --launch option disappears with its value, and the rest keeps its order.
    void script_command_line_data() {
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("crop with folder and pad")
            << QStringList{"/opt/morel/morelimagetool", "--launch=crop2", "--in_dir", "/d", "--pad", "10"}
            << QStringList{"/opt/morel/morelimagetool", "--in_dir", "/d", "--pad", "10"};
        QTest::newRow("slate value in the middle")
            << QStringList{"prog", "--workdir", "/p", "--launch", "rename_only", "--mode", "rename_only"}
            << QStringList{"prog", "--workdir", "/p", "--mode", "rename_only"};
        // The value of --launch is not turned into a --mode argument; a script receives a mode
        // only if the user typed one.
        QTest::newRow("resize_only without mode passes no mode")
            << QStringList{"prog", "--launch=resize_only", "--workdir", "/p"}
            << QStringList{"prog", "--workdir", "/p"};
        QTest::newRow("help goes to the script") << QStringList{"prog", "--launch=crop2", "-h"}
                                                 << QStringList{"prog", "-h"};
    }
    void script_command_line() {
        QFETCH(QStringList, argv);
        QFETCH(QStringList, expected);
        // The parser works on the arguments without the program name, so the first entry is cut
        // off here, while script_argv gets the full list and can put the name back. For {"prog",
        // "--launch=crop2", "-h"} the parser sees two entries and the result is {"prog", "-h"}.
        const auto parsed = launch::parse_launch_args(argv.mid(1));
        QVERIFY(parsed.ok);
        QCOMPARE(launch::script_argv(argv, parsed), expected);
    }

    void tool_errors_end_with_status_one_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("standard exception") << 0;
        QTest::newRow("other thrown value") << 1;
        QTest::newRow("plain return") << 2;
    }
    void tool_errors_end_with_status_one() {
        QFETCH(int, kind);
        // Has to exist before run_tool is called, so that the error text written during the call
        // is caught.
        testenv::StderrCapture capture;
        const int status = launch::run_tool([kind]() -> int {
            if (kind == 0) throw std::runtime_error("Missing input folder: /x/input");
            if (kind == 1) throw 42;
            // An arbitrary status that is neither 0 nor 1, to show that a tool's own return value
            // passes through unchanged and that nothing is written to standard error.
            return 7;
        });
        const QString err = capture.text();
        if (kind == 2) {
            QCOMPARE(status, 7);
            QVERIFY(err.isEmpty());
            return;
        }
        QCOMPARE(status, 1);
        // The text must give the exception's type in readable form as well as its message. A
        // thrown int has no message, so for it only the type name is expected.
        if (kind == 0) QVERIFY2(err.contains("std::runtime_error: Missing input folder: /x/input"), qPrintable(err));
        if (kind == 1) QVERIFY2(err.contains("int"), qPrintable(err));
    }

    // The image manager process makes its own log folder and day's log and
    // prepares none of the launcher's per-user folders.
    void image_manager_process_opens_its_own_log() {
        QTemporaryDir home;
        // Starts from the real environment, so that the child still finds its libraries, and then
        // moves the per-user locations into the temporary folder, where the test can look at them
        // without touching the user's own files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", home.path() + "/roaming");
        env.insert("LOCALAPPDATA", home.path() + "/local");
        env.insert("XDG_STATE_HOME", home.path() + "/state");
        env.insert("HOME", home.path() + "/home");
        // With the offscreen platform the process can open its window on a machine without a
        // display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(home.path());
        // The extra argument shows that an unknown option does not stop the image manager from
        // starting.
        proc.start(MOREL_EXE_PATH, {"--launch=image_manager", "--unknown-extra"});
        QVERIFY(proc.waitForStarted());
        const QString log_dir = home.path() + "/state/morelimagetool/logs";
        const QString log = log_dir + "/morel_imgmgr_" + QDate::currentDate().toString("yyyy-MM-dd") + ".log";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), 30000);
        // The process must still be running once the log exists; a log left behind by a process
        // that had already ended would not do.
        QCOMPARE(proc.state(), QProcess::Running);
        // The image manager would go on running, so it is ended by force. Waiting for its end
        // before listing the folder makes sure that it writes nothing more during the checks.
        proc.kill();
        proc.waitForFinished();
        // Its own state file may be written by then, nothing else.
        QStringList made = QDir(home.path() + "/state/morelimagetool").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The test does not depend on how far the process got: with or without the state file, the
        // list that remains must be exactly "logs".
        made.removeAll("image_manager_state.json");
        QCOMPARE(made, QStringList{"logs"});
        QCOMPARE(QDir(log_dir).entryList(QDir::Files), QStringList{QFileInfo(log).fileName()});
    }

    // The real executable: a missing value ends it before anything else.
    void missing_value_exits_two_and_touches_nothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("alone") << QStringList{"--launch"};
        QTest::newRow("before an option") << QStringList{"--launch", "--in_dir", "x"};
        QTest::newRow("prefix alone") << QStringList{"--l"};
    }
    void missing_value_exits_two_and_touches_nothing() {
        QFETCH(QStringList, args);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "HOME"}) {
            // Each location gets a path of its own below the temporary folder, for example HOME
            // becomes <home>/HOME, but none of these folders is created here. Whatever the process
            // creates there therefore shows up in the final listing.
            env.insert(name, home.path() + "/" + name);
        }
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(home.path());
        proc.start(MOREL_EXE_PATH, args);
        QVERIFY(proc.waitForFinished(30000));
        // A crash also yields an exit code, so a normal end is checked first; only then does the 2
        // mean that the program chose it.
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 2);
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        QVERIFY2(err.contains("usage:") && err.contains("--launch"), qPrintable(err));
        // Hidden entries are listed too, because per-user files often begin with a dot and would
        // otherwise go unnoticed.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
    }

    void missing_display_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("missing");
        QTest::newRow("nothing set") << QStringList{} << "" << "" << "" << true;
        QTest::newRow("X11 display") << QStringList{} << "" << ":0" << "" << false;
        QTest::newRow("Wayland display") << QStringList{} << "" << "" << "wayland-0" << false;
        // A display of the other kind does not help once a platform is named: xcb needs DISPLAY,
        // and wayland in the next row needs WAYLAND_DISPLAY.
        QTest::newRow("xcb asked without X11") << QStringList{} << "xcb" << "" << "wayland-0" << true;
        QTest::newRow("wayland asked without Wayland") << QStringList{} << "wayland" << ":0" << "" << true;
        // One usable entry in the list is enough. Wayland has no display here, but xcb can use
        // ":0", so nothing is missing.
        QTest::newRow("a list falls back") << QStringList{} << "wayland;xcb" << ":0" << "" << false;
        QTest::newRow("offscreen needs none") << QStringList{} << "offscreen" << "" << "" << false;
        // Whatever follows the colon is options for the platform and must not keep "offscreen"
        // from being recognised.
        QTest::newRow("platform with options") << QStringList{} << "offscreen:fontengine=freetype" << "" << "" << false;
        // The argument asks for xcb, which has no DISPLAY, so the display is missing although the
        // variable alone would have been fine.
        QTest::newRow("-platform beats the variable") << QStringList{"-platform", "xcb"} << "offscreen" << "" << "" << true;
        QTest::newRow("--platform offscreen") << QStringList{"--platform", "offscreen"} << "" << "" << "" << false;
    }
    void missing_display() {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, missing);
        // Built empty and not from the system environment, so the display of the machine running
        // the tests cannot change a result. An empty column leaves its variable unset instead of
        // setting it to an empty text.
        QProcessEnvironment env;
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        if (!wayland.isEmpty()) env.insert("WAYLAND_DISPLAY", wayland);
        const QString why = launch::missing_display(args, env);
        // The returned text is the answer as well: empty means that nothing is missing, otherwise
        // it is the message for the user.
        QCOMPARE(!why.isEmpty(), missing);
        if (missing) QVERIFY2(why.contains("needs a display"), qPrintable(why));
    }

    // A window system Qt has no plugin for is told before Qt would abort on
    // it; one of a list that is installed is enough.
    void unknown_platform_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM
        QTest::addColumn<QString>("named");     // empty: not refused; else the source named in the text
        QTest::newRow("bogus") << QStringList{} << "bogus" << "(QT_QPA_PLATFORM)";
        QTest::newRow("bogus with options") << QStringList{} << "bogus:size=10x10" << "(QT_QPA_PLATFORM)";
        // The argument wins over a valid variable, and the message must name the argument as the
        // source, so the user knows which setting to change.
        QTest::newRow("-platform bogus") << QStringList{"-platform", "bogus"} << "offscreen" << "(-platform)";
        QTest::newRow("a list of unknown ones") << QStringList{} << "bogus;other" << "(QT_QPA_PLATFORM)";
        QTest::newRow("an installed one in the list") << QStringList{} << "bogus;offscreen" << "";
        // Accepted without any DISPLAY in the environment: this check asks only whether the plugin
        // is installed, not whether a display can be reached.
        QTest::newRow("installed") << QStringList{} << "xcb" << "";
        QTest::newRow("letter case as Qt ignores it") << QStringList{} << "OffScreen" << "";
        QTest::newRow("nothing asked") << QStringList{} << "" << "";
    }
    void unknown_platform() {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(QString, named);
        QProcessEnvironment env;
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        // A fixed list stands in for the plugins of the machine. The message is expected to repeat
        // it in this order, joined by commas.
        const QStringList installed{"minimal", "offscreen", "wayland", "xcb"};
        const QString why = launch::unknown_platform(args, env, installed);
        if (named.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
        } else {
            QVERIFY2(why.contains("no window system \"") && why.contains(named) &&
                         why.contains("minimal, offscreen, wayland, xcb") && why.contains("--launch=crop2 --help"),
                     qPrintable(why));
        }
        // What is installed is not known: Qt is left to say.
        QVERIFY(launch::unknown_platform(args, env, {}).isEmpty());
    }

    // The plugins found are Qt's own, read from their metadata.
    void installed_platforms_are_found() {
        // Arguments and environment are empty, so of the values passed in only the path of the
        // executable can guide the search. The keys found are printed if the check fails.
        const QStringList keys = launch::installed_platforms(MOREL_EXE_PATH, {}, QProcessEnvironment());
        QVERIFY2(keys.contains("offscreen") && keys.contains("minimal"), qPrintable(keys.join(", ")));
    }

    // The real executable asked for a window system that does not exist
    // ends with status 1 and says so, not with Qt's abort.
    void bogus_platform_exits_one_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("launcher") << QStringList{};
        QTest::newRow("image manager") << QStringList{"--launch=image_manager"};
        QTest::newRow("visual editor") << QStringList{"--launch=visual_editor"};
    }
    // Covers the unknown platform from end to end: the refusal has to come before any per-user
    // folder is made, and the text must also offer an installed platform such as offscreen.
    void bogus_platform_exits_one() {
        QFETCH(QStringList, args);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "bogus");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "HOME"})
            env.insert(name, home.path() + "/" + name);
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.start(MOREL_EXE_PATH, args);
        QVERIFY(proc.waitForFinished(30000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 1);
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        QVERIFY2(err.contains("no window system \"bogus\" (QT_QPA_PLATFORM)") && err.contains("offscreen"),
                 qPrintable(err));
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // A display that is named but does not answer is told before Qt would
    // abort on it; Wayland or another platform in the list is left to Qt.
    void unreachable_display_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("cause");  // empty: not refused
        // The rows with ":987" rely on no display server running under that number.
        QTest::newRow("no server there") << QStringList{} << "" << ":987" << "" << "no display server answers";
        // Wayland is set but was not asked for, so it does not count as a way out; in the row
        // without a named platform further down it does.
        QTest::newRow("xcb asked") << QStringList{} << "xcb" << ":987" << "wayland-0" << "no display server answers";
        // A name that cannot be read as a display gets a cause of its own, apart from a
        // well-formed name that nobody answers.
        QTest::newRow("not a display name") << QStringList{} << "" << "no-such-display" << "" << "not the name of a display";
        QTest::newRow("Wayland to fall back on") << QStringList{} << "" << ":987" << "wayland-0" << "";
        QTest::newRow("a list") << QStringList{} << "xcb;offscreen" << ":987" << "" << "";
        QTest::newRow("offscreen") << QStringList{"-platform", "offscreen"} << "" << ":987" << "" << "";
    }
    void unreachable_display() {
        QFETCH(QStringList, args);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, cause);
        QProcessEnvironment env;
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        // Set in every row, unlike the other two variables, since this check is about a display
        // that is named; an absent one is the matter of missing_display.
        env.insert("DISPLAY", display);
        if (!wayland.isEmpty()) env.insert("WAYLAND_DISPLAY", wayland);
        const QString why = launch::unreachable_display(args, env);
        if (cause.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
        } else {
            QVERIFY2(why.contains("cannot open the display \"" + display + "\"") && why.contains(cause) &&
                         why.contains("--launch=crop2 --help"),
                     qPrintable(why));
        }
    }

    // The real executable with DISPLAY naming a display nobody serves ends
    // with status 1 and the reason, not with Qt's abort.
    void dead_display_exits_one() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With either variable left over from the test environment, the process could pick another
        // platform or fall back on Wayland and would not have to fail on the dead display.
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", ":987");
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.start(MOREL_EXE_PATH, QStringList{"--launch=image_manager"});
        QVERIFY(proc.waitForFinished(30000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 1);
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        QVERIFY2(err.contains("cannot open the display \":987\""), qPrintable(err));
    }

    // The real executable without a display: every value that opens a window
    // says so and ends with status 1, creating no per-user folder.
    void no_display_exits_one_and_creates_nothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("launcher") << QStringList{};
        QTest::newRow("image manager") << QStringList{"--launch=image_manager"};
        QTest::newRow("visual editor") << QStringList{"--launch", "visual_editor"};
        // "Crop2" does not match "crop2" exactly, so it leads to the launcher, which opens a
        // window and needs a display like the other rows.
        QTest::newRow("mistyped value") << QStringList{"--launch=Crop2"};
        // Without a script named by --launch, these options need a display as well, so they end
        // with status 1 here instead of printing their text.
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("--help") << QStringList{"--help"};
    }
    void no_display_exits_one_and_creates_nothing() {
        QFETCH(QStringList, args);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both display variables and the platform choice must go; an offscreen setting inherited
        // from the test run would let the process start normally.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        // TMPDIR is redirected too, so temporary files left behind by the process would also
        // appear in the listing at the end.
        for (const char* name : {"APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "HOME", "TMPDIR"}) {
            env.insert(name, home.path() + "/" + name);
        }
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(home.path());
        proc.start(MOREL_EXE_PATH, args);
        QVERIFY(proc.waitForFinished(30000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 1);
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        QVERIFY2(err.contains("needs a display") && err.contains("--launch=crop2 --help"), qPrintable(err));
        // "Reinstalling" is a word from Qt's own message when no platform plugin can be started.
        // Its absence shows that the program gave its reason before Qt got that far.
        QVERIFY2(!err.contains("Reinstalling"), qPrintable(err));
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included here, after the class definition it refers to.
MOREL_TEST_MAIN(TestLaunch)
#include "test_launch.moc"
