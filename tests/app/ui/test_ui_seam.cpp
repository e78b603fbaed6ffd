// The recording seam as tests read it: a call that was never made fails the
// one test case that asks for it, and the executable goes on.
#include "app/ui/ui_seam.h"
#include "support/seam_calls.h"
#include "support/test_env.h"

class TestUiSeam : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recorded_call_is_returned() {
        platform::RecordingUiSeam seam;
        platform::ScopedUiSeam scoped(&seam);
        platform::ui().information(nullptr, QStringLiteral("Title"), QStringLiteral("Text"));
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Title", "Text"}));
    }

    void missing_call_fails_only_its_case() {
        platform::RecordingUiSeam seam;
        QEXPECT_FAIL("", "no dialog was shown", Continue);
        const platform::RecordingUiSeam::Call& call = SEAM_LAST(seam, "message");
        // The stand-in can be read like a real call.
        QCOMPARE(call.args.at(0), QString());
        QCOMPARE(call.args.at(1), QString());
        QCOMPARE(call.kind, QString());
    }

    void later_cases_still_run() { QVERIFY(true); }
};

MOREL_TEST_MAIN(TestUiSeam)
#include "test_ui_seam.moc"
