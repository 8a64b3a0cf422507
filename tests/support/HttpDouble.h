#pragma once

// A stand-in for the maker's server: an HTTP/1.1 listener on 127.0.0.1 only (port chosen by the
// system) that records every request and checks its form. By default it answers each path as the
// server would (see defaultReply); replies can be scripted per path, misbehaviour included.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <memory>

namespace tw::test {

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // What is wrong with the request's form (see checkServerRequest); empty when nothing.
    QStringList violations;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// One scripted answer.
struct HttpBehaviour {
    enum class Kind { Reply, NeverReply, StallAfterHeaders, ResetAfterRead, Oversize };
    Kind kind = Kind::Reply;
    int status = 200;
    QByteArray body = "{}";
    QList<QPair<QByteArray, QByteArray>> headers;
    int headerDelayMs = 0;
    qint64 oversizeBytes = 0;
    bool announceLength = true;  // Oversize: with a Content-Length header

    static HttpBehaviour reply(int status, QByteArray body, int delayMs = 0)
    {
        HttpBehaviour b;
        b.status = status;
        b.body = std::move(body);
        b.headerDelayMs = delayMs;
        return b;
    }
    static HttpBehaviour of(Kind kind)
    {
        HttpBehaviour b;
        b.kind = kind;
        return b;
    }
    static HttpBehaviour redirect(const QString& location)
    {
        HttpBehaviour b = reply(307, "{}");
        b.headers.append({"Location", location.toUtf8()});
        return b;
    }
    static HttpBehaviour oversize(qint64 bytes, bool announceLength)
    {
        HttpBehaviour b = of(Kind::Oversize);
        b.oversizeBytes = bytes;
        b.announceLength = announceLength;
        return b;
    }
};

// The violations of the server's request format: method, content type, UTF-8 JSON object, the
// members of each path in order and their types.
QStringList checkServerRequest(const HttpRequest& request);

class HttpDouble {
public:
    explicit HttpDouble(bool silent = false, quint16 port = 0);
    HttpDouble(const HttpDouble&) = delete;
    HttpDouble& operator=(const HttpDouble&) = delete;
    ~HttpDouble();

    bool isListening() const { return _server.isListening(); }
    quint16 port() const { return _server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    const QList<HttpRequest>& requests() const { return _state->requests; }
    // Every violation of every request, prefixed with the path.
    QStringList violations() const;
    int connections() const { return _state->connections; }
    // Connections the client has closed (for example after aborting a request).
    int closedByClient() const { return _state->closedByClient; }
    // Silent: every request is read and never answered.
    void setSilent(bool silent) { _state->silent = silent; }
    // Called for each complete request as it arrives.
    void onRequest(std::function<void(const HttpRequest&)> callback) { _state->callback = std::move(callback); }
    // Queues answers for a path, used one per request; afterwards the default answers again.
    void enqueue(const QByteArray& path, HttpBehaviour behaviour) { _state->script[path].push_back(std::move(behaviour)); }
    // The answer when nothing is queued: /api/ai an answer with citations of the first and last
    // message, /api/ai/evidence one item per message holding "PREUVE" (force 3 omitted and 2 in
    // turn) plus one unknown and one repeated number, /api/event "{}", anything else 404.
    static HttpBehaviour defaultReply(const HttpRequest& request);

private:
    struct State {
        QList<HttpRequest> requests;
        int connections = 0;
        int closedByClient = 0;
        bool silent = false;
        std::function<void(const HttpRequest&)> callback;
        QHash<QByteArray, std::deque<HttpBehaviour>> script;
    };

    void serve(QTcpSocket* socket);

    std::shared_ptr<State> _state;
    QTcpServer _server;
};

}
