/*
 * Collects the bytes of each connection until a whole request has arrived, records it, then sends
 * the fixed response and closes. Everything runs from socket signals, so the thread that owns the
 * server must be running an event loop while a client waits. Tests take the address from url() and
 * look at `requests` afterwards.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for the network tests: records each request
// and answers every one with the same response, or never answers.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LoopbackHttp {
public:
    struct Request {
        QByteArray method, path, body;
        QMap<QByteArray, QByteArray> headers;  // names lower-cased
    };

    explicit LoopbackHttp(QByteArray body = {}, int status = 200, bool answer = true)
        : _body(std::move(body)), _status(status), _answer(answer) {
        // No port is named, so the system picks a free one and url() reads it back.
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { _read(socket); });
            }
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path));
    }

    QList<Request> requests;

private:
    void _read(QTcpSocket* socket) {
        QByteArray& buf = _buffers[socket];
        buf += socket->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        // The headers can arrive in pieces; the buffer keeps them until the next readyRead.
        if (end < 0) return;
        Request req;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) req.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const int length = req.headers.value("content-length", "0").toInt();
        // With the blank line at 100 and a length of 20, 124 bytes are needed. A request without
        // Content-Length counts as having no body.
        if (buf.size() < end + 4 + length) return;
        req.body = buf.mid(end + 4, length);
        // This ends the life of `buf`, a reference into the map, so the body is copied out before
        // it.
        _buffers.remove(socket);
        requests << req;
        // The socket stays open here, which leaves the client waiting.
        if (!_answer) return;
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(_status) +
                                (_status == 200 ? " OK" : " Error") +
                                "\r\nContent-Type: application/json\r\nContent-Length: " +
                                QByteArray::number(_body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + _body);
        // Closing waits until the queued response has been written.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QByteArray _body;
    int _status;
    bool _answer;
    QMap<QTcpSocket*, QByteArray> _buffers;
};
