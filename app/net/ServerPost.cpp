#include "net/ServerPost.h"

#include "net/ServerAddress.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <utility>

namespace tw::net {

namespace {

constexpr qint64 kReadBuffer = 256 * 1024;

int& running()
{
    static int count = 0;
    return count;
}

// A network error that still leaves a whole HTTP reply (4xx and 5xx statuses). The network names
// 400 and 418 as invalid operations and 407 as a proxy's demand, codes of other kinds of failure.
bool isStatusError(QNetworkReply::NetworkError e, int status)
{
    const int code = int(e);
    if ((code >= 201 && code <= 299) || (code >= 401 && code <= 499))
        return true;
    if (e == QNetworkReply::ProtocolInvalidOperationError)
        return status == 400 || status == 418;
    return e == QNetworkReply::ProxyAuthenticationRequiredError && status == 407;
}

// The body of a post, readable from its start until it has been read to the end once. The network
// stack then cannot rewind it, so a connection lost after sending is never answered by sending
// the body again: there is no retry.
// The network stack asks for the first bytes only once the connection stands, so that first read
// also tells that the connection was made.
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray data, std::function<void()> firstRead, QObject* parent)
        : QIODevice(parent), _data(std::move(data)), _firstRead(std::move(firstRead))
    {
        open(ReadOnly);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return _data.size(); }
    bool seek(qint64 pos) override
    {
        if (_spent || pos < 0 || pos > _data.size())
            return false;
        return QIODevice::seek(pos);
    }
    bool reset() override { return seek(0); }
    bool atEnd() const override { return pos() >= _data.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        if (_firstRead)
            std::exchange(_firstRead, nullptr)();
        const qint64 n = std::min<qint64>(max, _data.size() - pos());
        if (n <= 0)
            return _data.isEmpty() ? 0 : -1;
        std::memcpy(out, _data.constData() + pos(), size_t(n));
        if (pos() + n >= _data.size())
            _spent = true;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _data;
    std::function<void()> _firstRead;
    bool _spent = false;
};

// One post: owns its manager, reply and timers, and deletes itself at the end.
class PostCall : public QObject {
public:
    PostCall(QObject* context, PostDone done)
        : QObject(QCoreApplication::instance()), _context(context), _hasContext(context != nullptr),
          _done(std::move(done))
    {
        ++running();
    }
    ~PostCall() override { --running(); }

    void start(const QUrl& url, const QByteArray& body, const PostLimits& limits)
    {
        _limits = limits;
        auto* manager = new QNetworkAccessManager(this);
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        if (isLoopbackHost(url.host()))
            manager->setProxy(QNetworkProxy::NoProxy);

        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        auto connected = [this] {
            _connected = true;
            _connectTimer->stop();
        };
        _connectTimer = timer([this] { return !_connected; }, PostFailure::Connect);
        _replyTimer = timer([this] { return !_headers; }, PostFailure::Timeout);
        _bodyTimer = timer([] { return true; }, PostFailure::Timeout);
        _reply = manager->post(request, new OneShotBody(body, connected, this));
        // The network reads on a thread of its own: without a bound it would take in all that a
        // server sends while this thread is busy, however far beyond maxBody. The bound reaches
        // that thread only once the request has started there, which the manager has queued.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!_finished)
                    _reply->setReadBufferSize(std::min<qint64>(_limits.maxBody + 1, kReadBuffer));
            },
            Qt::QueuedConnection);

        // The connect limit runs from the moment the network starts connecting, not from the post:
        // the post itself starts only once the thread has time for it.
        connect(_reply, &QNetworkReply::socketStartedConnecting, this, [this] {
            if (!_connected && !_connectTimer->isActive())
                _connectTimer->start(_limits.connect);
        });
        connect(_reply, &QNetworkReply::encrypted, this, connected);
        connect(_reply, &QNetworkReply::requestSent, this, connected);
        connect(_reply, &QNetworkReply::uploadProgress, this, [connected](qint64 sent, qint64) {
            if (sent > 0)
                connected();
        });
        connect(_reply, &QNetworkReply::metaDataChanged, this, [this] { headersIn(); });
        connect(_reply, &QNetworkReply::readyRead, this, [this] { readSome(); });
        connect(_reply, &QNetworkReply::finished, this, [this] { ended(); });

