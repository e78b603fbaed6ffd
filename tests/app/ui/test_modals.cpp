/*
 * Drives the welcome, input choice, progress and about dialogs as a user would, and checks what
 * they show, report through callbacks and keep in the settings. A dialog run by exec() blocks its
 * caller, so a test first queues its checks with on_next_modal() and then opens the dialog; the
 * queued code runs inside the dialog's own event loop and has to close it. What it saw comes back
 * through captured locals, which the test compares once the call returns. The yes/no and alert
 * boxes open no window here: a recording seam stands in for them and supplies the answers. The
 * settings object is shared by the tests, so those that change the welcome choice set it back to
 * true.
 */
#include "app/ui/modals.h"
#include "app/ui/ui_seam.h"
#include "app/core/prefs.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace modals;

namespace {

// The welcome choice's key in settings.json, as users' files hold it.
const QString kWelcomeKey = QStringLiteral("show_welcome");

// Set from a timer callback, where failing the test directly would only leave the callback.
// cleanup() turns it into a failure of the row that left the dialog open.
bool g_watchdog_fired = false;

// Acts on the dialog that the next exec() puts up, from inside its event
// loop. Should `act` leave it open, a watchdog rejects it so the test fails
// instead of hanging. `seen` tells whether a modal dialog came up at all.
void on_next_modal(std::function<void(QDialog*)> act, bool* seen = nullptr) {
    // A zero timer does not fire until an event loop runs, which is normally the one exec()
    // starts, so this must be called before the dialog is opened. If no dialog comes up, the timer
    // stays queued until events are next processed. `seen` and whatever `act` captured by
    // reference must still be alive at that time.
    QTimer::singleShot(0, [act = std::move(act), seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Written before the early return, so that a missing dialog is reported as false and does
        // not leave the caller's old value in place.
        if (seen) *seen = dialog != nullptr;
        if (!dialog) return;
        act(dialog);
        // A failed QCOMPARE or QVERIFY inside `act` returns from `act` alone, so the click that
        // should close the dialog may never be reached. That is the usual way to get here with the
        // dialog still visible.
        if (dialog->isVisible()) {
            // The dialog is the timer's context object: if it is destroyed within the five
            // seconds, the timer goes with it and the callback cannot touch a dead pointer.
            QTimer::singleShot(5000, dialog, [dialog] {
                g_watchdog_fired = true;
                dialog->reject();
            });
        }
    });
}

// Labels of the dialog's top-level layout, top to bottom.
QList<QLabel*> layout_labels(QDialog* d) {
    QList<QLabel*> out;
    for (int i = 0; i < d->layout()->count(); ++i) {
        // For a nested layout or a spacer, widget() is null and the cast passes the null on, so
        // such items are skipped. Labels inside nested layouts or child widgets are therefore not
        // counted, and tests that expect an exact number of labels depend on that.
        if (auto* label = qobject_cast<QLabel*>(d->layout()->itemAt(i)->widget())) out.append(label);
    }
    return out;
}

// Searches the whole widget tree, so buttons inside a button box are found too. The text must
// match exactly, including case and the ellipsis character; the result is null when nothing
// matches, and the first match wins when several do.
QPushButton* button_with_text(QDialog* d, const QString& text) {
    for (auto* b : d->findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

// Closes a dialog the way the user named: "button" clicks `button_text`,
// "escape" presses Escape, "close_button" uses the title bar's close.
void close_by(QDialog* d, const QString& how, const QString& button_text = QString()) {
    if (how == QLatin1String("escape")) {
        QTest::keyClick(d, Qt::Key_Escape);
    } else if (how == QLatin1String("close_button")) {
        d->close();
    } else {
        QPushButton* b = button_with_text(d, button_text);
        // On failure this returns from close_by() only, with the dialog still open. The test is
        // already marked as failed, and the watchdog then ends the exec() that is waiting.
        QVERIFY2(b, qPrintable(button_text));
        b->click();
    }
}

// Compared character for character with the body label, blank lines included, so a change to the
// dialog's wording has to be made here as well.
const QString DEFAULT_BODY = QStringLiteral(
    "Step 1: Create a Project Folder (job folder) anywhere on your computer, then select it.\n\n"
    "Step 2: After you select it, the tool creates working folders (input, cropped, logs, etc.).\n\n"
    "Step 3: Add images into the input folder using Drag & Drop or Select Files\u2026 / Select Folder\u2026.\n\n"
    "Step 4: Check the options you want to run. i.e. Rename & Resize\u2026.\n\n"
    "Then click Process.");

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the suffix, which then runs once per row, with init() and
// cleanup() around each run.
class TestModals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { g_watchdog_fired = false; }
    void cleanup() { QVERIFY2(!g_watchdog_fired, "a dialog was left open"); }

    // ---- shared helpers ----

    void center_on_parent_data() {
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QPoint>("expected");
        // Expected is the parent's centre less half the dialog's size: left 100 + 400 - 280 = 220,
        // top 50 + 300 - 150 = 200.
        QTest::newRow("welcome_size_over_window") << QRect(100, 50, 800, 600) << QSize(560, 300) << QPoint(220, 200);
        // A dialog larger than its parent is still centred and not held at the parent's corner:
        // 200 - 300 = -100 across and 150 - 250 = -100 down. Negative positions are accepted
        // results.
        QTest::newRow("dialog_larger_than_parent") << QRect(0, 0, 400, 300) << QSize(600, 500) << QPoint(-100, -100);
        // Odd sizes: centre (410, 320); left 410 - 560/2, top 320 - 300/2.
        QTest::newRow("odd_sizes") << QRect(10, 20, 801, 601) << QSize(561, 301) << QPoint(130, 170);
        QTest::newRow("same_size") << QRect(300, 200, 640, 480) << QSize(640, 480) << QPoint(300, 200);
    }
    void center_on_parent() {
        QFETCH(QRect, parent);
        QFETCH(QSize, dialog);
        QFETCH(QPoint, expected);
        QWidget p;
        p.setGeometry(parent);
        QDialog d;
        d.resize(dialog);
        // A starting place that differs from the expected one in each row, so a call that moved
        // nothing would fail. The size is compared afterwards because centring may move the dialog
        // but not resize it.
        d.move(5, 5);
        _center_on_parent(&d, &p);
        QCOMPARE(d.pos(), expected);
        QCOMPARE(d.size(), dialog);
    }

    void center_without_parent_leaves_position() {
        QDialog d;
        d.resize(300, 200);
        d.move(33, 44);
        _center_on_parent(&d, nullptr);
        QCOMPARE(d.pos(), QPoint(33, 44));
    }

    void wrap_label_data() {
        QTest::addColumn<bool>("use_defaults");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("size");
        QTest::newRow("defaults") << true << false << 11;
        QTest::newRow("bold_14") << false << true << 14;
    }
    void wrap_label() {
        QFETCH(bool, use_defaults);
        QFETCH(bool, bold);
        QFETCH(int, size);
        const QString text = QStringLiteral("C:/jobs/<b>lot 7</b>/input");
        // The label is made without a parent, so the caller owns it, and here the unique_ptr
        // deletes it. The defaults row leaves out the last two arguments to pin down their default
        // values: not bold, 11 points.
        std::unique_ptr<QLabel> label(use_defaults ? _wrap_label(text) : _wrap_label(text, bold, size));
        QVERIFY(!label->parent());
        QVERIFY(label->wordWrap());
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().pointSize(), size);
        QCOMPARE(label->font().bold(), bold);
        // Size and weight are changed on top of the application's font; the family has to stay the
        // same.
        QCOMPARE(label->font().family(), QApplication::font().family());
        // Paths and outside text are shown as they are, never as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void modal_flags() {
        QDialog d;
        _set_modal_flags(&d);
        QVERIFY(d.isModal());
        QCOMPARE(d.windowModality(), Qt::ApplicationModal);
    }

    // ---- welcome dialog ----

    void welcome_defaults() {
        // Shows that the queued checks ran at all. Without it the test would pass even if they had
        // been skipped, since nothing else is compared after the dialog closes.
        bool checked = false;
        on_next_modal([&](QDialog* d) {
            checked = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Morel Image Tool \u2014 Welcome"));
            QCOMPARE(d->windowModality(), Qt::ApplicationModal);
            QVERIFY(d->width() >= 560);
            QVERIFY(d->minimumWidth() >= 560);
            const QList<QLabel*> labels = layout_labels(d);
            QCOMPARE(labels.size(), 2);
            QCOMPARE(labels[0]->text(), QStringLiteral("Welcome to Morel Image Tool"));
            QCOMPARE(labels[0]->font().pointSize(), 14);
            QVERIFY(labels[0]->font().bold());
            QVERIFY(labels[0]->wordWrap());
            QCOMPARE(labels[1]->text(), DEFAULT_BODY);
            QCOMPARE(labels[1]->font().pointSize(), 11);
            QVERIFY(!labels[1]->font().bold());
            QVERIFY(labels[1]->wordWrap());
            const auto boxes = d->findChildren<QCheckBox*>();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0]->text(), QStringLiteral("Don\u2019t show this again"));
            QVERIFY(!boxes[0]->isChecked());
            const auto buttons = d->findChildren<QPushButton*>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons[0]->text(), QStringLiteral("Get Started"));
            buttons[0]->click();
        });
        show_welcome_modal();
        QVERIFY(checked);
    }

    void welcome_on_close_data() {
        QTest::addColumn<bool>("show_box");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ticked_get_started") << true << true << "button" << true;
        // A ticked box counts only together with the Get Started button. Leaving by Escape or the
        // title bar reports false, so dismissing the dialog does not switch it off for good.
        QTest::newRow("ticked_escape") << true << true << "escape" << false;
        QTest::newRow("ticked_close_button") << true << true << "close_button" << false;
        QTest::newRow("unticked_get_started") << true << false << "button" << false;
        QTest::newRow("no_box_get_started") << false << false << "button" << false;
    }
    void welcome_on_close() {
        QFETCH(bool, show_box);
        QFETCH(bool, tick);
        QFETCH(QString, how);
        QFETCH(bool, expected);
        WelcomeModalConfig cfg;
        cfg.show_dont_show_again = show_box;
        on_next_modal([&](QDialog* d) {
            auto* box = d->findChild<QCheckBox*>();
            QCOMPARE(box != nullptr, show_box);
            if (box && tick) box->setChecked(true);
            close_by(d, how, QStringLiteral("Get Started"));
        });
        QList<bool> reported;
        show_welcome_modal(nullptr, cfg, [&](bool v) { reported.append(v); });
        // Comparing the whole list checks the number of calls as well as the value: the callback
        // runs exactly once however the dialog is closed, and it also runs, with false, when the
        // dialog has no box.
        QCOMPARE(reported, QList<bool>{expected});
    }

    void welcome_custom_title_and_centring() {
        QWidget parent;
        // The parent is given a geometry but is never shown; centring works from the geometry
        // alone.
        parent.setGeometry(100, 50, 800, 600);
        WelcomeModalConfig cfg;
        cfg.app_name = QStringLiteral("Acme");
        cfg.title = QStringLiteral("Hello");
        QRect frame;
        on_next_modal([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Acme \u2014 Hello"));
            // Joins the outer top left corner, which is what move() sets, with the size of the
            // inside. Using the full frame size would shift the centre by whatever borders the
            // platform draws.
            frame = QRect(d->frameGeometry().topLeft(), d->size());
            d->accept();
        });
        show_welcome_modal(&parent, cfg);
        // Placed by the size it was adjusted to; the window frame that the
        // platform adds on showing is not known before.
        QVERIFY(frame.isValid());
        // QRect::center() rounds down, here to (499, 349). A dialog 560 wide placed at 220 spans
        // 220 to 779 and has the same middle, 499.
        QCOMPARE(frame.center(), QRect(100, 50, 800, 600).center());
    }

    // Storing the choice is left to the caller's callback. The second round shows that a tick
    // confirmed in the first leaves no trace: the box comes up unticked again and the settings
    // still hold no value under the key.
    void welcome_without_callback_stores_nothing() {
        for (int round = 0; round < 2; ++round) {
            bool seen = false;
            on_next_modal(
                [&](QDialog* d) {
                    auto* box = d->findChild<QCheckBox*>();
                    QVERIFY(!box->isChecked());
                    box->setChecked(true);
                    close_by(d, QStringLiteral("button"), QStringLiteral("Get Started"));
                },
                &seen);
            show_welcome_modal();
            QVERIFY(seen);
            QVERIFY(prefs().get(kWelcomeKey).is_null());
        }
    }

    // The launcher's start-up call: ticking the box and pressing Get Started
    // keeps the dialog away at later starts.
    void welcome_choice_kept_at_start_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shown_again");
        QTest::newRow("ticked_get_started") << true << "button" << false;
        QTest::newRow("ticked_escape") << true << "escape" << true;
        QTest::newRow("unticked_get_started") << false << "button" << true;
    }
    void welcome_choice_kept_at_start() {
        QFETCH(bool, tick);
        QFETCH(QString, how);
        QFETCH(bool, shown_again);
        // The rows share one settings object, so each starts from a known state and does not
        // inherit what the row before it stored.
        prefs().set_show_welcome(true);
        QVERIFY(welcome_wanted_at_start());

        bool seen = false;
        on_next_modal(
            [&](QDialog* d) {
                QVERIFY(!d->parent());
                if (tick) d->findChild<QCheckBox*>()->setChecked(true);
                close_by(d, how, QStringLiteral("Get Started"));
            },
            &seen);
        show_welcome_at_start();
        QVERIFY(seen);
        QCOMPARE(welcome_wanted_at_start(), shown_again);

        // Reload from the file, as the next start would.
        Prefs reloaded(prefs().file());
        // A second object that reads the same file proves the choice was written to disk and is
        // not merely held in memory by the shared one.
        QCOMPARE(reloaded.get(kWelcomeKey, true).get<bool>(), shown_again);

        seen = false;
        // The second start. accept() closes the dialog without going through the button, as only
        // its appearance matters here; `seen` was reset so that the first round's result cannot
        // pass for this one.
        on_next_modal([&](QDialog* d) { d->accept(); }, &seen);
        show_welcome_at_start();
        QCoreApplication::processEvents();  // let the probe run when no dialog came up
        QCOMPARE(seen, shown_again);
        prefs().set_show_welcome(true);
    }

    void welcome_setting_not_boolean_still_shows() {
        // A text value in place of a boolean, as a hand-edited file might hold. It is not read as
        // a refusal: the dialog is still wanted.
        prefs().set(kWelcomeKey, "no");
        QVERIFY(welcome_wanted_at_start());
        prefs().set_show_welcome(true);
    }

    // ---- message boxes ----

    void confirm_answers_data() {
        QTest::addColumn<int>("answer");  // NoButton: the user closes the box
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("escape_or_close") << int(QMessageBox::NoButton) << false;
    }
    void confirm_answers() {
        QFETCH(int, answer);
        QFETCH(bool, expected);
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        // The answer must be queued before confirm() is called. For a closed box the queue stays
        // empty, and confirm() has to take the lack of an answer as a no.
        if (answer != QMessageBox::NoButton) seam.buttons.append(static_cast<QMessageBox::StandardButton>(answer));
        QCOMPARE(confirm(nullptr, QStringLiteral("Delete"), QStringLiteral("Delete 3 files?")), expected);
        const auto* call = seam.last(QStringLiteral("message"));
        QVERIFY(call);
        QCOMPARE(call->icon, QMessageBox::Question);
        QCOMPARE(call->args, (QStringList{"Delete", "Delete 3 files?"}));
    }

    void ready_alert_error() {
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        show_ready_modal();
        alert(nullptr, QStringLiteral("T"), QStringLiteral("M"));
        error(nullptr, QStringLiteral("T"), QStringLiteral("M"));
        // Empty title and text are passed on unchanged and still make a box: this is the fourth
        // recorded call, with two empty strings as its arguments.
        alert(nullptr, QString(), QString());
        QCOMPARE(seam.calls.size(), 4);
        QCOMPARE(seam.calls[0].icon, QMessageBox::Information);
        QCOMPARE(seam.calls[0].args.value(0), QStringLiteral("Ready"));
        QCOMPARE(seam.calls[0].args.value(1),
                 QStringLiteral("Ready.\n\nCheck options desired and add images by Drag & Drop or Select "
                                "Files\u2026 / Select Folder\u2026"));
        // Alert and error pass on the same title and text; what tells them apart is the icon,
        // checked in the next two lines.
        QCOMPARE(seam.calls[1].args, seam.calls[2].args);
        QCOMPARE(seam.calls[1].icon, QMessageBox::Information);
        QCOMPARE(seam.calls[2].icon, QMessageBox::Critical);
        QCOMPARE(seam.calls[3].args, (QStringList{QString(), QString()}));
    }

    // ---- input choice ----

    void input_defaults() {
        on_next_modal([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Choose Input"));
            QCOMPARE(d->windowModality(), Qt::ApplicationModal);
            QVERIFY(d->minimumWidth() >= 520);
            const QList<QLabel*> labels = layout_labels(d);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels[0]->text(), QStringLiteral("How would you like to load images?"));
            auto* dlg = qobject_cast<InputSelectDialog*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->radios.size(), 3);
            QCOMPARE(dlg->radios[0]->text(), QStringLiteral("Drag & Drop"));
            QCOMPARE(dlg->radios[1]->text(), QStringLiteral("Select Files\u2026"));
            QCOMPARE(dlg->radios[2]->text(), QStringLiteral("Select Folder\u2026"));
            QVERIFY(dlg->radios[0]->isChecked());
            d->reject();
        });
        show_input_select_modal();
    }

    void input_choice_data() {
        using Options = QList<QPair<QString, QString>>;
        QTest::addColumn<Options>("options");
        QTest::addColumn<QString>("default_value");
        QTest::addColumn<int>("check");  // radio to check first, -1 for none
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("called");
        QTest::addColumn<QString>("value");
        // Taken from a default-constructed config, so these rows follow the real option list. The
        // radio numbers used below are positions in that list.
        const Options defaults = InputSelectConfig{}.options;
        QTest::newRow("continue_unchanged") << defaults << "dragdrop" << -1 << "button" << true << "dragdrop";
        QTest::newRow("select_folder") << defaults << "dragdrop" << 2 << "button" << true << "select_folder";
        QTest::newRow("cancel") << defaults << "dragdrop" << 2 << "cancel" << false << "";
        QTest::newRow("escape") << defaults << "dragdrop" << 1 << "escape" << false << "";
        QTest::newRow("close_button") << defaults << "dragdrop" << 1 << "close_button" << false << "";
        // A default that matches no option leaves each radio unchecked, yet Continue still reports
        // a value, "dragdrop", and does not report an empty one.
        QTest::newRow("default_matches_none")
            << defaults << "camera" << -1 << "button" << true << "dragdrop";
        // Starts on "b" and checks the radio at position 1, "Two", whose value "a" is shared with
        // "One". Equal values must still give separate radios, and the report carries the value,
        // not the label.
        QTest::newRow("duplicate_values")
            << Options{{"a", "One"}, {"a", "Two"}, {"b", "Three"}} << "b" << 1 << "button" << true << "a";
        // With nothing to choose from, Continue closes the dialog but does not call the callback.
        QTest::newRow("no_options") << Options{} << "dragdrop" << -1 << "button" << false << "";
    }
    void input_choice() {
        using Options = QList<QPair<QString, QString>>;
        // The alias is needed because the macro would take the comma inside the pair type as the
        // end of its first argument.
        QFETCH(Options, options);
        QFETCH(QString, default_value);
        QFETCH(int, check);
        QFETCH(QString, how);
        QFETCH(bool, called);
        QFETCH(QString, value);
        InputSelectConfig cfg;
        cfg.options = options;
        cfg.default_value = default_value;
        bool closed = false;
        on_next_modal([&](QDialog* d) {
            auto* dlg = qobject_cast<InputSelectDialog*>(d);
            QCOMPARE(dlg->radios.size(), options.size());
            if (default_value == QLatin1String("camera")) {
                for (auto* r : dlg->radios) QVERIFY(!r->isChecked());
            }
            if (check >= 0) dlg->radios[check]->setChecked(true);
            if (how == QLatin1String("cancel")) {
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            } else {
                close_by(d, how, QStringLiteral("Continue"));
            }
            // Read straight after the click or key press, so it shows that the action itself
            // closed the dialog and not the watchdog later on.
            closed = !d->isVisible();
        });
        QStringList reported;
        show_input_select_modal(nullptr, cfg, [&](const QString& v) { reported.append(v); });
        QVERIFY(closed);
        // The list must be empty for a dismissed dialog, so a callback made with an empty string
        // would fail just as a wrong value would.
        QCOMPARE(reported, called ? QStringList{value} : QStringList{});
    }

    void input_without_callback() {
        // Continue must also work with no callback to report to. There is no value to compare: the
        // test passes if the call returns and the dialog was closed in time.
        on_next_modal([&](QDialog* d) { close_by(d, QStringLiteral("button"), QStringLiteral("Continue")); });
        show_input_select_modal();
    }

    // ---- progress ----

    void progress_defaults() {
        ProgressDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Working\u2026"));
        QCOMPARE(d.lbl->text(), QStringLiteral("Starting\u2026"));
        QCOMPARE(d.pb->minimum(), 0);
        QCOMPARE(d.pb->maximum(), 100);
        QCOMPARE(d.pb->value(), 0);
        QCOMPARE(d.btn_cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(d.windowModality(), Qt::ApplicationModal);
        QVERIFY(d.minimumWidth() >= 520);
        QVERIFY(!d.cancelled());
    }

    void progress_clamping_data() {
        QTest::addColumn<double>("pct");
        QTest::addColumn<int>("shown");
        QTest::newRow("fraction_truncated") << 42.7 << 42;
        QTest::newRow("just_below_100") << 99.99 << 99;
        QTest::newRow("exactly_100") << 100.0 << 100;
        QTest::newRow("negative") << -5.0 << 0;
        QTest::newRow("small_negative") << -0.5 << 0;
        QTest::newRow("above_100") << 250.0 << 100;
        // A NaN given as a number fills the bar, unlike text or a null variant, which leave it
        // where it was.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 100;
        QTest::newRow("plus_infinity") << std::numeric_limits<double>::infinity() << 100;
        QTest::newRow("minus_infinity") << -std::numeric_limits<double>::infinity() << 0;
    }
    void progress_clamping() {
        QFETCH(double, pct);
        QFETCH(int, shown);
        ProgressDialog d;
        // Puts the bar at a value that no row expects, so a call that was ignored cannot pass as
        // one that was clamped to 0 or 100.
        d.set_progress(7.0);
        d.set_progress(pct);
        QCOMPARE(d.pb->value(), shown);
        // The same through the untyped entry.
        d.set_progress(7.0);
        d.set_progress(QVariant(pct));
        QCOMPARE(d.pb->value(), shown);
    }

    void progress_not_a_number_keeps_bar_data() {
        QTest::addColumn<QVariant>("pct");
        QTest::newRow("word") << QVariant(QStringLiteral("abc"));
        QTest::newRow("empty_text") << QVariant(QString());
        QTest::newRow("null") << QVariant();
        // A list is not taken as a number even when its single entry would read as one.
        QTest::newRow("list") << QVariant(QStringList{"1"});
    }
    void progress_not_a_number_keeps_bar() {
        QFETCH(QVariant, pct);
        ProgressDialog d;
        d.set_progress(30.0);
        d.set_progress(pct);
        QCOMPARE(d.pb->value(), 30);
    }

    void progress_cancel() {
        ProgressDialog d;
        d.show();
        d.btn_cancel->click();
        QVERIFY(d.cancelled());
        QCOMPARE(d.lbl->text(), QStringLiteral("Cancelling\u2026"));
        // Cancelling is a request, not an end: the click sets the flag and the label, while the
        // dialog stays up for its owner to close. The button stays enabled, and a second click
        // changes nothing.
        QVERIFY(d.isVisible());
        QVERIFY(d.btn_cancel->isEnabled());
        d.btn_cancel->click();
        QVERIFY(d.cancelled());
        // A worker's later status text replaces the cancelling message, but the flag stays set, so
        // the owner should go by cancelled() and not by the label.
        d.set_status(QStringLiteral("Resizing IMG_0001.jpg"));
        QCOMPARE(d.lbl->text(), QStringLiteral("Resizing IMG_0001.jpg"));
        QVERIFY(d.cancelled());
    }

    // A click waiting in the queue is seen by the owner's next update.
    void progress_update_handles_pending_cancel() {
        ProgressDialog d;
        d.show();
        // A queued call runs only when events are processed, hence the check that the flag is
        // still false right after it.
        QMetaObject::invokeMethod(d.btn_cancel, &QPushButton::click, Qt::QueuedConnection);
        QVERIFY(!d.cancelled());
        // The owner's work may run without returning to the event loop, so the update itself
        // processes waiting events. The click is handled within this call, and the bar still moves
        // to 10.
        d.set_progress(10.0);
        QVERIFY(d.cancelled());
        QCOMPARE(d.pb->value(), 10);
    }

    void progress_close_dialog_ends_exec_with_0() {
        ProgressDialog d;
        on_next_modal([](QDialog* dlg) {
            auto* p = qobject_cast<ProgressDialog*>(dlg);
            p->set_progress(50.0);
            p->close_dialog();
        });
        // Here exec() is called by the test itself, on a dialog that lives on the stack. Its
        // result 0 equals QDialog::Rejected, so callers cannot tell close_dialog() from a
        // rejection by this value and have to ask cancelled().
        QCOMPARE(d.exec(), 0);
        QVERIFY(!d.isVisible());
    }

    // ---- about ----

    void about_data() {
        QTest::addColumn<bool>("use_defaults");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("defaults") << true << QStringList{} << QStringLiteral("About \u2014 Morel Image Tool")
                                  << QStringList{"Morel Image Tool", "Version: 0.1",
                                                 QStringLiteral("\u2022 Batch resize, crop pad, background tools, export.")};
        QTest::newRow("two_lines") << false << QStringList{"Fast", "Small"} << QStringLiteral("About \u2014 Acme")
                                   << QStringList{"Acme", "Version: 2.0", QStringLiteral("\u2022 Fast\n\u2022 Small")};
        // Without feature lines the third label is still there, with empty text, so the list of
        // labels has three entries in each row.
        QTest::newRow("no_lines") << false << QStringList{} << QStringLiteral("About \u2014 Acme")
                                  << QStringList{"Acme", "Version: 2.0", ""};
    }
    void about() {
        QFETCH(bool, use_defaults);
        QFETCH(QStringList, lines);
        QFETCH(QString, title);
        QFETCH(QStringList, texts);
        QStringList shown;
        on_next_modal([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), title);
            QCOMPARE(d->windowModality(), Qt::ApplicationModal);
            const QList<QLabel*> labels = layout_labels(d);
            // Collected here and compared after the dialog has closed, so that a wrong text does
            // not keep the Ok click below from being reached.
            for (auto* l : labels) shown.append(l->text());
            QCOMPARE(labels.value(0)->font().pointSize(), 14);
            QVERIFY(labels.value(0)->font().bold());
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        if (use_defaults) {
            show_about_modal();
        } else {
            show_about_modal(nullptr, QStringLiteral("Acme"), QStringLiteral("2.0"), lines);
        }
        QCOMPARE(shown, texts);
    }
};

MOREL_TEST_MAIN(TestModals)
#include "test_modals.moc"
