#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

namespace tw::net {

// Limits of one post. The reply limit runs from the start until the status line and headers are in;
// the body limit then covers reading the body, which may not grow beyond maxBody bytes.
struct PostLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds reply{15000};
    std::chrono::milliseconds body{30000};
    qint64 maxBody = 16 * 1024 * 1024;
};

enum class PostFailure {
    None,
    NoServer,  // no acceptable server address: nothing was contacted
    Connect,   // no connection within the connect limit
    Timeout,   // no headers within the reply limit, or no whole body within the body limit
    Broken,    // refused, reset or otherwise broken before a whole reply arrived
    TooLarge,  // the body went beyond maxBody
};

// What came back: a status and the raw body bytes, or a failure.
struct PostReply {
    PostFailure failure = PostFailure::None;
    int status = 0;
    QByteArray body;

    bool ok() const { return failure == PostFailure::None; }
};

// Stops a post that is under way; its callback is then never called. Harmless after the end.
class PostHandle {
public:
    PostHandle() = default;
    explicit PostHandle(QObject* call) : _call(call) {}

    void cancel();
    bool running() const { return !_call.isNull(); }

private:
    QPointer<QObject> _call;
};

using PostDone = std::function<void(const PostReply&)>;

// POSTs a JSON body to serverBase() + path with its own network manager and connection. Redirects
// are not followed (a 3xx is a status like any other), a loopback server is reached without proxy,
// TLS errors are never ignored. `done` runs once on the calling thread, later, unless the post is
// cancelled or `context` (when given) is destroyed first. The body is never logged.
PostHandle postJson(const QString& path, const QByteArray& body, const PostLimits& limits, QObject* context,
                    PostDone done);

// Posts started and not yet ended.
int runningPosts();

}
