/*
 * Exercises excerpt preparation, alias unmasking, date labelling and statistics as plain
 * functions, with no server involved. The first tests build a conversation, pass it through
 * prepareExcerpt and inspect the payload: which messages fit the budget, how they are numbered and
 * what label replaces each author. The others call unmask, withDay and excerptStats directly with
 * written-out input and compare the exact text returned. No state is shared between the tests, so
 * they can run in any order.
 */
#include "assistant/Excerpt.h"
#include "assistant/ExcerptStats.h"

#include <QtTest>

using namespace tw::assistant;

namespace {

// Leaves the fourth field, the name, empty, so a received message is identified by its handle
// alone, or by the conversation partner when the handle is empty too.
ExcerptMessage message(const QString& datetime, tw::MessageDirection direction, const QString& handle, const QString& text)
{
    return {datetime, direction, handle, {}, text};
}

}

class TestExcerpt : public QObject {
    Q_OBJECT
private slots:
    void budgetKeepsTheNewestThatFit()
    {
        // 40 per message plus the text: the newest three of five fit exactly.
        const qint64 each = kExcerptBudget / 3 - 40;
        // Each text repeats one letter, a to e from oldest to newest, so the first character of a
        // kept message tells which one it was.
        std::vector<ExcerptMessage> messages;
        for (int i = 0; i < 5; ++i)
            messages.push_back(message({}, tw::MessageDirection::Received, {}, QString(each, QLatin1Char('a' + i))));
        const auto payload = prepareExcerpt(messages, QStringLiteral("k"), QStringLiteral("Kim Lo"));
        QCOMPARE(payload.truncated, 2);
        QCOMPARE(payload.messages.size(), std::size_t(3));
        // Kept messages retain their position in the whole conversation: after dropping two of
        // five, the numbers run from 3 to 5 rather than restarting at 1.
        QCOMPARE(payload.messages.front().number, 3);
        QCOMPARE(payload.messages.back().number, 5);
        QCOMPARE(payload.numbered.begin()->first, 3);
        QCOMPARE(payload.numbered.begin()->second.text.front(), QLatin1Char('c'));
    }

