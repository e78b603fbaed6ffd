/*
 * Follows an error from capture to delivery: an exception becomes an ErrorInfo, event_json turns
 * it into JSON with the home folder shortened, and a Client posts it to a loopback server whose
 * recorded requests are then inspected. Sending is asynchronous, so the tests wait for event_done
 * before they look. The client behind send_event belongs to the whole process and starts once, so
 * the test that expects none has to stay ahead of the one that starts it; Qt Test runs the slots
 * in the order they are declared.
 */
#include "app/core/error_reporting.h"
#include "support/loopback_http.h"
#include "app/platform/user_dirs.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>

#include <stdexcept>

using error_reporting::ErrorInfo;

namespace {

// Throws and catches at once, because capture_current_exception takes the exception being handled
// and so has to be called inside a catch block. The catch (...) gives it no static type, so the
// name std::invalid_argument that the tests expect has to come from the exception itself.
ErrorInfo caught(const std::string& message) {
    try {
        throw std::invalid_argument(message);
    } catch (...) {
        return error_reporting::capture_current_exception();
    }
}

}  // namespace

class TestErrorReporting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void release_tag() {
        // Written out in full, so it has to be changed along with the version;
        // posts_event_to_loopback_server expects the same text.
        QCOMPARE(error_reporting::release_tag(), QString("morelimagetool@1.0.1"));
    }

    void captured_error() {
        const ErrorInfo error = caught("bad value");
        QCOMPARE(error.type, QString("std::invalid_argument"));
        QCOMPARE(error.message, QString("bad value"));
        QVERIFY(!error.stack.isEmpty());
        // Just the end is compared, since stack frames differ from one build to the next.
        QVERIFY(error_reporting::format_report(error).endsWith("std::invalid_argument: bad value"));
    }

    void allowed_addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        // The rows fix the rule: https to a named host passes, plain http passes for this machine
        // alone, and other schemes are refused.
        QTest::newRow("https") << "https://errors.example.org/api/1/store" << true;
        QTest::newRow("http on loopback") << "http://127.0.0.1:9000/e" << true;
        QTest::newRow("http on localhost") << "http://localhost:9000/e" << true;
        QTest::newRow("http elsewhere") << "http://errors.example.org/e" << false;
        QTest::newRow("other scheme") << "ftp://errors.example.org/e" << false;
        QTest::newRow("empty") << QString() << false;
        // Three slashes leave the host empty and make /e the path, so the right scheme is not
        // enough.
        QTest::newRow("no host") << "https:///e" << false;
    }
    void allowed_addresses() {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(error_reporting::is_allowed_address(QUrl(address)), allowed);
    }

    // Home-folder paths are shortened as whole path components only.
    void home_paths_are_shortened_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file under home") << "cannot read /home/ann/pics/a.jpg" << "cannot read ~/pics/a.jpg";
        QTest::newRow("home itself") << "in /home/ann" << "in ~";
        QTest::newRow("quoted") << "'/home/ann/x'" << "'~/x'";
        // Begins with the nine characters of /home/ann, but the folder name goes on; a plain text
        // replacement would give ~a/x.
        QTest::newRow("longer name untouched") << "/home/anna/x" << "/home/anna/x";
    }
    void home_paths_are_shortened() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // The frame is the same in each row and shows that the stack is shortened as well as the
        // message.
        ErrorInfo error{"E", message, {"frame in /home/ann/bin/tool"}};
        // The home folder is passed in, so the outcome does not depend on the account that runs
        // the test.
        const auto doc = QJsonDocument::fromJson(error_reporting::event_json(error, "r", "/home/ann")).object();
        QCOMPARE(doc["exception"].toObject()["value"].toString(), expected);
        QCOMPARE(doc["exception"].toObject()["stacktrace"].toArray().at(0).toString(), QString("frame in ~/bin/tool"));
    }

    // One POST with the event; the key only in a header; nothing personal.
    void posts_event_to_loopback_server() {
        LoopbackHttp server("{}");
        error_reporting::Client client(server.url("/api/store"), "k3y");
        // Connected before send(), so that the signal cannot be missed.
        QSignalSpy done(&client, &error_reporting::Client::event_done);
        const QString home = platform::home_dir();
        // Uses the real home folder, because send() takes no home argument as event_json does.
        ErrorInfo error = caught(("cannot open " + home + "/Pictures/lot1.jpg").toStdString());
        client.send(error);
        QVERIFY(done.wait(10000));

        QCOMPARE(server.requests.size(), 1);
        const auto& req = server.requests.first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QByteArray("/api/store"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer k3y"));
        QVERIFY(!req.body.contains("k3y"));
        // Searches the whole body, so a stack frame that still held the home folder would fail
        // here too.
        QVERIFY(!req.body.contains(home.toUtf8()));

        const QJsonObject event = QJsonDocument::fromJson(req.body).object();
        QCOMPARE(event["release"].toString(), QString("morelimagetool@1.0.1"));
        const QJsonObject exc = event["exception"].toObject();
        QCOMPARE(exc["type"].toString(), QString("std::invalid_argument"));
        QCOMPARE(exc["value"].toString(), QString("cannot open ~/Pictures/lot1.jpg"));
        QVERIFY(!exc["stacktrace"].toArray().isEmpty());
        for (const char* personal : {"user", "server_name", "request", "contexts"}) QVERIFY(!event.contains(personal));
    }

    // A server that is gone: the event fails without a sound.
    void failure_is_silent() {
        quint16 port = 0;
        {
            // Listening without a port number lets the system pick a free one. The probe closes at
            // the end of the block, which leaves a port with nobody behind it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        error_reporting::Client client(QUrl(QString("http://127.0.0.1:%1/e").arg(port)), QString());
        QSignalSpy done(&client, &error_reporting::Client::event_done);
        testenv::StderrCapture capture;
        client.send(caught("x"));
        // event_done has to come for a failed event as well; without it this wait would run out
        // after ten seconds.
        QVERIFY(done.wait(10000));
        QCOMPARE(capture.text(), QString());
    }

    // No address (the default build): nothing is started and sending is a no-op.
    void nothing_without_an_address() {
        QVERIFY(!error_reporting::start_error_reporting(QUrl(), "key"));
        // An address that is_allowed_address refuses counts as none, and client() stays null.
        QVERIFY(!error_reporting::start_error_reporting(QUrl("http://errors.example.org/e"), "key"));
        QVERIFY(!error_reporting::client());
        // There is nothing to compare: with no client the call just has to return.
        error_reporting::send_event(caught("ignored"));
    }

    void started_client_sends_through_send_event() {
        LoopbackHttp server("{}");
        QVERIFY(error_reporting::start_error_reporting(server.url("/e"), QString()));
        QVERIFY(error_reporting::client());
        QVERIFY(!error_reporting::start_error_reporting(server.url("/e"), QString()));  // once per process
        QSignalSpy done(error_reporting::client(), &error_reporting::Client::event_done);
        error_reporting::send_event(caught("sent"));
        QVERIFY(done.wait(10000));
        QCOMPARE(server.requests.size(), 1);
        // The empty key given at the start means no authorization header, not a Bearer with
        // nothing after it.
        QVERIFY(!server.requests.first().headers.contains("authorization"));
    }
};

MOREL_TEST_MAIN(TestErrorReporting)
#include "test_error_reporting.moc"
