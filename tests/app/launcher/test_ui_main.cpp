// The launcher window: start state, size rule, closing, child processes,
// tool dialogs, help and web openers, tool cards.
#include "app/ui/dialog_bulk_rename.h"
#include "app/launcher/dialog_dir_printer.h"
#include "app/launcher/dialog_lot_renamer.h"
#include "app/core/paths.h"
#include "app/ui/ui_seam.h"
#include "app/core/prefs.h"
#include "app/launcher/ui_main.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "app/launcher/ui_main_widgets.h"
#include "app/core/version.h"
#include "support/launcher_root.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// The window with its two outward hooks recorded: the child program and the help viewer.
class TestableWindow : public MainWindow {
public:
    // When empty, _get_exe_path() falls back to the window's own answer. A test that wants a
    // script as the child must set this before it opens a tool.
    QString exe;
    // Help keys in the order they were asked for. The override records the key and does not call
    // the base class, so no help viewer opens during a test.
    QStringList topics;
    void show_help_topic(const QString& key) override { topics << key; }
    // What children are started from.
    QString exe_path() const { return _get_exe_path(); }

protected:
    QString _get_exe_path() const override { return exe.isEmpty() ? MainWindow::_get_exe_path() : exe; }
};

// Turns a widget name from a data row into the pointer in the given window. Data rows are built
// before any window exists, so they can carry only names. The table is filled anew on each call
// because the pointers belong to that one window. An unknown name gives nullptr, which callers
// must check before use.
QWidget* member(MainWindow& w, const QString& name) {
    const std::map<QString, QWidget*> table = {
        {"btn_add_files", w.btn_add_files},
        {"btn_add_folder", w.btn_add_folder},
        {"list", w.list},
        {"btn_open_input", w.btn_open_input},
        {"btn_open_renamed_resized", w.btn_open_renamed_resized},
        {"btn_open_resized", w.btn_open_resized},
        {"btn_open_renamed_only", w.btn_open_renamed_only},
        {"btn_open_logs", w.btn_open_logs},
        {"btn_view_last_log", w.btn_view_last_log},
        {"btn_clear_logs", w.btn_clear_logs},
        {"btn_remove_bg", w.btn_remove_bg},
        {"txt_crop2_folder", w.txt_crop2_folder},
        {"btn_crop2_browse", w.btn_crop2_browse},
        {"btn_crop2", w.btn_crop2},
        {"cb_rename_only", w.cb_rename_only},
        {"cb_resize_only", w.cb_resize_only},
        {"cb_rename_resize", w.cb_rename_resize},
        {"cb_crop", w.cb_crop},
        {"chk_skip_existing", w.chk_skip_existing},
        {"btn_run_selected", w.btn_run_selected},
        {"btn_stop", w.btn_stop},
        {"btn_retry_failed", w.btn_retry_failed},
        {"btn_adv_rename", w.btn_adv_rename},
        {"btn_dir_printer", w.btn_dir_printer},
        {"btn_image_manager", w.btn_image_manager},
        {"btn_visual_editor", w.btn_visual_editor},
        {"btn_help_index", w.btn_help_index},
        {"btn_legal_about", w.btn_legal_about},
        {"btn_legal_license", w.btn_legal_license},
        {"btn_legal_terms", w.btn_legal_terms},
        {"btn_check_updates", w.btn_check_updates},
        {"btn_contact_support", w.btn_contact_support},
        {"btn_donate", w.btn_donate},
    };
    // This button is looked up by its caption, which has to match exactly. If the caption changes,
    // the lookup gives nullptr and the rows named btn_root fail at their widget check.
    if (name == "btn_root") {
        for (auto* button : w.findChildren<QPushButton*>())
            if (button->text() == "Select Root Folder") return button;
        return nullptr;
    }
    const auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

// A shell script child that waits for `flag` to exist, prints `output_file` and exits with `code`.
QString write_child_script(const QString& dir, const QString& flag, const QString& output_file, int code) {
    // The exit code is part of the file name, so two scripts in one folder need different codes or
    // the second replaces the first. Code 3 gives child_3.sh and code -9 gives child_-9.sh.
    const QString path = QDir(dir).filePath(QStringLiteral("child_%1.sh").arg(code));
    QByteArray text = "#!/bin/sh\n";
    // The loop holds the child alive until the test creates the flag file, so the test decides
    // when it ends. With an empty flag the child runs straight through. The paths stand in single
    // quotes in the script and so must not contain one themselves.
    if (!flag.isEmpty()) text += "while [ ! -e '" + flag.toUtf8() + "' ]; do sleep 0.02; done\n";
    if (!output_file.isEmpty()) text += "cat '" + output_file.toUtf8() + "'\n";
    // A negative code: the child ends by that signal.
    text += code < 0 ? "kill -" + QByteArray::number(-code) + " $$\n" : "exit " + QByteArray::number(code) + "\n";
    testenv::write_file(path, text);
    // A newly written file is not executable. Without the added bits the script could not be
    // started as a program.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}

// Runs `open` and answers the first modal dialog that shows up: records it, then closes it.
struct ModalSeen {
    // Stays empty when no modal dialog appeared while the opener ran.
    QString title;
    // Empty when the dialog was opened without a project root, or is none of the three known tool
    // dialogs.
    QString job_root;
    // Names the dialog's class: "rename", "lot" or "dir". Empty for any other dialog, so a test
    // can tell the right class from a mere match of the title.
    QString kind;
};
// A modal dialog runs its own event loop inside open(), so the caller cannot act until it closes.
// The timer ticks within that inner loop, finds the dialog, notes what it is and rejects it, and
// then open() returns. The timer therefore has to be started before open() is called.
ModalSeen open_and_close_modal(const std::function<void()>& open) {
    ModalSeen seen;
    // Local to this function, so it stops when the function returns and its handler cannot touch
    // the captured result afterwards.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Ticks that come before the dialog is up do nothing; the next one follows 5 ms later.
        if (!dialog) return;
        seen.title = dialog->windowTitle();
        // The casts tell the dialog classes apart, and the title read above is carried into the
        // new record. A missing root becomes an empty string through value_or, so rows can compare
        // plain strings for all three dialogs.
        if (auto* d = qobject_cast<AdvancedRenameDialog*>(dialog)) seen = {seen.title, d->job_root.value_or(QString()), "rename"};
        if (auto* d = qobject_cast<LotRenamerDialog*>(dialog)) seen = {seen.title, d->job_root.value_or(QString()), "lot"};
        if (auto* d = qobject_cast<DirectoryPrinterDialog*>(dialog)) seen = {seen.title, d->job_root(), "dir"};
        // Ends the dialog's event loop. Without this open() would not return and the test would
        // hang.
        dialog->reject();
    });
    poll.start();
    open();
    return seen;
}

}  // namespace