        _replyTimer->start(_limits.reply);
    }

    void failAtOnce(PostFailure failure)
    {
        QTimer::singleShot(0, this, [this, failure] { finish(failure); });
    }

    void cancel()
    {
        _done = nullptr;
        finish(PostFailure::Broken);
    }

private:
    // A limit is judged on what the network has reported, not on the order in which a busy thread
    // wakes up: when the timer fires, the check waits behind every event already queued (the
    // network's signals among them) and fails the post only if `stillWaiting` holds then.
    QTimer* timer(std::function<bool()> stillWaiting, PostFailure failure)
    {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, [this, stillWaiting = std::move(stillWaiting), failure] {
            QMetaObject::invokeMethod(
                this,
                [this, stillWaiting, failure] {
                    if (stillWaiting())
                        finish(failure);
                },
                Qt::QueuedConnection);
        });
        return t;
    }

    void headersIn()
    {
        if (_finished || _headers)
            return;
        if (!_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        _headers = true;
        _connected = true;
        _connectTimer->stop();
        _replyTimer->stop();
        const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > _limits.maxBody) {
            finish(PostFailure::TooLarge);
            return;
        }
        _bodyTimer->start(_limits.body);
    }

    bool readSome()
    {
        if (_finished)
            return false;
        if (!_headers)
            headersIn();
        if (_finished)
            return false;
        _body += _reply->read(_limits.maxBody + 1 - _body.size());
        if (_body.size() > _limits.maxBody || _reply->bytesAvailable() > 0) {
            finish(PostFailure::TooLarge);
            return false;
        }
        return true;
    }

    void ended()
    {
        if (_finished)
            return;
        if (!readSome())
            return;
        const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = _reply->error();
        if (!status.isValid() || (error != QNetworkReply::NoError && !isStatusError(error, status.toInt()))) {
            finish(PostFailure::Broken);
            return;
        }
        _status = status.toInt();
        finish(PostFailure::None);
    }

    void finish(PostFailure failure)
    {
        if (_finished)
            return;
        _finished = true;
        for (QTimer* t : {_connectTimer, _replyTimer, _bodyTimer})
            if (t)
                t->stop();
        if (_reply) {
            disconnect(_reply, nullptr, this, nullptr);
            if (_reply->isRunning())
                _reply->abort();
        }
        PostReply result;
        result.failure = failure;
        if (failure == PostFailure::None) {
            result.status = _status;
            result.body = std::move(_body);
        }
        PostDone done = std::move(_done);
        _done = nullptr;
        deleteLater();
        if (done && (!_hasContext || _context))
            done(result);
    }

    QPointer<QObject> _context;
    bool _hasContext;
    PostDone _done;
    PostLimits _limits;
    QNetworkReply* _reply = nullptr;
    QTimer* _connectTimer = nullptr;
    QTimer* _replyTimer = nullptr;
    QTimer* _bodyTimer = nullptr;
    QByteArray _body;
    int _status = 0;
    bool _connected = false;
    bool _headers = false;
    bool _finished = false;
};

}

void PostHandle::cancel()
{
    if (auto* call = static_cast<PostCall*>(_call.data()))
        call->cancel();
    _call.clear();
}

PostHandle postJson(const QString& path, const QByteArray& body, const PostLimits& limits, QObject* context,
                    PostDone done)
{
    auto* call = new PostCall(context, std::move(done));
    const QString base = serverBase();
    if (base.isEmpty()) {
        call->failAtOnce(PostFailure::NoServer);
        return PostHandle(call);
    }
    call->start(QUrl(base + path), body, limits);
    return PostHandle(call);
}

int runningPosts()
{
    return running();
}

}
