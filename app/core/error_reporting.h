#pragma once
// Uncaught-error descriptions and the small client that sends one event per
// uncaught error of the launcher to the error-tracking address of the build.
// The address and its key are build settings; they are never shown or logged.
// With no address nothing is sent, and every failure of the client is silent.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;

namespace error_reporting {

// What is known of an uncaught error: its type, its message and the stack
// (innermost first) where it was caught.
struct ErrorInfo {
    QString type;
    QString message;
    QStringList stack;
};

// Describes the exception being handled. Call only inside a catch block.
ErrorInfo capture_current_exception();

// The report written after a log record or on standard error: the stack
// lines, then "type: message".
QString format_report(const ErrorInfo& error);

// "morelimagetool@" followed by the version.
QString release_tag();

// The event sent for `error`: JSON with the release tag, the type, message
// and stack, and no personal data; `home` is replaced by "~" wherever it
// appears.
QByteArray event_json(const ErrorInfo& error, const QString& release, const QString& home);

// Addresses the client sends to: https, or plain http to a loopback host.
bool is_allowed_address(const QUrl& address);

// Sends events by HTTP POST. Lives on the thread that created it; send() may
// be called from any thread. Nothing is retried and nothing waits at exit.
class Client : public QObject {
    Q_OBJECT
public:
    Client(const QUrl& address, const QString& key, QObject* parent = nullptr);

    void send(const ErrorInfo& error);

Q_SIGNALS:
    // One event has been delivered or has failed.
    void event_done();

private:
    void _post(const QByteArray& body);

    QNetworkAccessManager* _net;
    QUrl _address;
    QString _key;
};

// Starts the process's client from the build settings (or the given address
// and key). Returns false, silently, when nothing will be sent: no address,
// an address the client refuses, or any failure while starting. Call on the
// interface thread, after the application object exists.
bool start_error_reporting();
bool start_error_reporting(const QUrl& address, const QString& key);

// Sends one event through the started client; nothing when none was started.
// Never throws.
void send_event(const ErrorInfo& error);

// The started client, or nullptr.
Client* client();

}  // namespace error_reporting
