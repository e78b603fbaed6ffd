// Desktop calls over a real session bus (a private bus daemon started by the
// test) return at once; the answer, given late by the service, reaches the
// caller through the event loop, and a refusal arrives as false.
#include "app/ui/session_bus.h"
#include "support/test_env.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A file manager that answers only when the test says so.
class SlowFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QDBusMessage> waiting;
    QDBusConnection* bus = nullptr;

    void answer(bool ok) {
        const QDBusMessage call = waiting.takeFirst();
        bus->send(ok ? call.createReply()
                     : call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no")));
    }

public Q_SLOTS:
    void ShowItemProperties(const QStringList&, const QString&) {
        setDelayedReply(true);
        waiting << message();
    }
};

QDBusMessage properties_call() {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    m << QStringList{QStringLiteral("file:///tmp/a.jpg")} << QString();
    return m;
}

}  // namespace

class TestSessionBus : public QObject {
    Q_OBJECT

    QProcess daemon;
    SlowFileManager manager;
    std::unique_ptr<QDBusConnection> service;

private Q_SLOTS:
    void initTestCase() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty()) QSKIP("no dbus-daemon on this machine");
        daemon.start(exe, {"--session", "--nofork", "--print-address"});
        QVERIFY(daemon.waitForStarted());
        QTRY_VERIFY(daemon.canReadLine());
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // Read by the session bus on its first use, below.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        service = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "file-manager"));
        QVERIFY(service->isConnected());
        manager.bus = service.get();
        QVERIFY(service->registerService(QStringLiteral("org.freedesktop.FileManager1")));
        QVERIFY(service->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                        QDBusConnection::ExportAllSlots));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase() {
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        daemon.kill();
        daemon.waitForFinished();
    }

    void late_answer_arrives_after_the_call_returned_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("taken") << true;
        QTest::newRow("refused") << false;
    }
    void late_answer_arrives_after_the_call_returned() {
        QFETCH(bool, ok);
        int answers = 0;
        bool answered = !ok;
        session_bus::call_session_bus(properties_call(), [&](bool a) { ++answers; answered = a; });
        // Back before the file manager has even seen the call.
        QCOMPARE(answers, 0);
        QTRY_COMPARE(manager.waiting.size(), 1);
        QCOMPARE(answers, 0);
        manager.answer(ok);
        QTRY_COMPARE(answers, 1);
        QCOMPARE(answered, ok);
    }
};

MOREL_TEST_MAIN(TestSessionBus)
#include "test_session_bus.moc"
