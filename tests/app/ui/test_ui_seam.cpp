// The recording seam as tests read it: a call that was never made fails the
// one test case that asks for it, and the executable goes on.
#include "app/ui/ui_seam.h"
#include "support/seam_calls.h"
#include "support/test_env.h"

#include <QLabel>
#include <QScreen>

class TestUiSeam : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recorded_call_is_returned() {
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        ui_seam::ui().information(nullptr, QStringLiteral("Title"), QStringLiteral("Text"));
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Title", "Text"}));
    }

    void missing_call_fails_only_its_case() {
        ui_seam::RecordingUiSeam seam;
        QEXPECT_FAIL("", "no dialog was shown", Continue);
        const ui_seam::RecordingUiSeam::Call& call = SEAM_LAST(seam, "message");
        // The stand-in can be read like a real call.
        QCOMPARE(call.args.at(0), QString());
        QCOMPARE(call.args.at(1), QString());
        QCOMPARE(call.kind, QString());
    }

    void later_cases_still_run() { QVERIFY(true); }

    // A box is as wide as its title needs in a window manager's title bar,
    // beside the bar's icon and buttons, however short its text.
    void message_box_shows_its_whole_title_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("convert failures") << "Some images could not be converted" << "Failed: 1";
        QTest::newRow("undo") << "Undo complete" << "Restored 3 file(s).";
    }
    void message_box_shows_its_whole_title() {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
        ui_seam::fit_message_box(box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY2(box.width() >= ui_seam::title_bar_width(title, box.font()),
                 qPrintable(QString::number(box.width())));
        QCOMPARE(box.text(), text);
        QVERIFY(box.detailedText().isEmpty());
    }

    // A text taller than the screen shows its head, a line that points to
    // the details, and stands whole in the details: nothing is cut off
    // below the screen.
    void long_text_goes_on_in_the_details() {
        QStringList lines;
        for (int i = 0; i < 300; ++i) lines << QStringLiteral("/photos/shoot/IMG_%1.jpg: renamed back").arg(i, 4, 10, QChar('0'));
        const QString text = lines.join('\n');
        QMessageBox box(QMessageBox::Information, QStringLiteral("Undo complete"), text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        ui_seam::fit_message_box(box);
        QVERIFY(box.text().startsWith(lines.first() + '\n'));
        QVERIFY2(box.text().endsWith(QString::fromUtf8("more line(s): see Show Details\u2026")), qPrintable(box.text()));
        QCOMPARE(box.detailedText(), text);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY2(box.height() <= box.screen()->availableGeometry().height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(box.height()).arg(box.screen()->availableGeometry().height())));
    }
};

MOREL_TEST_MAIN(TestUiSeam)
#include "test_ui_seam.moc"
