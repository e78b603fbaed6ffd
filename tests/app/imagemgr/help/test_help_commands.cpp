// The image manager's help: the dialog, the router and title rule, the
// not-found box, the web pages, Open Logs Folder for every candidate state,
// and the Feature Reference window's replacement and closing.
#include "app/imagemgr/help/help_commands.h"
#include "app/imagemgr/help/morel_feature_reference.h"
#include "app/core/paths.h"
#include "app/ui/ui_seam.h"
#include "app/core/version.h"
#include "support/modal_driver.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

// A desktop that cannot open anything.
class FailingSeam : public ui_seam::RecordingUiSeam {
public:
    // While set, each open_url() call reports failure; init() clears it so that one row's setting
    // does not reach the next.
    bool fail_open = false;
    // The call is recorded by the base class before the result is decided, so a failed open still
    // counts in calls and count("open_url"). The base's own return value is dropped; only
    // fail_open decides the result.
    bool open_url(const QUrl& url) override {
        RecordingUiSeam::open_url(url);
        return !fail_open;
    }
};

}  // namespace

// One seam serves the whole class. While it is installed, the message boxes and opened addresses
// of HelpCommands arrive in seam.calls instead of on the desktop, whereas the topic pages are real
// modal dialogs that drive_modals() has to catch. A test therefore checks two records: seen for
// dialogs and seam.calls for the rest.
class TestHelpCommands : public QObject {
    Q_OBJECT

