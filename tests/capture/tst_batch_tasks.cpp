#include "capture/BatchSummary.h"
#include "capture/BatchTask.h"
#include "capture/MatchText.h"
#include "capture/NearestMessage.h"
#include "capture/NearestRow.h"
#include "report/ReportModel.h"
#include "records/RecordWords.h"

#include <QtTest>

using namespace tw;

namespace {

QDateTime local(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

}

class TestBatchTasks : public QObject {
    Q_OBJECT
private slots:
    void normalisesMatchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("case and typographic quotes") << QStringLiteral("L’Été ‘ok` ") << QStringLiteral("l'été 'ok'");
        QTest::newRow("runs of blanks and no-break spaces")
            << QStringLiteral("\t a \u00A0\u00A0 b\n\nc\u00A0") << QStringLiteral("a b c");
        QTest::newRow("empty") << QString() << QString();
    }

    void normalisesMatchTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QCOMPARE(normaliseMatch(text), normalised);
    }

    void choosesTheNearestMessage()
    {
        NearestMessage nearest(local("2024-07-14T12:00:00.000"), normaliseMatch(QStringLiteral("C’est")));
        // Not matching, no date, then a match 1.9 s after (1 s), one 1.2 s before (also 1 s: stays).
        QVERIFY(!nearest.offer(local("2024-07-14T12:00:00.000"), QStringLiteral("autre chose")));
        QVERIFY(!nearest.offer(std::nullopt, QStringLiteral("c'est")));
        QVERIFY(!nearest.found());
        QVERIFY(nearest.offer(local("2024-07-14T12:00:01.900"), QStringLiteral("Bon, c'est  fait")));
        QCOMPARE(nearest.distanceSeconds(), 1);
        QVERIFY(!nearest.offer(local("2024-07-14T11:59:58.800"), QStringLiteral("C'EST")));
        QVERIFY(nearest.offer(local("2024-07-14T11:59:59.100"), QStringLiteral("c`est")));
        QCOMPARE(nearest.distanceSeconds(), 0);
        // An hour earlier on the other side of midnight is no nearer.
        QVERIFY(!nearest.offer(local("2024-07-13T23:59:59.000"), QStringLiteral("c'est")));
    }

    void emptyMatchTakesAnyMessage()
    {
        NearestMessage nearest(local("2024-01-01T00:00:00.000"), QString());
        QVERIFY(nearest.offer(local("2023-12-31T23:00:00.000"), QString()));
        QCOMPARE(nearest.distanceSeconds(), 3600);
    }

    void readsTasksAndWritesTheSummaryInOrder()
    {
        const QByteArray list = R"([
          {"id": 7, "at": "2024-07-14 18:00", "w": 1.0, "match": "Crêpes", "out": "a.png", "note": null},
          {"zz": [1, 2.5], "at": "2024-07-14T18:00:00+02:00", "cat": "whatsapp", "trouve": "x"}
        ])";
        const std::vector<BatchTask> tasks = parseBatchTasks(list);
        QCOMPARE(tasks.size(), size_t(2));
        QCOMPARE(tasks[0].at, local("2024-07-14T18:00:00.000"));
        QCOMPARE(tasks[0].match, QStringLiteral("crêpes"));
        QCOMPARE(tasks[0].category, QStringLiteral("sms"));
        QCOMPARE(tasks[0].out, QStringLiteral("a.png"));
        QCOMPARE(tasks[1].at, QDateTime(QDate(2024, 7, 14), QTime(16, 0), Qt::UTC));
        QCOMPARE(tasks[1].category, QStringLiteral("whatsapp"));
        QVERIFY(tasks[1].out.isEmpty());

        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        entries.push_back(batchSummaryEntry(tasks[0], BatchFind{QStringLiteral("Famille"), QStringLiteral("2024-07-14 17:59:30"), 30, QStringLiteral("Des crêpes ?")}));
        entries.push_back(batchSummaryEntry(tasks[1], std::nullopt));
        // Task members as written (integers apart from reals, null kept), then the found fields; a
        // task's own "trouve" keeps its place and takes the outcome.
        const QByteArray expected = "[\n"
                                    " {\n"
                                    "  \"id\": 7,\n"
                                    "  \"at\": \"2024-07-14 18:00\",\n"
                                    "  \"w\": 1.0,\n"
                                    "  \"match\": \"Crêpes\",\n"
                                    "  \"out\": \"a.png\",\n"
                                    "  \"note\": null,\n"
                                    "  \"trouve\": true,\n"
                                    "  \"fil\": \"Famille\",\n"
                                    "  \"date\": \"2024-07-14 17:59:30\",\n"
                                    "  \"ecart_s\": 30,\n"
                                    "  \"texte\": \"Des crêpes ?\"\n"
                                    " },\n"
                                    " {\n"
                                    "  \"zz\": [\n"
                                    "   1,\n"
                                    "   2.5\n"
                                    "  ],\n"
                                    "  \"at\": \"2024-07-14T18:00:00+02:00\",\n"
                                    "  \"cat\": \"whatsapp\",\n"
                                    "  \"trouve\": false\n"
                                    " }\n"
                                    "]";
        QCOMPARE(batchSummaryText(entries), expected);
        QCOMPARE(batchSummaryPath(QStringLiteral("/t/list.json")), QStringLiteral("/t/list.json.bilan.json"));
    }

    void rejectsMalformedLists_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray(R"([{"at": "2024-01-01"},)") << "not valid JSON";
        QTest::newRow("empty file") << QByteArray() << "not valid JSON";
        QTest::newRow("number out of range") << QByteArray(R"([{"at": "2024-01-01", "x": 5555E555555}])") << "not valid JSON";
        QTest::newRow("nested too deep") << QByteArray(R"([{"at": "2024-01-01", "x": )") + QByteArray(300000, '[')
                                                   + QByteArray(300000, ']') + "}]"
                                         << "nested deeper than 64 levels";
        QTest::newRow("an object") << QByteArray(R"({"at": "2024-01-01"})") << "not a JSON array";
        QTest::newRow("a task that is a text") << QByteArray(R"([{"at": "2024-01-01"}, "x"])") << "task 2: not a JSON object";
        QTest::newRow("no at") << QByteArray(R"([{"match": "x"}])") << "task 1: \"at\" is missing";
        QTest::newRow("at null") << QByteArray(R"([{"at": null}])") << "task 1: \"at\" is missing";
        QTest::newRow("at a number") << QByteArray(R"([{"at": 20240101}])") << "task 1: \"at\" is not a text";
        QTest::newRow("at no date") << QByteArray(R"([{"at": "2024-01-01"}, {"at": "14/07/2024"}])")
                                    << "task 2: \"at\" is not an ISO-8601 date-time";
        QTest::newRow("match a number") << QByteArray(R"([{"at": "2024-01-01", "match": 3}])") << "task 1: \"match\" is not a text";
        QTest::newRow("out an object") << QByteArray(R"([{"at": "2024-01-01", "out": {}}])") << "task 1: \"out\" is not a text";
    }

    void rejectsMalformedLists()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, reason);
        try {
            parseBatchTasks(list);
            QFAIL("accepted");
        } catch (const BatchListError& e) {
            QVERIFY2(QString::fromStdString(e.what()).startsWith(reason), e.what());
        }
    }

    void acceptsAnEmptyList()
    {
        QVERIFY(parseBatchTasks("[]").empty());
        QCOMPARE(batchSummaryText(nlohmann::ordered_json::array()), QByteArray("[]"));
    }

    void theFirstListedConversationWinsATie()
    {
        const auto sms = [](const char* when, const char* contact, const char* text) {
            SmsRecord r;
            r.datetime = QString::fromLatin1(when);
            r.direction = MessageDirection::Received;
            r.contact = r.handle = QString::fromLatin1(contact);
            r.text = QString::fromUtf8(text);
            return r;
        };
        BackupResult result;
        // "+2" is listed first: its last message is the newest.
        result.sms = {sms("2024-03-01 11:59:50", "+1", "avant"), sms("", "+1", "sans date"),
                      sms("2024-03-01 12:00:10", "+2", "après"), sms("2024-06-01 08:00:00", "+2", "plus tard")};
        const std::unique_ptr<report::PreparedBackup> data = report::prepareBackup(std::move(result));
        report::ReportModel model(data.get());
        const report::ConvoList& convos = model.convos(report::ReportFilters());
        QCOMPARE(convos.front()->key, QStringLiteral("+2"));
        const auto tie = nearestRow(convos, local("2024-03-01T12:00:00.000"), QString());
        QVERIFY(tie);
        QCOMPARE(tie->row->text(), QStringLiteral("après"));
        QCOMPARE(tie->convo->key, QStringLiteral("+2"));
        QCOMPARE(tie->distanceSeconds, 10);
        const auto matched = nearestRow(convos, local("2024-03-01T12:00:00.000"), QStringLiteral("avant"));
        QVERIFY(matched);
        QCOMPARE(matched->convo->key, QStringLiteral("+1"));
        QVERIFY(!nearestRow(convos, local("2024-03-01T12:00:00.000"), QStringLiteral("date")));
    }
};

QTEST_GUILESS_MAIN(TestBatchTasks)
#include "tst_batch_tasks.moc"
