/*
 * Describes the exception being handled as text and as a JSON event, and posts that event to one
 * configured address. The ErrorInfo filled by capture_current_exception can go to format_report
 * for the log and to send_event for the network. send_event passes it to the process's one Client,
 * which builds the body on the calling thread and posts it on its own thread. Until
 * start_error_reporting has returned true, send_event does nothing. The shared pointer to the
 * client becomes null by itself when the application object deletes the client.
 */
#include "app/core/error_reporting.h"

#include "app/core/json_text.h"
#include "app/platform/stack_trace.h"
#include "app/platform/user_dirs.h"
#include "app/core/version.h"
#include "app/platform/exception_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace error_reporting {

namespace {

// The one client of the process; owned by the application object.
QPointer<Client> g_client;

// The ABI call gives null when no C++ exception is being handled, hence the fallback text. It also
// names types that are not a std::exception, such as a thrown int.
QString type_of_current_exception() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? platform::demangle(type->name()) : QStringLiteral("unknown exception");
}

// Replaces the home folder (as a whole path component) by "~".
QString shorten_home(QString text, const QString& home) {
    const QString clean = QDir::cleanPath(home);
    // An empty home would match before each separator and at the end of the text, and put a "~"
    // there.
    if (clean.isEmpty() || clean == QStringLiteral("/")) return text;
    for (const QString& form : {clean, QDir::toNativeSeparators(clean)}) {
        // The lookahead accepts the end of the text or a separator after the folder: with home
        // "/home/u", "/home/u/a.png" becomes "~/a.png" while "/home/u2/a.png" stays. Escaping
        // keeps a dot in the folder name literal.
        const QRegularExpression re(QRegularExpression::escape(form) + QStringLiteral(R"((?![^/\\\s'"():,\]]))"),
                                    QRegularExpression::CaseInsensitiveOption);
        text.replace(re, QStringLiteral("~"));
    }
    return text;
}

}  // namespace

ErrorInfo capture_current_exception() {
    ErrorInfo info;
    info.type = type_of_current_exception();
    // Leave out this function's own frame: the stack starts at the catch site.
    info.stack = platform::current_stack(1);
    // Rethrowing gives access to the exception object by type. With no exception in flight, a bare
    // throw ends the process through std::terminate, so the catch block around the call is a hard
    // requirement.
    try {
        throw;
    } catch (const std::exception& e) {
        info.message = QString::fromUtf8(e.what());
    } catch (...) {  // the exception in flight may be of any type; only a std::exception has a message
        info.message = QString();
    }
    return info;
}

QString format_report(const ErrorInfo& error) {
    QStringList lines;
    if (!error.stack.isEmpty()) {
        // failure_text finds this block by the start of the header and by the indent of the frames
        // below it, so a change to either must be made there too. The unindented last line is what
        // ends the block.
        lines << QStringLiteral("Stack where it was caught (innermost first):");
        for (const QString& frame : error.stack) lines << QStringLiteral("  ") + frame;
    }
    lines << (error.message.isEmpty() ? error.type : error.type + QStringLiteral(": ") + error.message);
    return lines.join(QLatin1Char('\n'));
}

QString release_tag() {
    return QStringLiteral("morelimagetool@") + QString::fromUtf8(version::APP_VERSION);
}

QByteArray event_json(const ErrorInfo& error, const QString& release, const QString& home) {
    json_text::Json frames = json_text::Json::array();
    // The home folder is replaced before the text enters the JSON: dumping doubles backslashes,
    // and a native Windows path would no longer match afterwards.
    for (const QString& frame : error.stack) frames.push_back(shorten_home(frame, home).toStdString());
    json_text::Json event = {
        {"event_id", QUuid::createUuid().toString(QUuid::Id128).toStdString()},
        {"timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
        {"platform", "native"},
        {"level", "error"},
        {"release", release.toStdString()},
        {"exception",
         {{"type", shorten_home(error.type, home).toStdString()},
          {"value", shorten_home(error.message, home).toStdString()},
          {"stacktrace", frames}}},
    };
    return json_text::dump(event, true);
}

bool is_allowed_address(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty()) return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QStringLiteral("https")) return true;
    if (scheme != QStringLiteral("http")) return false;
    if (address.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    // QHostAddress parses numeric addresses only and looks nothing up. Any name other than
    // localhost gives a null address and is refused, even if it would resolve to this machine.
    const QHostAddress host(address.host());
    return !host.isNull() && host.isLoopback();
}

Client::Client(const QUrl& address, const QString& key, QObject* parent)
    : QObject(parent), _net(new QNetworkAccessManager(this)), _address(address), _key(key) {}

void Client::send(const ErrorInfo& error) {
    QByteArray body;
    try {
        body = event_json(error, release_tag(), platform::home_dir());
    } catch (const std::exception&) {
        return;  // text that JSON cannot hold: nothing to send
    }
    // The network manager may be used only on the thread it lives on. From another thread the
    // finished bytes are copied into a queued call, which runs once the client's event loop
    // reaches it and is dropped if the client is destroyed first.
    if (QThread::currentThread() == thread()) {
        _post(body);
    } else {
        QMetaObject::invokeMethod(this, [this, body] { _post(body); }, Qt::QueuedConnection);
    }
}

void Client::_post(const QByteArray& body) {
    QNetworkRequest request(_address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!_key.isEmpty()) request.setRawHeader("Authorization", "Bearer " + _key.toUtf8());
    // Ten seconds without transfer abort the request; the reply still finishes, so event_done is
    // emitted for a stalled server too.
    request.setTransferTimeout(10000);
    QNetworkReply* reply = _net->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The reply is emitting this very signal, so its deletion has to wait for the event loop.
        reply->deleteLater();
        Q_EMIT event_done();
    });
}

bool start_error_reporting() {
    return start_error_reporting(QUrl(QStringLiteral(MOREL_ERROR_REPORT_URL)),
                                 QStringLiteral(MOREL_ERROR_REPORT_KEY));
}

bool start_error_reporting(const QUrl& address, const QString& key) {
    // A second start while a client exists returns false and leaves the first address and key in
    // force.
    if (g_client || !QCoreApplication::instance() || !is_allowed_address(address)) return false;
    g_client = new Client(address, key, QCoreApplication::instance());
    return true;
}

void send_event(const ErrorInfo& error) {
    try {
        if (g_client) g_client->send(error);
    } catch (const std::exception&) {
        // Building and queueing the request may run out of memory, and this
        // is called from the uncaught-exception handler: nothing may escape.
        platform::log_caught(QStringLiteral("could not send the error report"));
    }
}

Client* client() {
    return g_client.data();
}

}  // namespace error_reporting
