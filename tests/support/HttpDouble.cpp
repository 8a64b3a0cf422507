/*
 * Plays an HTTP server on the loopback address for tests. Each accepted socket gathers bytes until
 * a whole request is there; the request is then checked, recorded and shown to the callback before
 * an answer is chosen. A scripted answer for the path wins, then a 400 for a malformed request,
 * then the default reply. Sockets reach the shared state through weak pointers, and answers close
 * the connection, except for a stalled one, which stays open.
 */
#include "support/HttpDouble.h"

#include "formats/Utf8.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace tw::test {

namespace {

using Json = nlohmann::ordered_json;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// A negative `length` leaves Content-Length out, so the client knows the body's end only by the
// connection closing. The length is written as given and need not match what is sent afterwards.
QByteArray head(int status, qint64 length, const QList<QPair<QByteArray, QByteArray>>& extra)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: application/json\r\n";
    if (length >= 0)
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto& [key, value] : extra)
        out += key + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

// Call this only once the member names have been checked: reading a missing key of a const Json is
// undefined. It returns early where the later checks would read values of the wrong type.
void checkExcerpt(const Json& body, QStringList& out)
{
    // Accepts "Moi", "Personne B" or "Personne A12", but no other name.
    static const QRegularExpression author(QStringLiteral("^Moi$|^Personne [A-Z]$|^Personne A\\d+$"));
    static const QRegularExpression date(
        QStringLiteral("^$|^\\d{4}-\\d\\d-\\d\\d (lun|mar|mer|jeu|ven|sam|dim)\\. \\d\\d:\\d\\d$"));
    if (!body["kind"].is_string() || (body["kind"] != "sms" && body["kind"] != "whatsapp"))
        out << QStringLiteral("kind");
    if (!body["truncated"].is_number_integer() || body["truncated"].get<long long>() < 0) {
        out << QStringLiteral("truncated");
        return;
    }
    if (!body["messages"].is_array()) {
        out << QStringLiteral("messages");
        return;
    }
    // Stats must be empty exactly when there are no messages; one without the other is a
    // violation. The type test comes first because get<std::string>() throws on another type.
    if (!body["stats"].is_string() || (body["messages"].empty() != body["stats"].get<std::string>().empty()))
        out << QStringLiteral("stats");
    // Numbering goes on after the messages left out: with 40 truncated, the first row must be 41.
    long long expected = body["truncated"].get<long long>() + 1;
    for (const Json& row : body["messages"]) {
        if (!row.is_array() || row.size() != 4 || !row[0].is_number_integer() || !row[1].is_string()
            || !row[2].is_string() || !row[3].is_string()) {
            out << QStringLiteral("row form");
            return;
        }
        // `expected` advances by one whatever the row holds, so after a gap the following rows are
        // reported too: 41, 43, 44 gives two violations.
        if (row[0].get<long long>() != expected++)
            out << QStringLiteral("row number");
        if (!author.match(QString::fromStdString(row[2].get<std::string>())).hasMatch())
            out << QStringLiteral("row author");
        const QString d = QString::fromStdString(row[1].get<std::string>());
        // A text shorter than 16 characters passes whatever its form; from 16 on it must look like
        // "2024-01-01 lun. 10:00".
        if (!date.match(d).hasMatch() && d.size() >= 16)
            out << QStringLiteral("row date");
    }
}

// ordered_json keeps members as they were sent, which lets the caller compare order as well as
// names.
QStringList memberNames(const Json& body)
{
    QStringList names;
    for (const auto& [key, value] : body.items())
        names << QString::fromStdString(key);
    return names;
}

}

