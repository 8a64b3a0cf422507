/*
 * Runs the assistant's two requests, a question and a search for evidence, against a local HTTP
 * double and checks both what is sent and how each reply is turned into an answer or an error
 * code. Names and numbers leave masked as "Personne A" and are put back when the reply is read.
 * Each test starts a double, hands its address to useServer(), then posts through askAndWait() or
 * evidenceAndWait(), which spin the event loop until the callback fires. Other tests cover
 * cancelling, a destroyed context, busy workers and stored consent. cleanup() waits for running
 * posts to end, so that none leaks into the next test.
 */
#include "assistant/AiExchange.h"
#include "assistant/AssistantService.h"
#include "net/ServerPost.h"
#include "platform/BackgroundPool.h"
#include "services/ProcessServices.h"
#include "support/HttpDouble.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <optional>

using namespace tw::assistant;
using tw::test::HttpBehaviour;
using tw::test::HttpDouble;
using Kind = HttpBehaviour::Kind;

// askReplies_data() keeps whole behaviours in a table column, which Qt Test allows only for
// declared metatypes.
Q_DECLARE_METATYPE(HttpBehaviour)

namespace {

// Two messages, one each way. The first repeats the partner's first name and, in national form,
// the number given elsewhere as +33612345678, so masking has to recognise both inside a text. The
// word PREUVE marks the row that the double's evidence reply picks.
AiPayload samplePayload()
{
    return AssistantService::prepare(
        {{QStringLiteral("2024-03-05 14:22:09"), tw::MessageDirection::Received, QStringLiteral("+33612345678"),
          QStringLiteral("Marie Dupont"), QStringLiteral("Marie au 06 12 34 56 78 PREUVE")},
         {QStringLiteral("2024-03-05 14:30:00"), tw::MessageDirection::Sent, {}, {}, QStringLiteral("Merci Marie")}},
        QStringLiteral("+33612345678"), QStringLiteral("Marie Dupont"));
}

// Arrays nested `depth` deep.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Waits of 300 ms keep the timeout rows quick, and the 64 KiB cap lets a small body count as
// oversize. Delays in the tables are chosen around these values: a reply after 100 ms arrives, one
// after 700 ms is too late.
AssistantService::Limits shortLimits()
{
    AssistantService::Limits l;
    for (tw::net::PostLimits* p : {&l.ask, &l.evidence}) {
        p->connect = std::chrono::milliseconds(1000);
        p->reply = std::chrono::milliseconds(300);
        p->body = std::chrono::milliseconds(300);
        p->maxBody = 64 * 1024;
    }
    return l;
}

// Returns an answer with neither text nor error when nothing came within 5 seconds or when the
// callback ran more than once. Callers therefore compare through value_or(), where such an answer
// matches no expected value.
AiAnswer askAndWait(const QString& question = QStringLiteral("Que dit Marie ?"))
{
    std::optional<AiAnswer> result;
    int calls = 0;
    // Declared after the variables the callback writes to, so it is destroyed before them. An
    // answer arriving after a timeout then finds its context gone and cannot write to dead locals.
    QObject context;
    AssistantService::ask(question, samplePayload(), false, &context, [&](const AiAnswer& a) {
        result = a;
        ++calls;
    }, shortLimits().ask);
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
        return {};
    // Leaves time for a wrong second callback, which the count would reveal.
    QTest::qWait(50);
    return calls == 1 ? *result : AiAnswer{};
}

// Passes true where askAndWait() passes false: the body then says "whatsapp" instead of "sms".
EvidenceAnswer evidenceAndWait()
{
    std::optional<EvidenceAnswer> result;
    QObject context;
    AssistantService::evidence(QStringLiteral("Ce que Marie a promis"), {QStringLiteral("Promesses")}, samplePayload(),
                               true, &context, [&](const EvidenceAnswer& a) { result = a; }, shortLimits().evidence);
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
        return {};
    return *result;
}


}

