/*
 * Checks the rule for the crop step in run_selected_steps_with_crop_source: crop is taken out of
 * the ticked steps, what remains is handed to the window in one run, and an information message
 * points to the cropping tools. A recording seam takes the place of real dialogs, and the fake
 * window reads that same seam during the run call, so the test can tell whether the run came
 * before the message. The last test covers two calls that are expected to leave both the seam and
 * the widget untouched.
 */
#include "app/ui/ui_seam.h"
#include "app/ui/ui_main_helpers/ui_crop_tools.h"
#include "support/test_env.h"

#include <QWidget>

namespace {

// Stands in for the launcher window: answers with fixed ticked steps and
// records every run request, noting whether the crop message was already up.
class FakeWindow : public QWidget, public ui_crop_tools::CropStepWindow {
public:
    // The seam is borrowed and read on a run request, so it has to outlive the window;
    // crop_step_rule declares it first, which means it is destroyed last.
    FakeWindow(QStringList ticked, const ui_seam::RecordingUiSeam* seam) : _ticked(std::move(ticked)), _seam(seam) {}

    QList<QStringList> runs;
    QList<bool> message_shown_before_run;

private:
    QStringList _selected_steps_in_order() const override { return _ticked; }
    void _run_with_steps(const QStringList& steps) override {
        runs.append(steps);
        // Sampled while the run request is being handled: a message shown afterwards leaves this
        // false, which is how the order of the two is seen.
        message_shown_before_run.append(_seam->count(QStringLiteral("message")) > 0);
    }

    QStringList _ticked;
    const ui_seam::RecordingUiSeam* _seam;
};

}  // namespace

class TestUiCropTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crop_step_rule_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<bool>("expect_run");
        QTest::addColumn<QStringList>("run_steps");
        QTest::addColumn<bool>("expect_message");
        QTest::newRow("rename_only_and_crop")
            << QStringList{"rename_only", "crop"} << true << QStringList{"rename_only"} << true;
        // With crop as the sole step nothing is left to run, so no run is requested. A list that
        // was empty from the start, in the next row, still asks for a run with no steps.
        QTest::newRow("crop_only") << QStringList{"crop"} << false << QStringList{} << true;
        QTest::newRow("nothing_ticked") << QStringList{} << true << QStringList{} << false;
        QTest::newRow("steps_without_crop") << QStringList{"resize_only", "rename_resize"} << true
                                            << QStringList{"resize_only", "rename_resize"} << false;
        QTest::newRow("all_four") << QStringList{"rename_only", "resize_only", "rename_resize", "crop"} << true
                                  << QStringList{"rename_only", "resize_only", "rename_resize"} << true;
    }
    void crop_step_rule() {
        QFETCH(QStringList, ticked);
        QFETCH(bool, expect_run);
        QFETCH(QStringList, run_steps);
        QFETCH(bool, expect_message);

        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        FakeWindow window(ticked, &seam);

        ui_crop_tools::run_selected_steps_with_crop_source(window);

        QCOMPARE(window.runs.size(), expect_run ? 1 : 0);
        // first() needs a non-empty list, so the contents are looked at just where a run is
        // expected; the size check above has already ended a row that lacks one.
        if (expect_run) {
            QCOMPARE(window.runs.first(), run_steps);
            // The run is started first and goes on while the message is up.
            QCOMPARE(window.message_shown_before_run.first(), false);
        }
        QCOMPARE(seam.count(QStringLiteral("message")), expect_message ? 1 : 0);
        if (expect_message) {
            const auto* call = seam.last(QStringLiteral("message"));
            QCOMPARE(call->icon, QMessageBox::Information);
            QCOMPARE(call->args.value(0), QStringLiteral("Crop \u2014 Use Image Manager"));
            QCOMPARE(call->args.value(1),
                     QStringLiteral("Automatic cropping works best after Background Removal.\n"
                                    "\n"
                                    "For images that still have their original background:\n"
                                    "  \u2022 Use the Image Manager tool to crop manually\n"
                                    "\n"
                                    "For BG-removed images:\n"
                                    "  \u2022 Use Crop2 for images where the background has already been removed"));
        }
    }

    void inactive_operations_do_nothing() {
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        QWidget window;
        ui_crop_tools::build_crop_source_row(&window, nullptr);
        ui_crop_tools::_run_crop_script(&window);
        QVERIFY(seam.calls.isEmpty());
        QVERIFY(window.children().isEmpty());
    }
};

MOREL_TEST_MAIN(TestUiCropTools)
#include "test_ui_crop_tools.moc"