QStringList checkServerRequest(const HttpRequest& request)
{
    QStringList out;
    if (request.method != "POST")
        out << QStringLiteral("method");
    // Case and spaces are dropped before comparing, so "application/json; charset=UTF-8" passes.
    const QByteArray type = request.header("Content-Type").toLower().replace(' ', "");
    if (type != "application/json;charset=utf-8")
        out << QStringLiteral("content-type");
    if (!isStrictUtf8(request.body)) {
        out << QStringLiteral("utf-8");
        return out;
    }
    // The last argument turns exceptions off; bad JSON comes back as a discarded value and is
    // reported below.
    const Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        out << QStringLiteral("json object");
        return out;
    }
    const QStringList names = memberNames(body);
    if (request.path == "/api/ai") {
        // Wrong names end the check here, since the tests below index these members directly.
        // Violations found earlier are still returned.
        if (names != QStringList{"question", "kind", "stats", "truncated", "messages"})
            return out << QStringLiteral("members");
        if (!body["question"].is_string())
            out << QStringLiteral("question");
        checkExcerpt(body, out);
    } else if (request.path == "/api/ai/evidence") {
        if (names != QStringList{"goal", "themes", "kind", "stats", "truncated", "messages"})
            return out << QStringLiteral("members");
        if (!body["goal"].is_string())
            out << QStringLiteral("goal");
        if (!body["themes"].is_array()
            || std::any_of(body["themes"].begin(), body["themes"].end(), [](const Json& t) { return !t.is_string(); }))
            out << QStringLiteral("themes");
        checkExcerpt(body, out);
    } else if (request.path == "/api/event") {
        // The names are compared first, so "properties" is known to exist when its type is read.
        if (names != QStringList{"name", "properties"} || !body["properties"].is_object())
            return out << QStringLiteral("members");
        const QStringList props = memberNames(body["properties"]);
        // An event may carry properties of its own, but its last three must be these, in this
        // order. The size test keeps the start index from going negative.
        if (props.size() < 3 || props.mid(props.size() - 3) != QStringList{"source", "version", "plateforme"})
            out << QStringLiteral("properties");
    } else {
        out << QStringLiteral("path");
    }
    return out;
}

// Outside /api/event this relies on a body that checkServerRequest accepts: it reads row numbers
// and texts without testing their types. serve() ensures that by answering malformed requests with
// 400 first.
HttpBehaviour HttpDouble::defaultReply(const HttpRequest& request)
{
    const Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    const bool excerpt = body.is_object() && body.contains("messages") && body["messages"].is_array();
    if (request.path == "/api/event")
        return HttpBehaviour::reply(200, "{}");
    if (request.path == "/api/ai" && excerpt) {
        const auto& rows = body["messages"];
        const long long first = rows.empty() ? 1 : rows.front()[0].get<long long>();
        const long long last = rows.empty() ? 1 : rows.back()[0].get<long long>();
        Json reply = Json::object();
        // Rows 41 to 60 give the citations [#41, #60] and then [#1060], a number no row of the
        // request has, so the client meets an unknown citation as well.
        reply["answer"] = "# Résumé\n- Personne A a écrit [#" + std::to_string(first) + ", #" + std::to_string(last)
            + "]\n**gras** [#" + std::to_string(last + 1000) + "]";
        return HttpBehaviour::reply(200, QByteArray::fromStdString(reply.dump()));
    }
    if (request.path == "/api/ai/evidence" && excerpt) {
        const auto& themes = body["themes"];
        const std::string theme = themes.is_array() && !themes.empty() && themes[0].is_string()
            ? themes[0].get<std::string>() : std::string("Personne A");
        Json items = Json::array();
        long long last = 0;
        bool strong = true;
        for (const Json& row : body["messages"]) {
            // Updated before the PREUVE test, so that it ends as the number of the last row, not
            // of the last item.
            last = row[0].get<long long>();
            if (row[3].get<std::string>().find("PREUVE") == std::string::npos)
                continue;
            Json item = Json::object();
            item["id"] = last;
            item["theme"] = theme;
            item["why"] = "Personne A a écrit ceci";
            if (!strong)
                item["force"] = 2;
            strong = !strong;
            items.push_back(std::move(item));
        }
        // With PREUVE in rows 2 and 4 of 4, the ids are 2, 4, 2 again and 1004, and only the
        // second item carries a force. Without a match the unknown id stands alone.
        if (!items.empty())
            items.push_back(items.front());
        items.push_back(Json{{"id", last + 1000}, {"theme", theme}, {"why", "?"}});
        return HttpBehaviour::reply(200, QByteArray::fromStdString(Json{{"items", items}}.dump()));
    }
    return HttpBehaviour::reply(404, "{\"error\":\"not_found\"}");
}

