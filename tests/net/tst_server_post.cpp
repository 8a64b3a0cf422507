/*
 * Drives postJson against servers on loopback and checks how each post ends: the failure kind, the
 * status, the body and what the server received. A test starts its server first, because the port
 * is known only then, and passes the address to ProcessServices::reset, which holds it for the
 * whole process. It then posts and runs the event loop until the callback has filled a local
 * result. The cleanup slot resets that shared state and waits for running posts to end, so that
 * one test cannot disturb the next.
 */
#include "net/ServerPost.h"
#include "services/ProcessServices.h"
#include "support/HttpDouble.h"
#include "support/ProcessMemory.h"

#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace tw::net;
using tw::test::HttpBehaviour;
using tw::test::HttpDouble;
using Kind = HttpBehaviour::Kind;

// Lets these types travel through the test table as columns and come back out with QFETCH. The
// macro must stand outside any namespace.
Q_DECLARE_METATYPE(HttpBehaviour)
Q_DECLARE_METATYPE(tw::net::PostFailure)

namespace {

PostLimits limits()
{
    // Short reply and body limits keep the timeout rows quick, and the small body cap lets a
    // 5000-byte body exceed it. Tests that need longer waits change their own copy.
    PostLimits l;
    l.connect = std::chrono::milliseconds(1000);
    l.reply = std::chrono::milliseconds(300);
    l.body = std::chrono::milliseconds(300);
    l.maxBody = 4096;
    return l;
}

std::optional<PostReply> postAndWait(const QByteArray& body = "{}")
{
    std::optional<PostReply> result;
    int calls = 0;
    // The callback writes to locals by reference, so this frame has to stay alive until the post
    // has reported.
    postJson(QStringLiteral("/api/event"), body, limits(), nullptr, [&](const PostReply& r) {
        result = r;
        ++calls;
    });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
        return std::nullopt;
    // A little more event loop time lets a wrong second callback show up. Two calls give nullopt,
    // so the caller's QVERIFY fails just as it does when no reply comes.
    QTest::qWait(20);
    if (calls > 1)
        return std::nullopt;
    return result;
}

// A server on a thread of its own that answers one request with a chunked body that never ends, as
// fast as the client takes it, up to `cap` bytes; `sent` counts what the client took.
class EndlessServer {
public:
    explicit EndlessServer(qint64 cap) : _cap(cap)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port was left at zero, so bind picks a free one and getsockname reads back which.
        // The family and loopback address keep the socket off the network.
        socklen_t length = sizeof address;
        ::bind(_fd, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(_fd, 1);
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // Started last, when the socket already listens and the port is stored. A client that
        // connects before accept runs simply waits in the queue.
        _thread = std::thread([this] { serve(); });
    }
    // The order matters: shutdown wakes a thread still blocked in accept, join waits until it has
    // left serve, and only then is the descriptor closed, so the thread never uses a closed one.
    ~EndlessServer()
    {
        ::shutdown(_fd, SHUT_RDWR);
        _thread.join();
        ::close(_fd);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    qint64 sent() const { return _sent; }

private:
    void serve()
    {
        const int client = ::accept(_fd, nullptr, nullptr);
        if (client < 0)
            return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
        // SIGPIPE would end the whole test process when the client hangs up.
        bool ok = ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
        // One chunk is its size in hex (100000), a line break, 1048576 bytes of data and another
        // line break. No zero-sized chunk is ever sent, so the body has no proper end.
        const QByteArray chunk = QByteArray::number(1 << 20, 16) + "\r\n" + QByteArray(1 << 20, 'a') + "\r\n";
        // Stops once a send falls short, which is how a client that hung up shows here, or once
        // the cap is reached. The count includes the chunk framing and can pass the cap by less
        // than one chunk.
        while (ok && _sent < _cap) {
            ok = ::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) == chunk.size();
            if (ok)
                _sent += chunk.size();
        }
        ::close(client);
    }

    qint64 _cap;
    int _fd = -1;
    quint16 _port = 0;
    // Atomic because the server thread adds to it while the test thread polls it through sent().
    std::atomic<qint64> _sent{0};
    std::thread _thread;
};

}

