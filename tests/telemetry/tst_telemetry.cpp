/*
 * Checks the telemetry client against a local HTTP double: which posts leave, what exactly their
 * bodies hold, and when nothing may be sent. Each test begins with its own preference file and no
 * server given, and those that expect traffic point the process services at their double before
 * they call the client. Posts run asynchronously, so the tests wait for the double's request list
 * or for the count of pending posts, and cleanup lets that count fall to zero before it resets the
 * services.
 */
#include "platform/Preferences.h"
#include "platform/SnapshotSettings.h"
#include "services/ProcessServices.h"
#include "telemetry/Telemetry.h"
#include "support/HttpDouble.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using tw::Telemetry;
using tw::test::HttpDouble;

class TestTelemetry : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // Path of the current test's preference file, set by init() and handed to the services by
    // useServer().
    QString _prefs;

    // The expected body byte for byte, so the order of the properties counts too. The language is
    // the one init() sets through LC_ALL; source, version and platform also close the body in
    // bodyKeepsOrderDecimalsAndEscapes().
    QByteArray launchBody(bool first) const
    {
        return QByteArrayLiteral("{\"name\":\"lancement\",\"properties\":{\"premier\":") +
               (first ? "true" : "false") +
               QByteArrayLiteral(",\"langue\":\"de_DE\",\"source\":\"installateur\",\"version\":\"1.9.3\","
                                 "\"plateforme\":\"windows\"}}");
    }

    // This test's preference file, and the server.
    void useServer(std::optional<QString> base) const
    {
        tw::ProcessServices::reset({.preferenceFile = _prefs, .serverBase = std::move(base)});
    }