    FailingSeam seam;
    // Held by pointer so that installing and removing the seam happen at set times, in
    // initTestCase() and cleanupTestCase(). It is declared after seam, so even without the cleanup
    // it would be destroyed before the object it points to.
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;

private Q_SLOTS:
    void initTestCase() { scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam); }
    void cleanupTestCase() { scoped.reset(); }
    // Qt Test runs this before every test function and every data row. The tests compare exact
    // call counts, so records left from an earlier row would break them.
    void init() {
        seam.reset();
        seam.fail_open = false;
    }

    // The dialog title comes from the key and the heading from the page, and the two can differ:
    // open_logs gives the title "Open Logs" over a page headed "Open Logs Folder".
    void topics_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::newRow("overview") << "overview" << "Overview" << "Image Manager";
        QTest::newRow("view_edit") << "view_edit" << "View Edit" << "Image Manager \u2014 View and Edit Images";
        QTest::newRow("open_logs") << "open_logs" << "Open Logs" << "Open Logs Folder";
        QTest::newRow("report_problem") << "report_problem" << "Report Problem" << "Report a Problem";
        QTest::newRow("check_updates") << "check_updates" << "Check Updates" << "Check for Updates";
    }
    void topics() {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        QMainWindow window;
        // Declared after the window it points to, so it is destroyed first.
        HelpCommands help(&window);
        // The view is handed only to the callback, so its properties are copied out while the
        // dialog is up and checked after drive_modals() returns.
        bool flags_ok = false;
        bool read_only = false;
        const auto seen = testenv::drive_modals([&] { help.show_help_topic(key); },
                                                [&](int, QDialog* d, QTextEdit* view) {
                                                    flags_ok = view->textInteractionFlags() ==
                                                               (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                                                    read_only = view->isReadOnly();
                                                    // On a mismatch this macro returns from the lambda
                                                    // only; the test is marked as failed, but the rest
                                                    // of topics() still runs.
                                                    QCOMPARE(d->parentWidget(), &window);
                                                });
        // This has to come before the uses of seen[0]: a failed comparison leaves the function, so
        // the index is never out of range.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, title);
        QCOMPARE(seen[0].size, QSize(760, 560));
        QCOMPARE(seen[0].button, QString("Close"));
        QVERIFY(seen[0].text.startsWith(heading));
        QVERIFY(flags_ok);
        QVERIFY(read_only);
        // A known topic uses the dialog alone, with no message box and no opened address.
        QCOMPARE(seam.calls.size(), 0);
    }

    // Underscores become spaces, the first letter of each word is raised and the others are
    // lowered, so "vIEW_eDIT" gives "View Edit". A digit also ends a word: in "page2go_x" the g
    // after the 2 is raised, giving "Page2Go X".
    void title_rule_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("one word") << "overview" << "Overview";
        QTest::newRow("two words") << "check_updates" << "Check Updates";
        QTest::newRow("mixed case") << "vIEW_eDIT" << "View Edit";
        QTest::newRow("digits end a word") << "page2go_x" << "Page2Go X";
        QTest::newRow("empty") << "" << "";
    }
    void title_rule() {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QCOMPARE(HelpCommands::title_for_key(key), title);
    }

    // Rows without an operation pass the key straight to show_help_topic(). The others call an
    // operation by name, and key is then the one its message must contain, which need not match
    // the name: action_help_user_manual reports "manual". The first rows show that lookup is
    // case-sensitive and that a launcher key is unknown here.
    void not_found_data() {
        QTest::addColumn<QString>("operation");  // an uncalled operation, or empty to pass `key`
        QTest::addColumn<QString>("key");
        QTest::newRow("capital O") << QString() << "Overview";
        QTest::newRow("empty key") << QString() << "";
        QTest::newRow("launcher key") << QString() << "image_manager_view_edit";
        QTest::newRow("quickstart") << "action_help_quickstart" << "quickstart";
        QTest::newRow("shortcuts") << "action_help_shortcuts" << "shortcuts";
        QTest::newRow("user manual") << "action_help_user_manual" << "manual";
        QTest::newRow("troubleshoot") << "action_help_troubleshoot" << "troubleshoot";
        QTest::newRow("about") << "action_help_about" << "about";
        QTest::newRow("batch resize") << "action_help_batch_resize" << "batch_resize";
    }
    void not_found() {
        QFETCH(QString, operation);
        QFETCH(QString, key);
        QMainWindow window;
        HelpCommands help(&window);
        // Run under the modal driver even though no dialog is expected, so that an unwanted one
        // shows up as an entry in seen.
        const auto seen = testenv::drive_modals([&] {
            if (operation.isEmpty())
                help.show_help_topic(key);
            else
                QVERIFY(QMetaObject::invokeMethod(&help, qPrintable(operation)));
        });
        QCOMPARE(seen.size(), 0);
        QCOMPARE(seam.calls.size(), 1);
        QCOMPARE(seam.calls[0].icon, QMessageBox::Information);
        QCOMPARE(seam.calls[0].args.value(0), QString("Help"));
        // For the empty key the text simply ends after the colon and space.
        QCOMPARE(seam.calls[0].args.value(1), "Help topic not found: " + key);
    }

    void web_pages_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::newRow("report a problem") << "action_help_report_problem" << "/support";
        QTest::newRow("check for updates") << "action_help_check_updates" << "/download";
    }
    void web_pages() {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QMainWindow window;
        HelpCommands help(&window);
        seam.fail_open = true;  // nothing is reported either way
        // The operation is looked up by name at run time, so renaming one still compiles;
        // invokeMethod() then returns false and the row fails here.
        QVERIFY(QMetaObject::invokeMethod(&help, qPrintable(operation)));
        // With the open failing, a single call proves that no warning box follows it, unlike
        // action_help_open_logs_folder(), which does report a failure.
        QCOMPARE(seam.calls.size(), 1);
        QCOMPARE(seam.calls[0].kind, QString("open_url"));
        QCOMPARE(seam.calls[0].args.value(0), QString::fromUtf8(version::WEBSITE_URL) + path);
    }

    // The rows fix the order of the candidates: the user's log folder, then logs and then app/logs
    // under the program folder. The first one that is a folder wins, so with all three present
    // "user" is opened. A plain file named logs is passed over and the search goes on to app/logs.
    void open_logs_data() {
        QTest::addColumn<QStringList>("folders");  // made under the sandbox: "user", "logs", "app/logs"
        QTest::addColumn<bool>("logs_is_file");
        QTest::addColumn<bool>("fail_open");
        QTest::addColumn<QString>("opened");       // the candidate opened, or empty
        QTest::newRow("none") << QStringList() << false << false << QString();
        QTest::newRow("a file named logs") << QStringList() << true << false << QString();
        QTest::newRow("file named logs, app/logs") << QStringList{"app/logs"} << true << false << "app/logs";
        QTest::newRow("program logs") << QStringList{"logs"} << false << false << "logs";
        QTest::newRow("app logs") << QStringList{"app/logs"} << false << false << "app/logs";
        QTest::newRow("both program folders") << QStringList{"logs", "app/logs"} << false << false << "logs";
        QTest::newRow("user logs first") << QStringList{"user", "logs", "app/logs"} << false << false << "user";
        QTest::newRow("open failure") << QStringList{"logs"} << false << true << "logs";
    }
    void open_logs() {
        QFETCH(QStringList, folders);
        QFETCH(bool, logs_is_file);
        QFETCH(bool, fail_open);
        QFETCH(QString, opened);
        QTemporaryDir tmp;
        const QString program = tmp.filePath("program");
        QVERIFY(QDir().mkpath(program));
        // The user's log folder lies outside tmp and would win over the other candidates, so it
        // has to be gone before a row sets up its own.
        QDir(paths::LOG_DIR()).removeRecursively();
        for (const QString& f : folders)
            QVERIFY(QDir().mkpath(f == "user" ? paths::LOG_DIR() : program + "/" + f));
        // No row asks for both a logs folder and a logs file, as they would need the same path.
        if (logs_is_file) testenv::write_file(program + "/logs", "not a folder");
        seam.fail_open = fail_open;

        QMainWindow window;
        HelpCommands help(&window);
        // The lambda holds program by reference; program is declared before help and so outlives
        // it.
        help.program_dir = [&] { return program; };
        // Stays at -1 if no dialog appears. A 0 means the dialog was up and no box had been
        // requested yet.
        int boxes_while_dialog = -1;
        const auto seen = testenv::drive_modals([&] { help.action_help_open_logs_folder(); },
                                                [&](int, QDialog*, QTextEdit*) { boxes_while_dialog = int(seam.calls.size()); });
        // In rows where nothing is opened this is just the program folder with a slash, and the
        // branch for them does not use it.
        const QString path = opened == "user" ? paths::LOG_DIR() : program + "/" + opened;
        if (opened.isEmpty()) {
            // The Open Logs page first; the box only after that dialog has closed.
            QCOMPARE(seen.size(), 1);
            QCOMPARE(seen[0].title, QString("Open Logs"));
            QCOMPARE(boxes_while_dialog, 0);
            QCOMPARE(seam.calls.size(), 1);
            QCOMPARE(seam.calls[0].args.value(0), QString("Open Logs Folder"));
            QCOMPARE(seam.calls[0].args.value(1),
                     QString("No logs folder was found yet.\n\nIf you recently started Morel, logs may not exist "
                             "until an event is logged."));
            QCOMPARE(seam.count("open_url"), 0);
        } else {
            QCOMPARE(seen.size(), 0);
            QCOMPARE(seam.count("open_url"), 1);
            QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), QUrl::fromLocalFile(path).toString());
            // A failed open adds one warning after the recorded open_url call; a successful one
            // stays silent.
            QCOMPARE(seam.count("message"), fail_open ? 1 : 0);
            if (fail_open) {
                QCOMPARE(SEAM_LAST(seam, "message").icon, QMessageBox::Warning);
                QCOMPARE(SEAM_LAST(seam, "message").args.value(1), "Could not open:\n" + path);
            }
        }
        // A failed check returns before this point, which is why the same removal also stands at
        // the start.
        QDir(paths::LOG_DIR()).removeRecursively();
    }

    void feature_reference_is_replaced() {
        QMainWindow window;
        HelpCommands help(&window);
        QVERIFY(!help.feature_reference_window());
        help.action_help_feature_reference();
        // A QPointer turns null when its object is destroyed, so the test can tell destruction
        // from hiding.
        QPointer<FeatureReferenceWindow> first = help.feature_reference_window();
        QVERIFY(first && first->isVisible());
        // Without a parent, Qt's object tree does not delete the window; HelpCommands has to see
        // to that.
        QVERIFY(!first->parent());
        help.action_help_feature_reference();
        // No event loop runs between the call and this check, so the old window must be destroyed
        // within the call itself. A deleteLater() would leave the pointer set here.
        QVERIFY(first.isNull());  // destroyed, not only hidden
        QVERIFY(help.feature_reference_window()->isVisible());
    }

    void feature_reference_closes_with_the_window() {
        QMainWindow window;
        window.show();
        HelpCommands help(&window);
        help.action_help_feature_reference();
        QPointer<FeatureReferenceWindow> ref = help.feature_reference_window();
        window.close();
        // Retries while handling events, so here the destruction may come some time after close()
        // returns.
        QTRY_VERIFY(ref.isNull());
    }

    void feature_reference_stays_when_the_window_refuses_to_close() {
        // A local class cannot use Q_OBJECT, but overriding a virtual event handler does not need
        // it. Ignoring the event keeps the window open after close().
        class Stubborn : public QMainWindow {
        protected:
            void closeEvent(QCloseEvent* e) override { e->ignore(); }
        } window;
        window.show();
        HelpCommands help(&window);
        help.action_help_feature_reference();
        QPointer<FeatureReferenceWindow> ref = help.feature_reference_window();
        window.close();
        // Gives queued work a chance to run before the check, which could otherwise pass merely
        // because nothing had been delivered yet. The second pass picks up what the first one
        // queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!ref.isNull());
    }

    void feature_reference_is_destroyed_with_the_window() {
        QPointer<FeatureReferenceWindow> ref;
        {
            QMainWindow window;
            // Made with new and not deleted here, unlike in the other tests: its end is left to
            // the window given as parent. The window leaves the block without close(), so this
            // covers destruction with no close event, and the reference must be gone as soon as
            // the block ends.
            auto* help = new HelpCommands(&window);
            help->action_help_feature_reference();
            ref = help->feature_reference_window();
            QVERIFY(!ref.isNull());
        }
        QVERIFY(ref.isNull());
    }
};

MOREL_TEST_MAIN(TestHelpCommands)
#include "test_help_commands.moc"