class TestAssistantRequests : public QObject {
    Q_OBJECT
private:
    // Shared by all tests of the class, so a preference saved in prefs.ini would still be there
    // for later ones.
    QTemporaryDir _dir;

    // Preferences in prefs.ini, and the server.
    void useServer(std::optional<QString> base) const
    {
        tw::ProcessServices::reset(
            {.preferenceFile = _dir.filePath(QStringLiteral("prefs.ini")), .serverBase = std::move(base)});
    }

private slots:
    void init() { useServer(std::nullopt); }

    void cleanup()
    {
        tw::ProcessServices::reset();
        // A post still running would upset the tests that count them, such as
        // aReplyIsReadOnAWorker().
        QTRY_COMPARE(tw::net::runningPosts(), 0);
    }

    // The other tests use shortLimits(), so only this one sees the real values: 10 seconds to
    // connect, then 2 minutes for a question and 15 for evidence.
    void productionLimits()
    {
        const auto l = AssistantService::limits();
        QCOMPARE(l.ask.connect, std::chrono::milliseconds(10000));
        QCOMPARE(l.ask.reply, std::chrono::milliseconds(120000));
        QCOMPARE(l.evidence.connect, std::chrono::milliseconds(10000));
        QCOMPARE(l.evidence.reply, std::chrono::milliseconds(900000));
    }