class TestServerPost : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Reset comes first, then QTRY_COMPARE keeps the event loop turning until the count of
        // running posts is zero, since posts may need events to finish.
        tw::ProcessServices::reset();
        QTRY_COMPARE(runningPosts(), 0);
    }

    void outcomes_data()
    {
        QTest::addColumn<HttpBehaviour>("behaviour");
        QTest::addColumn<PostFailure>("failure");
        QTest::addColumn<int>("status");
        QTest::newRow("200") << HttpBehaviour::reply(200, "{\"a\":1}") << PostFailure::None << 200;
        QTest::newRow("500 keeps its body") << HttpBehaviour::reply(500, "{\"error\":\"x\"}") << PostFailure::None << 500;
        // Following the redirect would lead to port 9 instead of this server, so getting 307 back
        // shows that it was not followed.
        QTest::newRow("redirect is a status") << HttpBehaviour::redirect(QStringLiteral("http://127.0.0.1:9/x"))
                                              << PostFailure::None << 307;
        QTest::newRow("headers too late") << HttpBehaviour::reply(200, "{}", 600) << PostFailure::Timeout << 0;
        QTest::newRow("body stalls") << HttpBehaviour::of(Kind::StallAfterHeaders) << PostFailure::Timeout << 0;
        QTest::newRow("reset") << HttpBehaviour::of(Kind::ResetAfterRead) << PostFailure::Broken << 0;
        // 5000 bytes exceed the 4096 cap whether or not the size is announced, while exactly 4096
        // still passes: the limit is inclusive.
        QTest::newRow("announced too large") << HttpBehaviour::oversize(5000, true) << PostFailure::TooLarge << 0;
        QTest::newRow("streamed too large") << HttpBehaviour::oversize(5000, false) << PostFailure::TooLarge << 0;
        QTest::newRow("at the cap") << HttpBehaviour::oversize(4096, false) << PostFailure::None << 200;
    }

    void outcomes()
    {
        QFETCH(HttpBehaviour, behaviour);
        QFETCH(PostFailure, failure);
        QFETCH(int, status);
        HttpDouble server;
        server.enqueue("/api/event", behaviour);
        tw::ProcessServices::reset({.serverBase = server.baseUrl()});
        const auto reply = postAndWait();
        QVERIFY(reply);
        QCOMPARE(reply->failure, failure);
        QCOMPARE(reply->status, status);
        // A redirect may come without a body, so only the other successful rows must carry one.
        if (failure == PostFailure::None && status != 307)
            QCOMPARE(reply->body.size() > 0, true);
        // One request even after a reset or a timeout: a failed post is not sent again.
        QCOMPARE(server.requests().size(), 1);
    }

    void requestForm()
    {
        HttpDouble server;
        // The base ends in a slash here and the path begins with one; the server must still see a
        // single slash in front of api.
        tw::ProcessServices::reset({.serverBase = server.baseUrl() + QStringLiteral("/")});
        const QByteArray body = "{\"name\":\"x\",\"properties\":{\"source\":\"s\",\"version\":\"1.9.3\",\"plateforme\":\"windows\"}}";
        QVERIFY(postAndWait(body));
        const auto& request = server.requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/event"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.body, body);
        QCOMPARE(request.violations, QStringList());
    }

    // A listener whose one-slot queue is full drops further connection attempts on loopback, so the
    // client never connects: the connect limit, shorter than the reply limit, ends the post.
    void connectLimit()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
        QCOMPARE(::listen(fd, 0), 0);
        QCOMPARE(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const quint16 port = ntohs(address.sin_port);
        QTcpSocket fillers[2];
        for (QTcpSocket& filler : fillers)
            filler.connectToHost(QHostAddress::LocalHost, port);
        // Runs the event loop so that both fillers get their connection attempts out and occupy
        // the queue before the post starts.
        QTest::qWait(200);

        tw::ProcessServices::reset({.serverBase = QStringLiteral("http://127.0.0.1:%1").arg(port)});
        std::optional<PostReply> result;
        PostLimits l = limits();
        // The two limits lie far apart and give different failures, so the result tells which of
        // them ended the post.
        l.connect = std::chrono::milliseconds(300);
        l.reply = std::chrono::milliseconds(3000);
        postJson(QStringLiteral("/api/event"), "{}", l, nullptr, [&](const PostReply& r) { result = r; });
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        ::close(fd);
        // A Timeout means the connection was made and the reply limit ran out, so the full queue
        // could not be produced here. The socket is closed before this, because QSKIP leaves the
        // function.
        if (result->failure == PostFailure::Timeout)
            QSKIP("this system accepts connections beyond the listen queue");
        QCOMPARE(result->failure, PostFailure::Connect);
    }

    // The window is busy right after the post starts, past the connect limit: the connection was
    // made meanwhile, so the post goes on and its reply arrives.
    void busyThreadDoesNotFailTheConnection()
    {
        HttpDouble server;
        tw::ProcessServices::reset({.serverBase = server.baseUrl()});
        PostLimits l = limits();
        l.connect = std::chrono::milliseconds(200);
        l.reply = std::chrono::milliseconds(10000);
        // The body is 2097160 bytes: 2 MiB of letters and 8 bytes of JSON around them. Comparing
        // its size at the server shows that all of it arrived.
        const QByteArray body = "{\"x\":\"" + QByteArray(2 * 1024 * 1024, 'a') + "\"}";
        std::optional<PostReply> result;
        postJson(QStringLiteral("/api/event"), body, l, nullptr, [&](const PostReply& r) { result = r; });
        // A plain sleep, not qWait: no events may be handled on this thread while the 200 ms
        // connect limit passes.
        QThread::msleep(700);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        QCOMPARE(result->failure, PostFailure::None);
        QCOMPARE(result->status, 200);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().constFirst().body.size(), body.size());
    }

    // The network reads on a thread of its own: while the window is busy, a server that streams
    // without end is not read beyond the body limit, so memory stays bounded.
    void endlessBodyWhileBusyStaysBounded()
    {
        constexpr qint64 kCap = qint64(1) << 30;
        EndlessServer server(kCap);
        tw::ProcessServices::reset({.serverBase = server.baseUrl()});
        PostLimits l = limits();
        l.reply = std::chrono::milliseconds(10000);
        l.body = std::chrono::milliseconds(10000);
        // One chunk from the server already fills this limit of 1 MiB, so the second one exceeds
        // it. The reply and body limits are long enough that the sleep below cannot turn the
        // result into a Timeout.
        l.maxBody = 1 << 20;
        // The peak is reset before the baseline is read, so that memory used by earlier tests does
        // not count as growth.
        tw::test::resetPeakMemory();
        const qint64 before = tw::test::statusKb("VmRSS:");
        std::optional<PostReply> result;
        postJson(QStringLiteral("/api/event"), "{}", l, nullptr, [&](const PostReply& r) { result = r; });
        // Events are handled until the stream is flowing; only then does the sleep block this
        // thread, with the server still sending.
        QVERIFY(QTest::qWaitFor([&] { return server.sent() > 0; }, 5000));
        QThread::msleep(1500);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        QCOMPARE(result->failure, PostFailure::TooLarge);
        const qint64 grown = tw::test::statusKb("VmHWM:") - before;
        // Both figures are in KiB, so the bound is 64 MiB, far below the 1 GiB the server is ready
        // to send.
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("%1 KiB more at the peak, %2 sent").arg(grown).arg(server.sent())));
        QVERIFY2(server.sent() < kCap, "the whole stream was read");
    }

    // Even without a usable server the callback is called, and just once, since postAndWait
    // returns nothing otherwise.
    void noServerMeansNoConnection()
    {
        tw::ProcessServices::reset({.serverBase = QStringLiteral("http://example.com")});
        const auto reply = postAndWait();
        QVERIFY(reply);
        QCOMPARE(reply->failure, PostFailure::NoServer);
    }
};

// Runs the tests with a QCoreApplication, which gives the event loop without needing a display.
QTEST_GUILESS_MAIN(TestServerPost)
#include "tst_server_post.moc"
