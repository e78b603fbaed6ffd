// Exceptions escaping event handlers: the application object catches them and
// the event loop goes on. This test needs the program's own application
// object, so it has its own main.
#include "app/core/paths.h"
#include "app/ui/startup.h"
#include "support/test_env.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <stdexcept>

namespace {

struct Thrower : QObject {
    void boom() { throw std::runtime_error("slot failed"); }
};

startup::MorelApplication* morel_app() {
    return static_cast<startup::MorelApplication*>(qApp);
}

}  // namespace

class TestUncaught : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        morel_app()->set_uncaught_handler(nullptr);
    }

    // The launcher's handler: the log gets the CRITICAL record and the report,
    // and later events are still delivered.
    void launcher_slot_error_is_logged_and_loop_goes_on_data() {
        QTest::addColumn<bool>("from_button");
        QTest::newRow("queued call") << false;
        QTest::newRow("button click") << true;
    }
    void launcher_slot_error_is_logged_and_loop_goes_on() {
        QFETCH(bool, from_button);
        QVERIFY(QDir().mkpath(paths::LOG_DIR()));
        const QString log = startup::open_daily_log("morel_");
        int handled = 0;
        morel_app()->set_uncaught_handler([&handled](const error_reporting::ErrorInfo& error) {
            ++handled;
            startup::handle_uncaught(error, false);
        });

        Thrower thrower;
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, &thrower, &Thrower::boom);
        button.show();
        testenv::StderrCapture capture;
        if (from_button) {
            QTest::mouseClick(&button, Qt::LeftButton);
        } else {
            QTimer::singleShot(0, &thrower, &Thrower::boom);
        }
        bool later_ran = false;
        QTimer::singleShot(0, [&later_ran] { later_ran = true; });
        QTRY_VERIFY(later_ran);
        QCOMPARE(handled, 1);
        QCOMPARE(capture.text(), QString());

        const QString text = QString::fromUtf8(testenv::read_file(log));
        const QRegularExpression record(
            R"(^\d\d:\d\d:\d\d \[CRITICAL\] morel\.uncaught: Uncaught exception\n(.*\n)*std::runtime_error: slot failed$)",
            QRegularExpression::MultilineOption);
        QVERIFY2(record.match(text).hasMatch(), qPrintable(text));
    }

    // Without a handler of its own the process reports on standard error.
    void default_handler_reports_on_stderr() {
        Thrower thrower;
        testenv::StderrCapture capture;
        QTimer::singleShot(0, &thrower, &Thrower::boom);
        bool later_ran = false;
        QTimer::singleShot(0, [&later_ran] { later_ran = true; });
        QTRY_VERIFY(later_ran);
        QVERIFY(capture.text().contains("std::runtime_error: slot failed"));
    }
};

int main(int argc, char** argv) {
    testenv::isolate_user_folders();
    startup::MorelApplication app(argc, argv);
    TestUncaught tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_uncaught.moc"