// Each test builds its own window and drives it through its public widgets and methods. Message
// boxes and web addresses are read back from the recording seam, and short shell scripts stand for
// the child programs, so nothing outside the test is opened.
class TestUiMain : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam seam;
    // Declared after the seam it points to, so it is destroyed first and does not outlive it.
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;

private Q_SLOTS:
    void initTestCase() {
        paths::ensure_dirs();
        // The welcome dialog is modal; tests never wait on one.
        prefs().set_show_welcome(false);
        scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam);
    }
    // Qt Test calls this before each test function and before each data row, so the message and
    // address counts below start from zero for every row.
    void init() { seam.reset(); }

    void start_state_texts_and_values() {
        MainWindow w;
        QCOMPARE(w.windowTitle(), QString("Morel Image Tool \u2014 Version 1.0.1"));
        QCOMPARE(w.lbl_root->text(), QString("Project Root: (not selected)"));
        QCOMPARE(w.lbl_counts->text(), QString("Input: 0 | RenamedResized: 0 | Cropped: 0 | Logs: 0"));
        QCOMPARE(w.lbl_counts->objectName(), QString("statusCounts"));
        QCOMPARE(w.status->text(), QString("Ready."));
        QCOMPARE(w.status->objectName(), QString("statusLabel"));
        // With the Ignored policy the label's text width plays no part in the layout, so a long
        // status message cannot push the window wider. With word wrap off it cannot grow in height
        // either.
        QCOMPARE(w.status->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QVERIFY(!w.status->wordWrap());

        // The first entry is only a prompt; the box starts on a real size instead. It is editable,
        // but NoInsert keeps typed text out of the list, so the entry count stays at four.
        QCOMPARE(w.quality->count(), 4);
        QCOMPARE(w.quality->itemText(0), QString("Select or Type"));
        QCOMPARE(w.quality->currentText(), QString("1600 px (Standard Default)"));
        QVERIFY(w.quality->isEditable());
        QCOMPARE(w.quality->insertPolicy(), QComboBox::NoInsert);
        QCOMPARE(w.spin_crop_pad->value(), 24);
        QCOMPARE(w.spin_crop_pad->minimum(), 0);
        QCOMPARE(w.spin_crop_pad->maximum(), 300);
        QCOMPARE(w.spin_crop_pad->singleStep(), 2);

        QVERIFY(w.txt_crop2_folder->isReadOnly());
        QVERIFY(w.txt_crop2_folder->text().isEmpty());
        // Sized to its caption, never clipped.
        QVERIFY(w.btn_crop2_browse->minimumSizeHint().width() >=
                w.btn_crop2_browse->fontMetrics().horizontalAdvance(w.btn_crop2_browse->text()));
        QCOMPARE(w.list->objectName(), QString("dropZoneHitArea"));
        QCOMPARE(w.list->height(), 1);

        QVERIFY(w.err->isHidden());
        QCOMPARE(w.err->rowCount(), 0);
        QCOMPARE(w.err->columnCount(), 3);
        QCOMPARE(w.err->horizontalHeaderItem(2)->text(), QString("Error"));
        QCOMPARE(w.progress->format(), QString("%p%"));

        QVERIFY(w.project_root.isEmpty());
        QVERIFY(!w.folders);
        QVERIFY(!w.jobs().stop_requested());
        QVERIFY(!w.jobs().worker() && !w.jobs().script_worker());
        QVERIFY(!w.image_manager_process() && !w.visual_editor_process());
        for (QCheckBox* box : {w.cb_rename_only, w.cb_resize_only, w.cb_rename_resize, w.cb_crop,
                               w.chk_skip_existing})
            QVERIFY(!box->isChecked());
        // Shown as written: the "&" is no keyboard mnemonic.
        QCOMPARE(w.btn_donate->text(), QString("\u2764  Support && Donate"));
        QCOMPARE(w.btn_help_index->text(), QString("Instructions && Tutorials"));
        QCOMPARE(w.btn_donate->objectName(), QString("donateLink"));
        QCOMPARE(w.btn_donate->height(), 32);
        QCOMPARE(w.btn_help_index->objectName(), QString("helpLink"));
    }

    // Describes a window with no project root chosen. The seven open and log buttons in the first
    // group are seen enabled in button_colours_once_a_root_is_chosen, after a root is picked. Each
    // row name is also the widget name, so it must be known to member().
    void start_state_enabled_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        for (const char* name : {"btn_open_input", "btn_open_renamed_resized", "btn_open_resized",
                                 "btn_open_renamed_only", "btn_open_logs", "btn_view_last_log", "btn_clear_logs",
                                 "btn_add_files", "btn_add_folder", "btn_remove_bg", "btn_stop"})
            QTest::newRow(name) << QString(name) << false;
        for (const char* name : {"btn_root", "btn_crop2", "btn_crop2_browse", "list", "cb_rename_only",
                                 "cb_resize_only", "cb_rename_resize", "cb_crop", "chk_skip_existing",
                                 "btn_run_selected", "btn_retry_failed", "btn_adv_rename", "btn_image_manager",
                                 "btn_help_index", "btn_donate"})
            QTest::newRow(name) << QString(name) << true;
    }
    void start_state_enabled() {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        MainWindow w;
        QWidget* widget = member(w, name);
        QVERIFY(widget);
        QCOMPARE(widget->isEnabled(), enabled);
    }

    // Pairs a widget with its key in the tooltip table. The two names often differ, as with
    // btn_retry_failed and resume_previous_run, so the key cannot be worked out from the widget's
    // name.
    void tooltips_from_table_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        const std::pair<const char*, const char*> rows[] = {
            {"btn_root", "select_root_folder"},
            {"btn_add_files", "select_files"},
            {"btn_add_folder", "select_folder"},
            {"btn_open_input", "open_input"},
            {"btn_open_renamed_resized", "open_renamed_resized"},
            {"btn_open_resized", "open_resized"},
            {"btn_open_renamed_only", "open_renamed_only"},
            {"btn_open_logs", "open_logs"},
            {"btn_view_last_log", "view_last_log"},
            {"btn_clear_logs", "clear_logs"},
            {"btn_remove_bg", "remove_bg"},
            {"btn_crop2_browse", "crop2_browse"},
            {"btn_crop2", "crop2"},
            {"btn_run_selected", "run_selected_steps"},
            {"btn_stop", "stop"},
            {"btn_retry_failed", "resume_previous_run"},
            {"btn_adv_rename", "advanced_rename"},
            {"btn_dir_printer", "directory_printer"},
            {"btn_image_manager", "image_manager"},
            {"btn_visual_editor", "visual_editor"},
        };
        for (const auto& [name, key] : rows) QTest::newRow(name) << QString(name) << QString(key);
    }
    void tooltips_from_table() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        MainWindow w;
        QWidget* widget = member(w, name);
        QVERIFY(widget);
        // Checked separately because two empty texts would pass the comparison below.
        QVERIFY(!widget->toolTip().isEmpty());
        QCOMPARE(widget->toolTip(), tooltips::TOOLTIPS.at(key));
    }

    // The roles are dynamic properties that the style sheet selects on, so a button without its
    // property loses its colour without any other sign. The test checks both the properties and
    // that the sheet still has the matching selector.
    void button_roles() {
        MainWindow w;
        for (QPushButton* b : {w.btn_open_input, w.btn_open_renamed_resized, w.btn_open_resized,
                               w.btn_open_renamed_only, w.btn_open_logs, w.btn_view_last_log, w.btn_clear_logs}) {
            QCOMPARE(b->property("secondary").toBool(), true);
            // isValid() is false only when the property was never set, which is stricter than
            // reading it as false.
            QVERIFY(!b->property("success").isValid());
        }
        for (QPushButton* b : {w.btn_run_selected, w.btn_retry_failed}) QCOMPARE(b->property("success").toBool(), true);
        QVERIFY(!w.btn_stop->property("success").isValid());
        QVERIFY(w.styleSheet().contains("QPushButton[secondary=\"true\"]"));
        QVERIFY(w.styleSheet().contains("#toolCard"));
    }

    // What the buttons look like once a project is open and they are enabled:
    // the colour painted most across each button.
    void button_colours_once_a_root_is_chosen() {
        // Declared before the window and so removed after it, which keeps the project folder in
        // place for as long as the window lives.
        QTemporaryDir tmp;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        testenv::choose_root(w, seam, tmp.filePath("job"));
        // Enabled by hand so that the colour check does not depend on when the window itself
        // enables them.
        for (QPushButton* b : {w.btn_run_selected, w.btn_retry_failed}) b->setEnabled(true);
        QCoreApplication::processEvents();
        // Counts the button's pixels by colour and returns the most frequent as "#rrggbb". The
        // mask drops the alpha byte, so 0xff5f6368 is counted as 0x5f6368 and comes back as
        // "#5f6368". Caption and edges cover fewer pixels than the face, so the face colour wins.
        // The button must have a size, since an empty image would leave no entry to read.
        const auto painted = [](QPushButton* b) {
            const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
            std::map<QRgb, int> counts;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) & 0xffffff];
            const auto most = std::max_element(counts.begin(), counts.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            return QColor(most->first).name();
        };
        for (QPushButton* b : {w.btn_open_input, w.btn_open_renamed_resized, w.btn_open_resized,
                               w.btn_open_renamed_only, w.btn_open_logs, w.btn_view_last_log, w.btn_clear_logs}) {
            // Checked first because a disabled button is painted in another colour, and the
            // comparison below would then fail for a misleading reason. The caption in the message
            // tells which button it was.
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
            QCOMPARE(painted(b), QString("#5f6368"));
        }
        for (QPushButton* b : {w.btn_run_selected, w.btn_retry_failed}) QCOMPARE(painted(b), QString("#2e7d32"));
        // Disabled, either role looks disabled.
        for (QPushButton* b : {w.btn_open_input, w.btn_run_selected}) {
            b->setEnabled(false);
            QCoreApplication::processEvents();
            QCOMPARE(painted(b), QString("#9aa0a6"));
        }
    }

    // The rows fit this rule: under 900 px of available height the window is maximized; otherwise
    // it is 780 high and as wide as the available width less 100, up to 900. So 950 gives 850, 800
    // gives 700, and 1000 gives 900. The pair 900 and 899 pins the limit. In the offset row the
    // area's position does not change the size. Maximized rows carry an empty size that is not
    // compared.
    void size_rule_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << false << QSize(900, 780);
        QTest::newRow("950x1000 narrows") << QRect(0, 0, 950, 1000) << false << QSize(850, 780);
        QTest::newRow("narrow and tall") << QRect(0, 0, 800, 1000) << false << QSize(700, 780);
        QTest::newRow("exactly 900 high") << QRect(0, 0, 1600, 900) << false << QSize(900, 780);
        QTest::newRow("899 high maximizes") << QRect(0, 0, 1600, 899) << true << QSize();
        QTest::newRow("1366x768 maximizes") << QRect(0, 0, 1366, 728) << true << QSize();
        QTest::newRow("offset area") << QRect(1920, 40, 1000, 950) << false << QSize(900, 780);
    }
    void size_rule() {
        QFETCH(QRect, available);
        QFETCH(bool, maximized);
        QFETCH(QSize, size);
        // An empty optional means that the window is to be maximized, so there is a size to
        // compare only in the other case.
        const auto got = MainWindow::initial_size(available);
        QCOMPARE(!got.has_value(), maximized);
        if (got) QCOMPARE(*got, size);
    }

    // The offscreen screen is under 900 px high: the window starts maximized.
    void small_screen_starts_maximized() {
        MainWindow w;
        // Read without showing the window, so the state must already be set when the constructor
        // returns.
        QVERIFY(w.windowState() & Qt::WindowMaximized);
    }

    // At 1900 the column stops at 1400, which leaves 250 on either side. At 1200 it takes 1160,
    // which leaves a margin of 20 on either side.
    void content_column_at_most_1400_and_centred_data() {
        QTest::addColumn<int>("window_width");
        QTest::addColumn<int>("content_width");
        QTest::newRow("wide window caps the column") << 1900 << 1400;
        QTest::newRow("narrower window fills within the margins") << 1200 << 1160;
    }
    void content_column_at_most_1400_and_centred() {
        QFETCH(int, window_width);
        QFETCH(int, content_width);
        MainWindow w;
        // The window starts maximized on the small test screen, so it has to leave that state
        // before a width of its own can be set.
        w.showNormal();
        w.resize(window_width, 780);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* content = w.findChild<QWidget*>("contentContainer");
        QVERIFY(content);
        // Resizing and the layout that follows may need turns of the event loop, so both widths
        // are polled for before the positions are read.
        QTRY_COMPARE(w.width(), window_width);
        QTRY_COMPARE(content->width(), content_width);
        const int left = content->x();
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. In a parent
        // 1900 wide, a column at x 250 and 1400 wide has right() 1649, and 1900 - 1649 - 1 gives
        // 250, equal to the left side. One pixel of difference is allowed for an odd remainder.
        const int right = content->parentWidget()->width() - content->geometry().right() - 1;
        QVERIFY2(std::abs(left - right) <= 1, qPrintable(QString("%1 vs %2").arg(left).arg(right)));
    }

    void close_writes_geometry() {
        // Stored as the opposite of what is expected at the end, so the false read back below must
        // have been written by the close.
        prefs().set_window_maximized(true);
        MainWindow w;
        w.showNormal();
        w.setGeometry(QRect(120, 90, 640, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(!w.isMaximized());
        // Taken from the window and not from the rectangle asked for, since the platform may
        // adjust a requested geometry.
        const QRect g = w.geometry();
        QVERIFY(w.close());
        // A new object opened on the preferences file, so the values come from what was stored
        // there and not from the state held by prefs().
        Prefs stored(paths::PREFS_FILE());
        QCOMPARE(stored.get("window_x").get<int>(), g.x());
        QCOMPARE(stored.get("window_y").get<int>(), g.y());
        QCOMPARE(stored.get("window_width").get<int>(), g.width());
        QCOMPARE(stored.get("window_height").get<int>(), g.height());
        QCOMPARE(stored.get("window_maximized").get<bool>(), false);
    }

    void close_maximized_writes_only_the_flag() {
        // Recognisable values that closing must leave alone. If a maximized window stored its own
        // geometry, the x of 1234 and the width of 777 would be replaced.
        prefs().set_many({{"window_x", 1234}, {"window_width", 777}, {"window_maximized", false}});
        MainWindow w;
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.isMaximized());
        QVERIFY(w.close());
        Prefs stored(paths::PREFS_FILE());
        QCOMPARE(stored.get("window_maximized").get<bool>(), true);
        QCOMPARE(stored.get("window_x").get<int>(), 1234);
        QCOMPARE(stored.get("window_width").get<int>(), 777);
    }

    void children_start_from_the_real_executable() {
        TestableWindow w;  // no exe of its own: the window's
        QCOMPARE(w.exe_path(), QCoreApplication::applicationFilePath());
        // An absolute path still names the program when the working directory changes.
        QVERIFY(QFileInfo(w.exe_path()).isAbsolute());
    }

    void second_click_on_image_manager_starts_nothing() {
        QTemporaryDir tmp;
        const QString flag = tmp.filePath("go");
        const QString out = tmp.filePath("out.txt");
        testenv::write_file(out, "boom");
        TestableWindow w;
        w.exe = write_child_script(tmp.path(), flag, out, 3);

        QTest::mousePress(w.btn_image_manager, Qt::LeftButton);
        // A QPointer turns null when the process object is deleted, so it can be kept past the
        // child's end without dangling.
        QPointer<QProcess> first = w.image_manager_process();
        QVERIFY(first);
        QVERIFY(first->waitForStarted(5000));
        QCOMPARE(first->arguments(), QStringList{"--launch=image_manager"});
        QCOMPARE(first->program(), w.exe);

        QTest::mousePress(w.btn_image_manager, Qt::LeftButton);
        QCOMPARE(w.image_manager_process(), first.data());
        // Counted among the window's children, so an extra process would be noticed even if
        // image_manager_process() still returned the first one.
        QCOMPARE(w.findChildren<QProcess*>().size(), 1);
        const auto* info = seam.last("message");
        QVERIFY(info);
        QCOMPARE(info->args, (QStringList{"Image Manager", "Image Manager is already open."}));

        // Lets the waiting script go on: it prints "boom" and exits with code 3. The pointer then
        // clears and the error box is the newest message.
        testenv::write_file(flag, "");
        QTRY_VERIFY_WITH_TIMEOUT(!w.image_manager_process(), 10000);
        const auto* error = seam.last("message");
        QCOMPARE(error->icon, QMessageBox::Critical);
        QCOMPARE(error->args, (QStringList{"Image Manager Error", "Image Manager exited with code 3.\n\nboom"}));

        // Once the child has ended, the next click starts a new one.
        QTest::mousePress(w.btn_image_manager, Qt::RightButton);
        // The flag file still exists, so this second child does not wait and ends by itself.
        QVERIFY(w.image_manager_process());
        // If the first process object is already deleted, first.data() is null here. The check
        // above has shown the current one to be non-null, so the comparison holds either way.
        QVERIFY(w.image_manager_process() != first.data());
        QTRY_VERIFY_WITH_TIMEOUT(!w.image_manager_process(), 10000);
    }

    // The code goes to write_child_script: zero or more is an exit code, a negative value is the
    // signal by which the child ends itself. The output is what the child prints, and the text is
    // the whole body of the expected box.
    void image_manager_exit_message_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");  // empty: no box
        QTest::newRow("code 0 shows nothing") << 0 << QByteArray("noise") << QString();
        QTest::newRow("code 1 without output")
            << 1 << QByteArray() << QString("Image Manager exited with code 1.\n\nNo output captured.");
        // Only the captured output is limited, not the sentence before it. The first 2000
        // characters are kept, as the later row with a character at the cut shows.
        QTest::newRow("5000 characters cut to 2000")
            << 2 << QByteArray(5000, 'x') << QString("Image Manager exited with code 2.\n\n") + QString(2000, 'x');
        // Exactly at the limit, so nothing may be lost.
        QTest::newRow("2000 characters whole")
            << 2 << QByteArray(2000, 'y') << QString("Image Manager exited with code 2.\n\n") + QString(2000, 'y');
        // A character outside the basic plane at the cut stays whole (two UTF-16 units).
        QTest::newRow("cut after a non-BMP character")
            << 2 << QByteArray(1999, 'x') + QByteArray("\xF0\x9F\x98\x80zzz")
            << QString("Image Manager exited with code 2.\n\n") + QString(1999, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80");
        // A crash report's stack trace goes to the log; its message comes first.
        QTest::newRow("stack trace left out")
            << 3
            << QByteArray("Stack where it was caught (innermost first):\n"
                          "  /usr/lib/x86_64-linux-gnu/libQt6Core.so.6(+0x21c40)\n"
                          "  morelimagetool(main+0x55)\n"
                          "std::runtime_error: cannot open the catalogue\n")
            << QString("Image Manager exited with code 3.\n\nstd::runtime_error: cannot open the catalogue");
        // There was output but nothing remains once the trace is removed, so the text differs from
        // the one for a child that printed nothing.
        QTest::newRow("only a stack trace")
            << 3 << QByteArray("Stack where it was caught (innermost first):\n  frame(+0x10)\n")
            << QString("Image Manager exited with code 3.\n\nNo message captured; the stack trace is in the log.");
        // A child ended by a signal has no exit code of its own, so the box gives the signal's
        // name and number instead.
        QTest::newRow("killed")
            << -9 << QByteArray() << QString("Image Manager was ended by the signal SIGKILL (9).\n\nNo output captured.");
        QTest::newRow("crashed")
            << -11 << QByteArray("boom") << QString("Image Manager was ended by the signal SIGSEGV (11).\n\nboom");
        // The literal is split after \xff because c and d are hex digits and would otherwise be
        // read as part of the escape. The byte 0xff cannot occur in UTF-8, so it decodes to the
        // replacement character U+FFFD while the text around it survives.
        QTest::newRow("invalid UTF-8 replaced")
            << 4 << QByteArray("ab\xff" "cd") << QString("Image Manager exited with code 4.\n\nab\uFFFDcd");
    }
    void image_manager_exit_message() {
        QFETCH(int, code);
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        QTemporaryDir tmp;
        const QString out = tmp.filePath("out.bin");
        testenv::write_file(out, output);
        TestableWindow w;
        // For empty output no file name is passed, so the script has no cat line and prints
        // nothing at all. No flag is given either, so it ends without waiting.
        w.exe = write_child_script(tmp.path(), QString(), output.isEmpty() ? QString() : out, code);
        w.open_image_manager();
        QVERIFY(w.image_manager_process());
        // The messages are counted right after this wait, so the box has to be raised by the time
        // the window lets go of its process.
        QTRY_VERIFY_WITH_TIMEOUT(!w.image_manager_process(), 10000);
        if (shown.isEmpty()) {
            QCOMPARE(seam.count("message"), 0);
        } else {
            QCOMPARE(seam.count("message"), 1);
            // The arguments are title and then text. value() gives an empty string when there is
            // no second one, so the comparison fails cleanly instead of reading out of range.
            QCOMPARE(SEAM_LAST(seam, "message").args.value(1), shown);
        }
    }

    // Closing the window leaves a running image manager or visual editor
    // alone: it runs on, and no handler of the window runs for it later.
    void closing_leaves_children_running_data() {
        QTest::addColumn<bool>("image_manager");
        QTest::newRow("image manager") << true;
        QTest::newRow("visual editor") << false;
    }
    // The child and the test talk through files, as the window that could report on the child is
    // destroyed midway. The script writes its process id once, touches "alive" on every round, and
    // leaves its loop when "go" appears.
    void closing_leaves_children_running() {
        QFETCH(bool, image_manager);
        QTemporaryDir tmp;
        const QString flag = tmp.filePath("go");
        const QString pid_file = tmp.filePath("pid");
        const QString alive = tmp.filePath("alive");
        const QString script = tmp.filePath("child.sh");
        // Writes output all the while, so a closed output channel would end it.
        testenv::write_file(script, "#!/bin/sh\necho $$ > '" + pid_file.toUtf8() + "'\n"
                                    "while [ ! -e '" + flag.toUtf8() + "' ]; do echo tick; touch '" +
                                    alive.toUtf8() + "'; sleep 0.02; done\nexit 9\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        auto w = std::make_unique<TestableWindow>();
        w->exe = script;
        if (image_manager)
            w->open_image_manager();
        else
            w->open_visual_editor();
        // Waits for content and not just for the file, because the shell creates the file before
        // echo has written the id to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pid_file).size() > 0, 10000);
        // echo adds a newline, which must go before the id is used in a /proc path.
        const QString pid = QString::fromUtf8(testenv::read_file(pid_file)).trimmed();
        w->show();
        QVERIFY(w->close());
        // Destroys the window while the child is still running; a process object deleted along
        // with it would take the child down too.
        w.reset();
        QCoreApplication::processEvents();
        // An ended child that nobody has collected also keeps its /proc entry, so this check alone
        // does not prove that it still works. The removed and recreated "alive" file below does.
        QVERIFY(QFileInfo::exists("/proc/" + pid));
        // Still working after the window has gone.
        QFile::remove(alive);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(alive), 10000);
        // Its end (code 9) shows nothing.
        testenv::write_file(flag, "");
        // The child counts as ended when its /proc entry is gone or when its state is Z, a zombie
        // not yet collected. In the stat file the state follows the program name in parentheses,
        // as in "(child.sh) Z ".
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists("/proc/" + pid) ||
                                     testenv::read_file("/proc/" + pid + "/stat").contains(") Z "),
                                 10000);
        // The absence of a box cannot be polled for, so the event loop gets 100 ms in which a
        // leftover handler could still raise one.
        QTest::qWait(100);
        QCOMPARE(seam.count("message"), 0);
    }

    void visual_editor_one_at_a_time() {
        QTemporaryDir tmp;
        const QString flag = tmp.filePath("go");
        TestableWindow w;
        w.exe = write_child_script(tmp.path(), flag, QString(), 5);
        // Pressed with the middle button because the card reacts to any of the three tried in
        // tool_card_press.
        QTest::mousePress(w.btn_visual_editor, Qt::MiddleButton);
        QPointer<QProcess> first = w.visual_editor_process();
        QVERIFY(first && first->waitForStarted(5000));
        QCOMPARE(first->arguments(), QStringList{"--launch=visual_editor"});
        w.open_visual_editor();
        QCOMPARE(w.visual_editor_process(), first.data());
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Visual Editor", "Visual Editor is already open."}));
        testenv::write_file(flag, "");
        // A failing editor shows nothing; the finished process object is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);
        // The one message is the "already open" notice from before. Exit code 5 adds none, unlike
        // a failing image manager.
        QCOMPARE(seam.count("message"), 1);
        QVERIFY(!w.visual_editor_process());
        QCOMPARE(w.findChildren<QProcess*>().size(), 0);
        // The flag file is still there, so this child ends without waiting. It shows that the
        // editor can be opened again after a failure.
        w.open_visual_editor();
        QVERIFY(w.visual_editor_process());
        QTRY_VERIFY_WITH_TIMEOUT(!w.visual_editor_process(), 10000);
    }

    void tool_dialog_openers_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("with_root");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kind");
        // Every dialog is tried with and without a project, as the tools must open in both cases.
        // The suffix keeps the row names distinct.
        for (bool with_root : {false, true}) {
            const char* suffix = with_root ? " with root" : " without root";
            QTest::newRow(qPrintable(QString("advanced rename") + suffix))
                << "open_advanced_rename" << with_root << "Advanced Rename" << "rename";
            QTest::newRow(qPrintable(QString("directory printer") + suffix))
                << "open_dir_printer" << with_root << "Directory Printer" << "dir";
            QTest::newRow(qPrintable(QString("lot renamer") + suffix))
                << "open_lot_renamer" << with_root << "Lot Renamer" << "lot";
        }
    }
    void tool_dialog_openers() {
        QFETCH(QString, opener);
        QFETCH(bool, with_root);
        QFETCH(QString, title);
        QFETCH(QString, kind);
        QTemporaryDir tmp;
        MainWindow w;
        if (with_root) testenv::choose_root(w, seam, tmp.filePath("job"));
        // The opener is called by name through the meta-object system, so it must stay a slot or
        // invokable method. A misspelt or removed one makes invokeMethod return false. The call
        // runs directly in this thread and returns only after the helper has closed the dialog.
        const ModalSeen seen = open_and_close_modal(
            [&] { QVERIFY(QMetaObject::invokeMethod(&w, opener.toUtf8().constData())); });
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.kind, kind);
        // A dialog opened with a project must receive that folder. Without one it gets an empty
        // root, and the next check makes sure that no message box appeared in either case.
        QCOMPARE(seen.job_root, with_root ? tmp.filePath("job") : QString());
        QCOMPARE(seam.count("message"), 0);
    }

    // Goes through the cards themselves and not the openers, so it covers the link between a press
    // and its dialog. The second press lands on the description label, which must pass it on to
    // its card.
    void cards_open_their_dialogs() {
        MainWindow w;
        QCOMPARE(open_and_close_modal([&] { QTest::mousePress(w.btn_adv_rename, Qt::LeftButton); }).kind,
                 QString("rename"));
        auto* desc = w.btn_dir_printer->findChild<QLabel*>("toolCardDesc");
        QVERIFY(desc && desc->wordWrap());
        QCOMPARE(open_and_close_modal([&] { QTest::mousePress(desc, Qt::RightButton); }).kind, QString("dir"));
    }

    // The left names are methods looked up at run time, so renaming one in the window breaks its
    // row here and not the build. The right names are the keys that show_help_topic must receive.
    void help_openers_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("key");
        const std::pair<const char*, const char*> rows[] = {
            {"open_help_about_morel", "about_morel"},
            {"open_help_about_photo_program", "about_history_organizer"},
            {"open_help_about_picture_program", "about_history_manager"},
            {"open_help_about_drawing_program", "about_history_drawing"},
            {"open_help_getting_started", "getting_started"},
            {"open_help_projects", "projects_explained"},
            {"open_help_advanced_tools", "advanced_tools"},
            {"open_help_index", "help_index"},
            {"open_legal_about", "about"},
            {"open_legal_license", "license"},
            {"open_legal_terms", "terms"},
            {"open_legal_release_notes", "release_notes"},
        };
        for (const auto& [opener, key] : rows) QTest::newRow(opener) << QString(opener) << QString(key);
    }
    void help_openers() {
        QFETCH(QString, opener);
        QFETCH(QString, key);
        TestableWindow w;
        QVERIFY(QMetaObject::invokeMethod(&w, opener.toUtf8().constData()));
        // Compares the whole list, so a second request or a wrong key fails as well.
        QCOMPARE(w.topics, QStringList{key});
        QCOMPARE(seam.count("open_url"), 0);
    }

    // Each row fills either the topic or the address and leaves the other empty. The empty one
    // tells links() that this kind of call must not happen.
    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("topic");  // or empty
        QTest::addColumn<QString>("url");    // or empty
        const QString site = QString::fromUtf8(version::WEBSITE_URL);
        QTest::newRow("help index") << "btn_help_index" << "help_index" << QString();
        QTest::newRow("about") << "btn_legal_about" << "about" << QString();
        QTest::newRow("license") << "btn_legal_license" << "license" << QString();
        QTest::newRow("terms") << "btn_legal_terms" << "terms" << QString();
        QTest::newRow("check updates") << "btn_check_updates" << QString() << site + "/download";
        QTest::newRow("support") << "btn_contact_support" << QString() << site + "/support";
        QTest::newRow("donate") << "btn_donate" << QString() << site + "/donate";
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(QString, topic);
        QFETCH(QString, url);
        TestableWindow w;
        // The cast gives nullptr both for an unknown name and for a widget that is not a push
        // button, so the one check below covers both.
        auto* button = qobject_cast<QPushButton*>(member(w, link));
        QVERIFY(button);
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(w.topics, topic.isEmpty() ? QStringList() : QStringList{topic});
        // The count is checked in both cases: a help link must open no address, and a web link
        // must open exactly one.
        QCOMPARE(seam.count("open_url"), url.isEmpty() ? 0 : 1);
        if (!url.isEmpty()) QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), url);
    }

    void suggest_feature_opens_the_web_page() {
        MainWindow w;
        w.open_suggest_feature();
        QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), QString::fromUtf8(version::WEBSITE_URL) + "/suggest");
    }

    // The button travels as an int and is cast back at the press. The target is "card" for the
    // card itself, or else the object name of the label inside it to press.
    void tool_card_press_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("target");
        QTest::newRow("left on card") << int(Qt::LeftButton) << "card";
        QTest::newRow("right on card") << int(Qt::RightButton) << "card";
        QTest::newRow("middle on card") << int(Qt::MiddleButton) << "card";
        QTest::newRow("left on title") << int(Qt::LeftButton) << "toolCardTitle";
        QTest::newRow("left on description") << int(Qt::LeftButton) << "toolCardDesc";
    }
    void tool_card_press() {
        QFETCH(int, button);
        QFETCH(QString, target);
        int calls = 0;
        // The card gets no parent here, so the unique_ptr is its only owner. The counter is
        // declared first and so outlives the callback that refers to it.
        std::unique_ptr<ToolCard> card(create_tool_card("Title", "A description", [&] { ++calls; }));
        QCOMPARE(card->objectName(), QString("toolCard"));
        QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(card->focusPolicy(), Qt::NoFocus);
        // The cast gives both branches one type. A missing label yields nullptr and stops the test
        // at the next check.
        QWidget* widget = target == "card" ? static_cast<QWidget*>(card.get()) : card->findChild<QLabel*>(target);
        QVERIFY(widget);
        QTest::mousePress(widget, Qt::MouseButton(button));
        QCOMPARE(calls, 1);  // on the press, before any release
        // The release must not run the callback again, otherwise one click would open the tool
        // twice.
        QTest::mouseRelease(widget, Qt::MouseButton(button));
        QCOMPARE(calls, 1);
    }
};

MOREL_TEST_MAIN(TestUiMain)
#include "test_ui_main.moc"
