#pragma once

// A stand-in for the maker's server: an HTTP/1.1 listener on 127.0.0.1 (port chosen by the system)
// that records every request. It answers 200 with "{}", or, when silent, accepts and never answers.
// Header-only so that tools/http_double can run the same double for end-to-end runs.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace tw::test {

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

class HttpDouble {
public:
    explicit HttpDouble(bool silent = false, quint16 port = 0)
        : _state(std::make_shared<State>())
    {
        _state->silent = silent;
        _server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection())
                serve(socket);
        });
    }
    HttpDouble(const HttpDouble&) = delete;
    HttpDouble& operator=(const HttpDouble&) = delete;

    bool isListening() const { return _server.isListening(); }
    quint16 port() const { return _server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    const QList<HttpRequest>& requests() const { return _state->requests; }
    int connections() const { return _state->connections; }
    // Connections the client has closed (for example after aborting a request).
    int closedByClient() const { return _state->closedByClient; }
    void setSilent(bool silent) { _state->silent = silent; }
    // Called for each complete request as it arrives.
    void onRequest(std::function<void(const HttpRequest&)> callback) { _state->callback = std::move(callback); }

private:
    struct State {
        QList<HttpRequest> requests;
        int connections = 0;
        int closedByClient = 0;
        bool silent = false;
        std::function<void(const HttpRequest&)> callback;
    };

    void serve(QTcpSocket* socket)
    {
        ++_state->connections;
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        std::weak_ptr<State> weak = _state;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, answered, weak] {
            if (auto state = weak.lock(); state && !*answered)
                ++state->closedByClient;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, answered, weak] {
            auto state = weak.lock();
            if (!state)
                return;
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            HttpRequest request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray key = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.append({key, value});
                if (key.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->remove(0, end + 4 + length);
            state->requests.append(request);
            if (state->callback)
                state->callback(request);
            if (state->silent)
                return;
            *answered = true;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                          "Connection: close\r\n\r\n{}");
            socket->disconnectFromHost();
        });
    }

    std::shared_ptr<State> _state;
    QTcpServer _server;
};

}