    void askBodyIsExactAndMasked()
    {
        HttpDouble server;
        useServer(server.baseUrl());
        const AiAnswer answer = askAndWait();
        QCOMPARE(server.requests().size(), 1);
        const auto& request = server.requests().constFirst();
        QCOMPARE(request.path, QByteArray("/api/ai"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(server.violations(), QStringList());
        // The name is masked in the question, the statistics, the sender and the text, and the
        // phone number within the text becomes "Personne A" too. Times lose their seconds, and the
        // gap from 14:22:09 to 14:30:00 shows as 8 min. The literal is split before "dian" because
        // d is a hexadecimal digit and would otherwise be read as part of the escape \xA9.
        QCOMPARE(request.body,
                 QByteArray("{\"question\":\"Que dit Personne A ?\",\"kind\":\"sms\",\"stats\":\"- P\xC3\xA9riode : du "
                            "2024-03-05 mar. 14:22 au 2024-03-05 mar. 14:30\\n- Messages : 2 (Personne A 1, Moi 1)\\n"
                            "- D\xC3\xA9lai m\xC3\xA9" "dian de r\xC3\xA9ponse de Moi : 8 min\\n- Messages par mois :\\n"
                            "  2024-03 : Personne A 1, Moi 1\",\"truncated\":0,\"messages\":[[1,\"2024-03-05 mar. 14:22\","
                            "\"Personne A\",\"Personne A au Personne A PREUVE\"],[2,\"2024-03-05 mar. 14:30\",\"Moi\","
                            "\"Merci Personne A\"]]}"));
        // The double's default answer cites the first and last message and names the partner.
        QCOMPARE(answer.text.value_or(QString()),
                 QStringLiteral("# Résumé\n- Marie Dupont a écrit [#1, #2]\n**gras** [#1002]"));
        QVERIFY(!answer.error);
    }

    // An empty error column means that an answer is expected, even when the text is empty as well.
    void askReplies_data()
    {
        QTest::addColumn<HttpBehaviour>("behaviour");
        QTest::addColumn<QString>("text");   // when an answer is expected
        QTest::addColumn<QString>("error");  // else the error code
        auto reply = [](int status, const char* body) { return HttpBehaviour::reply(status, QByteArray(body)); };
        QTest::newRow("both aliases") << reply(200, "{\"answer\":\"Personne A et Personne A\"}") << "Marie Dupont et Marie Dupont" << "";
        // A valid reply without "answer" is a success with an empty text. An empty body, two rows
        // or so below, is no JSON at all and fails.
        QTest::newRow("200 empty object") << reply(200, "{}") << "" << "";
        QTest::newRow("200 not json") << reply(200, "<html>") << "" << "unreadable";
        QTest::newRow("200 array") << reply(200, "[1]") << "" << "";
        QTest::newRow("200 empty body") << reply(200, "") << "" << "unreadable";
        QTest::newRow("200 answer not a string") << reply(200, "{\"answer\":12}") << "12" << "";
        QTest::newRow("200 ill-formed utf-8") << reply(200, "{\"answer\":\"\xC3\x28\"}") << "" << "unreadable";
        // With an error status the body serves only to find a code. If it cannot be read, the
        // general "unavailable" stands in, not "unreadable".
        QTest::newRow("500 ill-formed utf-8") << reply(500, "{\"error\":\"\xC3\x28\"}") << "" << "unavailable";
        // The server answered, but what came is no reply: a failure, never an (empty) answer.
        QTest::newRow("200 cut short") << reply(200, "{\"answer\":\"Personne A a \u00e9crit") << "" << "unreadable";
        QTest::newRow("200 cut after the answer") << reply(200, "{\"answer\":\"Personne A\",") << "" << "unreadable";
        QTest::newRow("200 lone high surrogate") << reply(200, "{\"answer\":\"Personne A \\ud83d !\"}") << "" << "unreadable";
        QTest::newRow("200 lone low surrogate") << reply(200, "{\"answer\":\"\\ude00\"}") << "" << "unreadable";
        QTest::newRow("200 surrogate pair") << reply(200, "{\"answer\":\"Personne A \\ud83d\\ude00\"}")
                                            << QStringLiteral("Marie Dupont \U0001F600") << "";
        // For 413 the status decides and the body's "quota" is ignored, while the 500, 400 and 407
        // rows below pass that same code on.
        QTest::newRow("413") << reply(413, "{\"error\":\"quota\"}") << "" << "too_long";
        QTest::newRow("429") << reply(429, "{}") << "" << "unavailable";
        QTest::newRow("502") << reply(502, "{\"error\":\"x\"}") << "" << "unavailable";
        QTest::newRow("503") << reply(503, "") << "" << "unavailable";
        QTest::newRow("500 own code") << reply(500, "{\"error\":\"quota\"}") << "" << "quota";
        QTest::newRow("500 not json") << reply(500, "oops") << "" << "unavailable";
        QTest::newRow("404") << reply(404, "{}") << "" << "unavailable";
        QTest::newRow("400 own code") << reply(400, "{\"error\":\"quota\"}") << "" << "quota";
        QTest::newRow("407 own code") << reply(407, "{\"error\":\"quota\"}") << "" << "quota";
        QTest::newRow("418 not json") << reply(418, "<html>") << "" << "unavailable";
        // Only 200 counts as success: a 201 is refused even though it carries a well-formed
        // answer.
        QTest::newRow("201") << reply(201, "{\"answer\":\"x\"}") << "" << "unavailable";
        QTest::newRow("204") << reply(204, "") << "" << "unavailable";
        QTest::newRow("never replies") << HttpBehaviour::of(Kind::NeverReply) << "" << "network";
        // The reply comes after 700 ms, past the 300 ms limit, and gives the same code as a server
        // that never replies.
        QTest::newRow("late reply") << HttpBehaviour::reply(200, "{\"answer\":\"tard\"}", 700) << "" << "network";
        QTest::newRow("reset after read") << HttpBehaviour::of(Kind::ResetAfterRead) << "" << "network";
        QTest::newRow("stall after headers") << HttpBehaviour::of(Kind::StallAfterHeaders) << "" << "network";
        // Both bodies exceed the 64 KiB cap. One declares its length beforehand, the other does
        // not, so the cap must also hold while the data is coming in.
        QTest::newRow("oversize announced") << HttpBehaviour::oversize(200 * 1024, true) << "" << "unreadable";
        QTest::newRow("oversize streamed") << HttpBehaviour::oversize(200 * 1024, false) << "" << "unreadable";
        const QByteArray brackets(100, '[');
        QTest::newRow("200 nested too deep") << HttpBehaviour::reply(200, nested(20000)) << "" << "server";
        QTest::newRow("500 nested too deep") << HttpBehaviour::reply(500, nested(20000)) << "" << "server";
        // The status is looked at before the depth, so a 413 keeps its own code where 200 and 500
        // give "server".
        QTest::newRow("413 nested too deep") << HttpBehaviour::reply(413, nested(20000)) << "" << "too_long";
        // 63 arrays inside the outer object make 64 levels, which are still accepted.
        QTest::newRow("nested to the limit") << HttpBehaviour::reply(200, "{\"answer\":\"x\",\"n\":" + nested(63) + "}")
                                             << "x" << "";
        // 100 brackets would pass the 64 levels if they were counted, but they stand inside a
        // string. The escaped quote before them must not be taken for the end of that string.
        QTest::newRow("brackets in a text") << HttpBehaviour::reply(200, "{\"answer\":\"\\\"" + brackets + "\"}")
                                            << "\"" + QString::fromLatin1(brackets) << "";
        // The wrapping {"answer":""} takes 13 characters, so a body of 61440 bytes carries 61427
        // times x, below the cap of 65536.
        QTest::newRow("within the cap") << HttpBehaviour::oversize(60 * 1024, false) << QString(60 * 1024 - 13, u'x') << "";
    }

    void askReplies()
    {
        QFETCH(HttpBehaviour, behaviour);
        QFETCH(QString, text);
        QFETCH(QString, error);
        HttpDouble server;
        server.enqueue("/api/ai", behaviour);
        useServer(server.baseUrl());
        const AiAnswer answer = askAndWait();
        // Exactly one request in every row: a failed post is not tried again.
        QCOMPARE(server.requests().size(), 1);
        if (error.isEmpty()) {
            QCOMPARE(answer.text.value_or(QStringLiteral("<none>")), text);
            QVERIFY(!answer.error);
        } else {
            QCOMPARE(answer.error.value_or(QStringLiteral("<none>")), error);
            QVERIFY(!answer.text);
        }
    }

    // A redirect is a status like any other: the excerpt never reaches the second address.
    void redirectIsNotFollowed()
    {
        HttpDouble server;
        HttpDouble elsewhere;
        server.enqueue("/api/ai", HttpBehaviour::redirect(elsewhere.baseUrl() + QStringLiteral("/api/ai")));
        useServer(server.baseUrl());
        QCOMPARE(askAndWait().error.value_or(QString()), QStringLiteral("unavailable"));
        // Gives a followed redirect time to show up before the connections are counted.
        QTest::qWait(100);
        QCOMPARE(elsewhere.connections(), 0);
    }

    void refusedConnection()
    {
        quint16 port;
        {
            HttpDouble closed;
            // Takes a port that was free a moment ago; once the double is destroyed nothing
            // listens there, so the connection is refused at once.
            port = closed.port();
        }
        useServer(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QCOMPARE(askAndWait().error.value_or(QString()), QStringLiteral("network"));
    }

    // All three addresses give "network", the code of a failed connection, for both kinds of
    // request.
    void noAcceptableServerContactsNothing_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("empty") << "";
        QTest::newRow("plain http elsewhere") << "http://example.com";
        QTest::newRow("other scheme") << "ftp://127.0.0.1";
    }

    void noAcceptableServerContactsNothing()
    {
        QFETCH(QString, base);
        useServer(base);
        QCOMPARE(askAndWait().error.value_or(QString()), QStringLiteral("network"));
        QCOMPARE(evidenceAndWait().info.error.value_or(QString()), QStringLiteral("network"));
    }

    void cancelledCallNeverAnswers()
    {
        HttpDouble server;
        // The 100 ms delay leaves room to cancel once the server has the request but before its
        // reply. The later wait of 300 ms outlasts that delay, so an answer that still got through
        // would be seen.
        server.enqueue("/api/ai", HttpBehaviour::reply(200, "{\"answer\":\"x\"}", 100));
        useServer(server.baseUrl());
        bool called = false;
        AiCall call = AssistantService::ask(QStringLiteral("q"), samplePayload(), false, nullptr,
                                            [&](const AiAnswer&) { called = true; }, shortLimits().ask);
        QTRY_COMPARE(server.requests().size(), 1);
        call.cancel();
        QTest::qWait(300);
        QVERIFY(!called);
        QVERIFY(!call.running());
    }

    // A reply is read on a worker (a long one takes a while): with every worker busy the post ends
    // and its answer waits; cancelled meanwhile, it never comes.
    void aReplyIsReadOnAWorker_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("read") << false;
        QTest::newRow("cancelled while read") << true;
    }

    void aReplyIsReadOnAWorker()
    {
        QFETCH(bool, cancel);
        HttpDouble server;
        useServer(server.baseUrl());
        QThreadPool& pool = tw::platform::backgroundPool();
        // Shared with the tasks, so the semaphore lives until the last of them is done. Each task
        // holds one worker and gives up after 10 seconds, which keeps a failed test from blocking
        // the pool for good.
        auto busy = std::make_shared<QSemaphore>();
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            pool.start([busy] { busy->tryAcquire(1, 10000); });
        bool freed = false;
        // Called in the middle of the test and again by the guard at its end. The flag makes the
        // second call do nothing, and the guard still frees the workers when a check returns
        // early.
        const auto freeWorkers = [&] {
            if (!std::exchange(freed, true)) {
                busy->release(pool.maxThreadCount());
                pool.waitForDone();
            }
        };
        const auto guard = qScopeGuard(freeWorkers);
        server.enqueue("/api/ai", HttpBehaviour::reply(200, "{\"answer\":\"Personne A viendra\"}"));
        std::optional<AiAnswer> answer;
        AiCall call = AssistantService::ask(QStringLiteral("q"), samplePayload(), false, nullptr,
                                            [&](const AiAnswer& a) { answer = a; }, shortLimits().ask);
        // The exchange with the server is over at this point. The missing answer and the call
        // still running show that the reply is waiting for a worker.
        QTRY_COMPARE(tw::net::runningPosts(), 0);
        QVERIFY(!answer);
        QVERIFY(call.running());
        if (cancel)
            call.cancel();
        // Cancelling ends the call at once, without waiting for a worker to become free.
        QVERIFY(call.running() != cancel);
        freeWorkers();
        // Answers come back in the order their reads end: once a later one is in, the first one
        // came or never will.
        server.enqueue("/api/ai", HttpBehaviour::reply(200, "{\"answer\":\"later\"}"));
        std::optional<AiAnswer> later;
        AssistantService::ask(QStringLiteral("q"), samplePayload(), false, nullptr, [&](const AiAnswer& a) { later = a; },
                              shortLimits().ask);
        QTRY_VERIFY(later);
        QCOMPARE(answer.has_value(), !cancel);
        if (answer)
            QCOMPARE(answer->text, std::optional<QString>(QStringLiteral("Marie Dupont viendra")));
        QVERIFY(!call.running());
    }

    void goneContextGetsNoAnswer()
    {
        HttpDouble server;
        server.enqueue("/api/ai", HttpBehaviour::reply(200, "{\"answer\":\"x\"}", 100));
        useServer(server.baseUrl());
        bool called = false;
        // Allocated by hand because it has to die while the request is in progress, after the
        // server has received it.
        auto* context = new QObject;
        AssistantService::ask(QStringLiteral("q"), samplePayload(), false, context, [&](const AiAnswer&) { called = true; },
                              shortLimits().ask);
        QTRY_COMPARE(server.requests().size(), 1);
        delete context;
        QTest::qWait(300);
        QVERIFY(!called);
    }

    void evidenceDefaultReply()
    {
        HttpDouble server;
        useServer(server.baseUrl());
        const EvidenceAnswer answer = evidenceAndWait();
        QCOMPARE(server.violations(), QStringList());
        // The goal is masked like a question, and "kind" follows the flag passed by
        // evidenceAndWait().
        QVERIFY(server.requests().constFirst().body.startsWith(
            "{\"goal\":\"Ce que Personne A a promis\",\"themes\":[\"Promesses\"],\"kind\":\"whatsapp\",\"stats\":"));
        QVERIFY(answer.items);
        // On success the outcome is in items alone; info carries neither a text nor an error.
        QVERIFY(!answer.info.error && !answer.info.text);
        // The PREUVE row, its repetition and one unknown number: kept as sent, for the review to judge.
        QCOMPARE(answer.items->size(), std::size_t(3));
        QCOMPARE(answer.items->at(0).id, 1);
        QCOMPARE(answer.items->at(0).why, QStringLiteral("Marie Dupont a écrit ceci"));
        QCOMPARE(answer.items->at(0).force, 3);
        QCOMPARE(answer.items->at(2).id, 1002);
    }

    // A body that is not JSON gives "unreadable", while sound JSON of the wrong shape gives
    // "network".
    void evidenceReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");  // empty: success
        QTest::addColumn<QList<int>>("forces");
        QTest::addColumn<QList<bool>>("keeps");
        const QString ok;
        const QString network = QStringLiteral("network");
        // A missing or null force counts as 3, and 2.9 is cut to 2 rather than rounded. Items of
        // force 3 start out kept, those of force 2 do not.
        QTest::newRow("force missing, null, 2, 2.9") << QByteArray("{\"items\":[{\"id\":1},{\"id\":1,\"force\":null},"
                                                                   "{\"id\":2,\"force\":2},{\"id\":2,\"force\":2.9}]}")
                                                     << ok << QList<int>{3, 3, 2, 2} << QList<bool>{true, true, false, false};
        // Values beyond the range of int end at its limits. Converting such a double directly
        // would be undefined behaviour in C++.
        QTest::newRow("force huge") << QByteArray("{\"items\":[{\"id\":1,\"force\":1e300},{\"id\":1,\"force\":-1e300}]}") << ok
                                    << QList<int>{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}
                                    << QList<bool>{true, false};
        QTest::newRow("no items") << QByteArray("{}") << ok << QList<int>{} << QList<bool>{};
        QTest::newRow("items null") << QByteArray("{\"items\":null}") << ok << QList<int>{} << QList<bool>{};
        const QString unreadable = QStringLiteral("unreadable");
        QTest::newRow("cut short") << QByteArray("{\"items\":[{\"id\":1},{\"id\"") << unreadable << QList<int>{} << QList<bool>{};
        QTest::newRow("not json") << QByteArray("<html>") << unreadable << QList<int>{} << QList<bool>{};
        // An id must be written as an integer: 12.0 is refused although its value is whole.
        QTest::newRow("id 12.0") << QByteArray("{\"items\":[{\"id\":12.0}]}") << network << QList<int>{} << QList<bool>{};
        QTest::newRow("id text") << QByteArray("{\"items\":[{\"id\":\"12\"}]}") << network << QList<int>{} << QList<bool>{};
        // 1e20 is beyond a 64-bit integer, so it cannot be taken as an id.
        QTest::newRow("id 1e20") << QByteArray("{\"items\":[{\"id\":100000000000000000000}]}") << network << QList<int>{} << QList<bool>{};
        QTest::newRow("id missing") << QByteArray("{\"items\":[{\"theme\":\"x\"}]}") << network << QList<int>{} << QList<bool>{};
        QTest::newRow("force text") << QByteArray("{\"items\":[{\"id\":1,\"force\":\"3\"}]}") << network << QList<int>{} << QList<bool>{};
        QTest::newRow("items object") << QByteArray("{\"items\":{\"id\":1}}") << network << QList<int>{} << QList<bool>{};
        // One bad item refuses the whole reply; the valid item before it is not handed over.
        QTest::newRow("items with a number") << QByteArray("{\"items\":[{\"id\":1},3]}") << network << QList<int>{} << QList<bool>{};
    }