    void newestMessageAloneOverTheBudgetSendsNothing_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("rows");
        // With the 40 counted per message, a length of budget - 39 costs budget + 1 and is
        // refused, while budget - 40 costs exactly the budget and passes.
        QTest::newRow("one over") << kExcerptBudget - 39 << 0;
        QTest::newRow("exactly the budget") << kExcerptBudget - 40 << 1;
    }

    void newestMessageAloneOverTheBudgetSendsNothing()
    {
        QFETCH(qint64, length);
        QFETCH(int, rows);
        // The older "x" would fit by itself, but must not be sent when the newest message does
        // not: selection stops at the first message that is too large instead of skipping it.
        const auto payload = prepareExcerpt({message({}, tw::MessageDirection::Received, {}, QStringLiteral("x")),
                                             message({}, tw::MessageDirection::Received, {}, QString(length, u'y'))},
                                            QStringLiteral("k"), QStringLiteral("Kim"));
        QCOMPARE(int(payload.messages.size()), rows);
        // In the first row both messages count as truncated, in the second only the older one.
        QCOMPARE(payload.truncated, 2 - rows);
        QCOMPARE(payload.stats.isEmpty(), rows == 0);
    }

    void authorsAndAliases()
    {
        std::vector<ExcerptMessage> messages;
        messages.push_back(message({}, tw::MessageDirection::Sent, QStringLiteral("+33600000000"), QStringLiteral("a")));
        messages.push_back(message({}, tw::MessageDirection::Received, {}, QStringLiteral("b")));
        // The partner already holds Personne A, so h1 becomes B, h25 becomes Z and h26 starts the
        // numbered labels with A1.
        for (int i = 1; i <= 27; ++i)
            messages.push_back(message({}, tw::MessageDirection::Received, QStringLiteral("h%1").arg(i), QStringLiteral("c")));
        // Without a handle the name has to identify the author, who still gets a label of their
        // own.
        messages.push_back({{}, tw::MessageDirection::Received, {}, QStringLiteral("Nommé Seul"), QStringLiteral("d")});
        const auto payload = prepareExcerpt(messages, QStringLiteral("partner"), QStringLiteral("Kim"));
        QCOMPARE(payload.messages[0].author, QStringLiteral("Moi"));
        QCOMPARE(payload.messages[1].author, QStringLiteral("Personne A"));
        QCOMPARE(payload.messages[2].author, QStringLiteral("Personne B"));
        QCOMPARE(payload.messages[26].author, QStringLiteral("Personne Z"));   // 26th key
        QCOMPARE(payload.messages[27].author, QStringLiteral("Personne A1"));  // 27th
        QCOMPARE(payload.messages[28].author, QStringLiteral("Personne A2"));
        QCOMPARE(payload.messages[29].author, QStringLiteral("Personne A3"));
        // The 29th alias sits at index 28. The owner's "Moi" takes no place in this list.
        QCOMPARE(payload.aliases[28], qMakePair(QStringLiteral("Personne A3"), QStringLiteral("Nommé Seul")));
        // The other party of a sent message is known too, after every author.
        QCOMPARE(payload.aliases.size(), 30);
        QCOMPARE(payload.aliases.last(), qMakePair(QStringLiteral("Personne A4"), QStringLiteral("+33600000000")));
    }

    void unmaskPutsLongerAliasesFirst()
    {
        const QList<QPair<QString, QString>> aliases{{QStringLiteral("Personne A"), QStringLiteral("Kim")},
                                                     {QStringLiteral("Personne A1"), QStringLiteral("Lou")},
                                                     {QStringLiteral("Personne B"), QStringLiteral("Personne A")}};
        // Personne A12 has no alias, yet its beginning matches Personne A1, which leaves "Lou2".
        // The "Personne A" put in for Personne B stays: replacements are not replaced again.
        QCOMPARE(unmask(QStringLiteral("Personne A1 et Personne A, Personne B. Personne C, Personne A12"), aliases),
                 QStringLiteral("Lou et Kim, Personne A. Personne C, Lou2"));
    }

    void withDay_data()
    {
        QTest::addColumn<QString>("datetime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tuesday") << "2024-03-05 14:22:09" << "2024-03-05 mar. 14:22";
        QTest::newRow("sunday") << "2024-03-10 08:00:00" << "2024-03-10 dim. 08:00";
        QTest::newRow("monday, no seconds") << "2024-03-11 23:59" << "2024-03-11 lun. 23:59";
        // Clocks in much of Europe skip this half hour, so the weekday must come out even where
        // the local time does not exist.
        QTest::newRow("in the spring gap") << "2024-03-31 02:30:00" << "2024-03-31 dim. 02:30";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("date only") << "2024-03-05" << "2024-03-05";
        // Text that is no date gets no weekday but is still cut to 16 characters, the length of a
        // date with hours and minutes.
        QTest::newRow("no date, long") << "pas une date du tout" << "pas une date du ";
    }

    void withDay()
    {
        QFETCH(QString, datetime);
        QFETCH(QString, expected);
        // The qualified name is needed because this slot hides the function of the same name.
        QCOMPARE(tw::assistant::withDay(datetime), expected);
    }

    void statsText()
    {
        auto row = [](int n, const char* date, const char* author, const char* text) {
            return ExcerptRow{n, QString::fromUtf8(date), QString::fromUtf8(author), QString::fromUtf8(text)};
        };
        const std::vector<ExcerptRow> rows{
            row(1, "2024-01-31 mer. 23:10", "Personne A", "Salut"),
            row(2, "2024-02-01 jeu. 00:09", "Moi", "Photo"),          // 59 min
            row(3, "2024-02-01 jeu. 00:20", "Moi", "Message vocal"),  // same author: no delay
            row(4, "2024-02-01 jeu. 01:35", "Personne A", "ok"),      // 75 min
            row(5, "", "Personne B", "Photo"),                        // no date: no delay, month "?"
            row(6, "2024-02-01 jeu. 10:00", "Personne A", "re"),      // 505 min after row 4
            row(7, "2024-02-01 jeu. 10:30", "Moi", "Vidéo"),          // 30 min
        };
        // With two delays the larger is the median: 30 and 59 give 59, 75 and 505 give 505, or 8 h
        // 25. Authors with equal counts appear in the order they first wrote.
        QCOMPARE(excerptStats(rows),
                 QStringLiteral("- Période : du 2024-01-31 mer. 23:10 au 2024-02-01 jeu. 10:30\n"
                                "- Messages : 7 (Personne A 3, Moi 3, Personne B 1)\n"
                                "- Délai médian de réponse de Moi : 59 min\n"
                                "- Délai médian de réponse de Personne A : 8 h 25\n"
                                "- Messages entre 22 h et 6 h : Personne A 2, Moi 2\n"
                                "- Pièces jointes : Photo 2, Message vocal 1, Vidéo 1\n"
                                "- Messages par mois :\n"
                                "  2024-01 : Personne A 1\n"
                                "  2024-02 : Moi 3, Personne A 2\n"
                                "  ? : Personne B 1"));
        QCOMPARE(excerptStats({}), QString());
        // One author alone never answers anybody, so no delay line may appear.
        const auto alone = excerptStats({row(1, "2024-01-31 mer. 10:00", "Moi", "a"), row(2, "2024-01-31 mer. 12:00", "Moi", "b")});
        QVERIFY(!alone.contains(QStringLiteral("Délai")));
        QVERIFY(!alone.endsWith(u'\n'));
    }
};

// Runs on a core application without a GUI. The moc include below is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestExcerpt)
#include "tst_excerpt.moc"
