#include "app/ui/ui_fx.h"
#include "support/test_env.h"

#include <QPointer>
#include <QPushButton>

namespace {
const QString kRule = QStringLiteral("\nQPushButton{background-color:#cfe8ff; color:#0d2a4a; border:1px solid #7aa7d9;}");

// Runs the event loop until `pred` holds (bounded by a generous limit).
template <typename Pred>
bool settle(Pred pred) {
    return QTest::qWaitFor(pred, 5000);
}
}  // namespace

class TestUiFx : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void flash_and_restore_data() {
        QTest::addColumn<QString>("own");
        QTest::newRow("no own sheet") << QString();
        QTest::newRow("own sheet") << QStringLiteral("QPushButton{color:red;}");
    }
    void flash_and_restore() {
        QFETCH(QString, own);
        QPushButton btn;
        btn.setStyleSheet(own);
        ui_fx::flash_button(&btn, 0);
        // Code after the call already sees the flashed sheet.
        QCOMPARE(btn.styleSheet(), own + kRule);
        QVERIFY(settle([&] { return btn.styleSheet() == own; }));
    }

    void change_during_cue_is_overwritten() {
        QPushButton btn;
        btn.setStyleSheet("A");
        ui_fx::flash_button(&btn, 0);
        btn.setStyleSheet("B");
        QVERIFY(settle([&] { return btn.styleSheet() == "A"; }));
    }

    // A second call during a pending cue flashes from the original sheet and
    // every restore brings back the original, never a flashed sheet.
    void overlapping_calls_restore_original() {
        QPushButton btn;
        btn.setStyleSheet("S");
        ui_fx::flash_button(&btn, 0);
        ui_fx::flash_button(&btn, 30);
        QCOMPARE(btn.styleSheet(), "S" + kRule);
        QVERIFY(settle([&] { return btn.styleSheet() == "S"; }));  // first restore
        QTest::qWait(60);                                            // second restore has run
        QCOMPARE(btn.styleSheet(), "S");
        // Nothing pending any more: a later flash starts from the sheet as it is then.
        btn.setStyleSheet("T");
        ui_fx::flash_button(&btn, 0);
        QCOMPARE(btn.styleSheet(), "T" + kRule);
        QVERIFY(settle([&] { return btn.styleSheet() == "T"; }));
    }

    void destroyed_button_is_left_alone() {
        auto* btn = new QPushButton;
        QPointer<QPushButton> guard(btn);
        ui_fx::flash_button(btn, 0);
        delete btn;
        QTest::qWait(20);  // the restore must not run on the freed button
        QVERIFY(guard.isNull());
    }
};

MOREL_TEST_MAIN(TestUiFx)
#include "test_ui_fx.moc"