    void evidenceReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QList<int>, forces);
        QFETCH(QList<bool>, keeps);
        HttpDouble server;
        server.enqueue("/api/ai/evidence", HttpBehaviour::reply(200, body));
        useServer(server.baseUrl());
        const EvidenceAnswer answer = evidenceAndWait();
        // A failure leaves items absent, whereas a reply without items gives an empty list, as in
        // the rows "no items" and "items null".
        if (!error.isEmpty()) {
            QCOMPARE(answer.info.error.value_or(QString()), error);
            QVERIFY(!answer.items);
            return;
        }
        QVERIFY(!answer.info.error);
        QVERIFY(answer.items);
        QList<int> gotForces;
        QList<bool> gotKeeps;
        for (const auto& item : *answer.items) {
            gotForces << item.force;
            gotKeeps << item.keep;
        }
        QCOMPARE(gotForces, forces);
        QCOMPARE(gotKeeps, keeps);
    }

    // A body far deeper than any stack, well inside the body cap, is refused before it is parsed.
    void deepRepliesAreRefused()
    {
        const int depth = 400000;
        // Depth at the top, depth below a member, and nested objects that are not even valid JSON.
        // The last one also gives "server" and not "unreadable", which shows that depth is checked
        // before the syntax.
        for (const QByteArray& body : {nested(depth), QByteArray("{\"items\":") + nested(depth) + "}",
                                       QByteArray(depth, '{') + "\"a\":" + QByteArray(depth, '}')}) {
            // The reply is built by hand and given straight to the readers. Sent through the
            // double, these 800000 bytes would be stopped by the 64 KiB cap of shortLimits()
            // first.
            const tw::net::PostReply reply{tw::net::PostFailure::None, 200, body};
            QCOMPARE(answerFromReply(reply, {}).error.value_or(QString()), QStringLiteral("server"));
            const EvidenceAnswer evidence = evidenceFromReply(reply, {});
            QVERIFY(!evidence.items);
            QCOMPARE(evidence.info.error.value_or(QString()), QStringLiteral("server"));
        }
    }

    // The three statuses share one body with the code "quota", and only 500 lets it through; 413
    // and 503 have fixed codes, as they do for a question.
    void evidenceStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("413") << 413 << "too_long";
        QTest::newRow("503") << 503 << "unavailable";
        QTest::newRow("500 own") << 500 << "quota";
    }

    void evidenceStatuses()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        HttpDouble server;
        server.enqueue("/api/ai/evidence", HttpBehaviour::reply(status, "{\"error\":\"quota\"}"));
        useServer(server.baseUrl());
        const EvidenceAnswer answer = evidenceAndWait();
        QVERIFY(!answer.items);
        QCOMPARE(answer.info.error.value_or(QString()), error);
    }

    void consentIsFalseUntilGiven()
    {
        // Uses a preference file of its own, so the first check cannot find a consent saved
        // through prefs.ini.
        tw::ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("consent.ini"))});
        QVERIFY(!AssistantService::hasConsent());
        QVERIFY(AssistantService::giveConsent());
        QVERIFY(AssistantService::hasConsent());
    }
};

// Needs no display, but does create the core application whose event loop delivers the replies and
// runs the waits.
QTEST_GUILESS_MAIN(TestAssistantRequests)
#include "tst_assistant_requests.moc"