private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row. Rows of
    // one function share its name and so its file, which is why the file is removed first.
    void init()
    {
        _prefs = _dir.filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction()));
        QFile::remove(_prefs);
        useServer(std::nullopt);
        qputenv("LC_ALL", "de_DE.UTF-8");
    }

    void cleanup()
    {
        // A post still under way would otherwise outlive its test and meet the services of the
        // next one.
        QTRY_COMPARE(Telemetry::pendingPosts(), 0);
        tw::ProcessServices::reset();
    }

    void firstLaunchIsFlaggedOnceAndPostedExactly()
    {
        HttpDouble server;
        useServer(server.baseUrl());
        Telemetry::load();
        Telemetry::launch();
        // The flag is stored by the first launch; it is what turns "premier" to false in the
        // second post below.
        QVERIFY(tw::Preferences::read(tw::prefs::statsLaunched));
        QTRY_COMPARE(server.requests().size(), 1);
        const auto& request = server.requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/event"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.body, launchBody(true));

        Telemetry::launch();
        QTRY_COMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(1).body, launchBody(false));
    }

    void switchedOffSendsNothingButStillFlagsTheLaunch()
    {
        HttpDouble server;
        useServer(server.baseUrl());
        // The switch must be in the file before load(), which takes it over.
        QVERIFY(tw::Preferences::write(tw::prefs::statsEnabled, false));
        Telemetry::load();
        QVERIFY(!Telemetry::enabled());
        Telemetry::launch();
        Telemetry::sendOnce(QStringLiteral("iphone:A"), QStringLiteral("iphone_detecte"), {{"ios", "17.5"}});
        QCOMPARE(Telemetry::pendingPosts(), 0);
        QVERIFY(tw::Preferences::read(tw::prefs::statsLaunched));

        // The once-key used while off stays used after switching on.
        QVERIFY(Telemetry::setEnabled(true));
        // A separate QSettings object reads the file itself, so this shows that the choice was
        // saved and not just held in memory.
        QCOMPARE(QSettings(_prefs, QSettings::IniFormat).value(QStringLiteral("stats.enabled")).toBool(), true);
        Telemetry::sendOnce(QStringLiteral("iphone:A"), QStringLiteral("iphone_detecte"), {{"ios", "17.5"}});
        Telemetry::sendOnce(QStringLiteral("iphone:B"), QStringLiteral("iphone_detecte"), {{"ios", "18.0"}});
        QTRY_COMPARE(server.requests().size(), 1);
        // QTRY_COMPARE passes as soon as the first request is in. The extra wait gives a surplus
        // one time to arrive before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().constFirst().body.startsWith(
            "{\"name\":\"iphone_detecte\",\"properties\":{\"ios\":\"18.0\","));
    }

    void screenshotModeSendsNothing()
    {
        HttpDouble server;
        useServer(server.baseUrl());
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZQ_SNAPSHOT"), QString());
        Telemetry::load(tw::SnapshotSettings(env).modeOn());
        Telemetry::launch();
        Telemetry::send(QStringLiteral("sauvegarde_lancee"), {{"ios", "17.5"}});
        QCOMPARE(Telemetry::pendingPosts(), 0);
        QVERIFY(tw::Preferences::read(tw::prefs::statsLaunched));
        QTest::qWait(100);
        // Connections are counted rather than requests, so even a socket opened without a post
        // would fail the test.
        QCOMPARE(server.connections(), 0);
    }

    void sendOnceSendsOncePerKey()
    {
        HttpDouble server;
        useServer(server.baseUrl());
        // Three rounds with two keys make six calls, of which just the first for each key may
        // post: two requests.
        for (int poll = 0; poll < 3; ++poll) {
            Telemetry::sendOnce(QStringLiteral("iphone:A"), QStringLiteral("iphone_detecte"), {{"chiffre", true}});
            Telemetry::sendOnce(QStringLiteral("iphone:B"), QStringLiteral("iphone_detecte"), {{"chiffre", false}});
        }
        QTRY_COMPARE(server.requests().size(), 2);
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 2);
    }

    void aServerThatNeverAnswersIsAbandonedAtTheTimeOut()
    {
        HttpDouble server(/*silent=*/true);
        // The reply limit lies far below the connection limit. An end after about 300 ms, and in
        // any case before 2000 ms, therefore shows that the wait for the reply was cut off.
        tw::ProcessServices::reset({.preferenceFile = _prefs,
                                    .serverBase = server.baseUrl(),
                                    .telemetryConnect = std::chrono::milliseconds(2000),
                                    .telemetryReply = std::chrono::milliseconds(300)});
        QElapsedTimer clock;
        clock.start();
        Telemetry::send(QStringLiteral("lancement"), {{"premier", false}});
        // send() must return at once and leave the post to the event loop, though the server stays
        // silent.
        QVERIFY(clock.elapsed() < 100);
        QCOMPARE(Telemetry::pendingPosts(), 1);
        QTRY_COMPARE(server.requests().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(Telemetry::pendingPosts(), 0, 3000);
        QTRY_COMPARE(server.closedByClient(), 1);
        QVERIFY(clock.elapsed() < 2000);
    }

    void noServerMeansNoPost()
    {
        // Unlike the std::nullopt of init(), this gives a server base, but an empty one.
        useServer(QString());
        Telemetry::send(QStringLiteral("lancement"), {{"premier", false}});
        QCOMPARE(Telemetry::pendingPosts(), 0);
    }

    void bodyKeepsOrderDecimalsAndEscapes()
    {
        // Sizes are decimal gigabytes with one digit after the point: 5,040,000,000 bytes become
        // 5.0, 64,000,000,000 keep their zero as 64.0, and 12,250,000,000 round up to 12.3. The
        // quotes are escaped, while β stays as its two UTF-8 bytes.
        const QByteArray body = Telemetry::body(
            QStringLiteral("sauvegarde_echec"),
            {{"ios", "17.5 \"β\""}, {"code", -105}, {"libre_go", Telemetry::gigabytes(5'040'000'000)},
             {"iphone_go", Telemetry::gigabytes(64'000'000'000)}, {"taille_go", Telemetry::gigabytes(12'250'000'000)}});
        QCOMPARE(body, QByteArray("{\"name\":\"sauvegarde_echec\",\"properties\":{\"ios\":\"17.5 \\\"\xCE\xB2\\\"\","
                                  "\"code\":-105,\"libre_go\":5.0,\"iphone_go\":64.0,\"taille_go\":12.3,"
                                  "\"source\":\"installateur\",\"version\":\"1.9.3\",\"plateforme\":\"windows\"}}"));
    }

    // A refused base comes back empty. Plain http passes for loopback hosts alone, and the
    // lookalike row would slip through a check that compares just the beginning of the host.
    void serverBaseAcceptance_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("https") << "https://api.example.com" << "https://api.example.com";
        QTest::newRow("trailing slash") << "https://api.example.com/" << "https://api.example.com";
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
        QTest::newRow("http localhost") << "http://localhost:9" << "http://localhost:9";
        QTest::newRow("http ipv6 loopback") << "http://[::1]:9" << "http://[::1]:9";
        QTest::newRow("http elsewhere") << "http://api.example.com" << "";
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.com" << "";
        QTest::newRow("other scheme") << "ftp://api.example.com" << "";
        QTest::newRow("credentials") << "https://user:pw@api.example.com" << "";
        QTest::newRow("query") << "https://api.example.com?x=1" << "";
        QTest::newRow("empty") << "" << "";
    }

    void serverBaseAcceptance()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, accepted);
        QCOMPARE(tw::acceptedServerBase(candidate), accepted);
    }
};

QTEST_GUILESS_MAIN(TestTelemetry)
#include "tst_telemetry.moc"