HttpDouble::HttpDouble(bool silent, quint16 port)
    : _state(std::make_shared<State>())
{
    _state->silent = silent;
    // Port 0 lets the system choose a free one. A failure to listen is not raised here;
    // isListening() tells.
    _server.listen(QHostAddress(QHostAddress::LocalHost), port);
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = _server.nextPendingConnection())
            serve(socket);
    });
}

HttpDouble::~HttpDouble() = default;

QStringList HttpDouble::violations() const
{
    QStringList out;
    for (const HttpRequest& r : _state->requests)
        for (const QString& v : r.violations)
            out << QString::fromUtf8(r.path) + QStringLiteral(": ") + v;
    return out;
}

void HttpDouble::serve(QTcpSocket* socket)
{
    ++_state->connections;
    // Both handlers below share these two values, which live as long as the socket's connections
    // do.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    std::weak_ptr<State> weak = _state;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, answered, weak] {
        // `answered` is set before the double sends or aborts, so its own closing is not counted.
        // A client that gives up on a silent or NeverReply request is counted; one that leaves
        // during a header delay is not.
        if (auto state = weak.lock(); state && !*answered)
            ++state->closedByClient;
        socket->deleteLater();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, answered, weak] {
        auto state = weak.lock();
        if (!state)
            return;
        buffer->append(socket->readAll());
        // Data may arrive in pieces. Until the blank line and the whole body are there, the
        // handler returns and parses afresh from the buffer at the next readyRead.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpRequest request;
        // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes; value() gives an
        // empty array where a part is missing.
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
        // With the blank line at offset 200 and a length of 50, 254 bytes are needed: 200, the
        // four of the separator and the body.
        if (buffer->size() < end + 4 + length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->remove(0, end + 4 + length);
        request.violations = checkServerRequest(request);
        state->requests.append(request);
        // The callback runs before the silent flag and the script are read, so it can still
        // silence this very request or queue its answer.
        if (state->callback)
            state->callback(request);
        if (state->silent)
            return;

        HttpBehaviour behaviour;
        auto& queue = state->script[request.path];
        if (!queue.empty()) {
            behaviour = std::move(queue.front());
            queue.pop_front();
        } else if (!request.violations.isEmpty() && request.path != "/api/event") {
            behaviour = HttpBehaviour::reply(400, "{\"error\":\"bad_request\"}");
        } else {
            behaviour = defaultReply(request);
        }

        using Kind = HttpBehaviour::Kind;
        if (behaviour.kind == Kind::NeverReply)
            return;
        *answered = true;
        if (behaviour.kind == Kind::ResetAfterRead) {
            socket->abort();
            return;
        }
        // The answer may go out after a delay, by which time the socket may have been deleted; the
        // guard is then null.
        QPointer<QTcpSocket> guard(socket);
        auto send = [guard, behaviour] {
            if (!guard)
                return;
            switch (behaviour.kind) {
            case Kind::StallAfterHeaders:
                // Announces 1000 bytes, sends 10 and leaves the connection open, so the client
                // waits for a rest that does not come.
                guard->write(head(behaviour.status, 1000, behaviour.headers) + "{\"answer\":");
                return;
            case Kind::Oversize: {
                guard->write(head(200, behaviour.announceLength ? behaviour.oversizeBytes : -1, {}));
                // The fixed text around the filler takes 13 bytes, so 1000 asked for means 987
                // times 'x' and a body matching the announced length. oversizeBytes must be at
                // least 13.
                guard->write("{\"answer\":\"" + QByteArray(behaviour.oversizeBytes - 13, 'x') + "\"}");
                guard->disconnectFromHost();
                return;
            }
            default:
                guard->write(head(behaviour.status, behaviour.body.size(), behaviour.headers) + behaviour.body);
                // disconnectFromHost() closes only after the pending bytes are written, where
                // abort() would drop them.
                guard->disconnectFromHost();
            }
        };
        if (behaviour.headerDelayMs > 0)
            QTimer::singleShot(behaviour.headerDelayMs, socket, send);
        else
            send();
    });
}

}
