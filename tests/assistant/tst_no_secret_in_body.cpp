/*
 * Feeds generated French chat texts through the assistant and searches what comes out for the
 * names and phone numbers of the people in the chat. Generator writes the texts, conversation()
 * spreads them over kPeople, and AssistantService::prepare() turns the messages into the payload.
 * One test searches bodies built directly by askBody(); the other lets an HTTP double receive the
 * requests and searches these and the log. Both go by the list from sheet(), so a person added to
 * kPeople needs matching pieces in kPieces.
 */
#include "assistant/AiExchange.h"
#include "assistant/AssistantService.h"
#include "services/ProcessServices.h"
#include "support/HttpDouble.h"
#include "support/SecretScan.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace tw::assistant;
using tw::test::SecretSheet;

namespace {

// Kept in a function static because a Qt message handler is a plain function pointer without state
// of its own. A test that captures must clear the list first.
QStringList& logged()
{
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged() << message;
}

struct Person {
    QString key;
    QString name;
};

// The partner first; every other person writes in the group.
const QList<Person> kPeople = {
    {QStringLiteral("+33612345678"), QStringLiteral("Éric Lefèvre")},
    {QStringLiteral("+33698765432"), QStringLiteral("Zoé Martin")},
    {QStringLiteral("+33711223344"), QStringLiteral("Marie-Claire Durand")},
    {QStringLiteral("+33755667788"), QStringLiteral("Marie Dupont")},
    {QStringLiteral("0145678912"), QStringLiteral("Jean-Pierre (travail)")},
    {QStringLiteral("kim@example.com"), QStringLiteral("Chloé O'Brien")},
    {QStringLiteral("+33644332211"), QStringLiteral("Al Jo")},
};
// Numbers of nobody in the conversation.
const QStringList kStrangers = {QStringLiteral("0788990011"), QStringLiteral("+41791234567")};

// What masking cannot know, and so lets through on purpose: pieces under three characters.
const QStringList kAllowed = {QStringLiteral("Al"), QStringLiteral("Jo")};

// The parts of the names above that have three characters or more, split at spaces and without
// brackets. Hyphens and apostrophes stay inside a piece. The last person adds nothing here, since
// both parts of that name stand in kAllowed.
const QStringList kPieces = {QStringLiteral("Éric"),   QStringLiteral("Lefèvre"),     QStringLiteral("Zoé"),
                             QStringLiteral("Martin"), QStringLiteral("Marie-Claire"), QStringLiteral("Durand"),
                             QStringLiteral("Marie"),  QStringLiteral("Dupont"),       QStringLiteral("Jean-Pierre"),
                             QStringLiteral("travail"), QStringLiteral("Chloé"),       QStringLiteral("O'Brien")};

// A number is looked for by its last nine digits, which stay the same whatever prefix it is
// written with: +33612345678 and 0612345678 both give 612345678.
SecretSheet sheet()
{
    SecretSheet s;
    s.names = kPieces;
    for (const Person& p : kPeople) {
        QString digits;
        for (QChar c : p.key)
            if (c.isDigit())
                digits += c;
        if (digits.size() >= 9)
            s.numbers << digits.right(9);
    }
    // The last nine digits of the two entries in kStrangers, written out by hand; they have to
    // change together.
    s.numbers << QStringLiteral("788990011") << QStringLiteral("791234567");
    return s;
}

class Generator {
public:
    // A fixed seed gives the same sequence of draws on each run, so a failure can be repeated.
    explicit Generator(quint32 seed) : _random(seed) {}

    QString text()
    {
        static const QStringList filler = {"bonjour", "demain", "on", "se", "voit", "à", "la", "gare", "avec", "et",
                                           "appelle", "vite", "ce", "soir", "c'est", "super", "rdv", "chez", "ok",
                                           "le", "05/03/2024", "à", "14h", "code", "1234", "merci", "bises"};
        QString out;
        const int words = 3 + int(_random.bounded(12));
        for (int i = 0; i < words; ++i) {
            if (i)
                out += pick({" ", " ", " ", "\u00A0", "\n", ", "});
            // Draws 0 to 2 give a piece of a name, 3 and 4 a number and 5 to 9 a filler word, so
            // about half of the words are names or contact details.
            const quint32 kind = _random.bounded(10);
            if (kind < 3)
                out += around(randomCase(kPieces[int(_random.bounded(quint32(kPieces.size())))]));
            else if (kind < 5)
                out += around(number());
            else
                out += filler[int(_random.bounded(quint32(filler.size())))];
        }
        return out;
    }

private:
    // An entry listed twice is drawn twice as often. The list must not be empty, since one entry
    // is always read.
    QString pick(std::initializer_list<const char*> options)
    {
        const auto* it = options.begin() + _random.bounded(quint32(options.size()));
        return QString::fromUtf8(*it);
    }

    QString randomCase(const QString& piece)
    {
        QString out;
        const quint32 mode = _random.bounded(4);
        for (QChar c : piece) {
            // Mode 0 is all capitals, 1 all small letters, 2 a capital first letter with the rest
            // as they were, and 3 a new draw for each character.
            const bool upper = mode == 0 ? true : mode == 1 ? false : mode == 2 ? (out.isEmpty() ? true : c.isUpper())
                                                                               : _random.bounded(2) == 0;
            out += upper ? c.toUpper() : c.toLower();
        }
        return out;
    }

    QString around(const QString& core)
    {
        return pick({"", "", "(", "«\u00A0", "\"", "d'", "l'", "@"}) + core
            + pick({"", "", ")", ",", ".", "!", "?", "\u00A0»", "\"", ":", "'s"});
    }

    QString number()
    {
        QStringList all;
        for (const Person& p : kPeople)
            all << p.key;
        all << kStrangers;
        QString digits;
        for (QChar c : all[int(_random.bounded(quint32(all.size())))])
            if (c.isDigit())
                digits += c;
        if (digits.size() < 9)
            return QStringLiteral("kim@example.com");
        // The nine digits 612345678 become the groups 06, 12, 34, 56, 78, or +33, 6, 12, 34, 56,
        // 78. A number from another country gets these prefixes too; the search goes by the nine
        // digits, so it still applies.
        const QString suffix = digits.right(9);
        QStringList groups;
        switch (_random.bounded(4)) {
        case 0: groups << QStringLiteral("0") + suffix.left(1); break;
        case 1: groups << QStringLiteral("+33") << suffix.left(1); break;
        case 2: groups << QStringLiteral("+33") << QStringLiteral("(0)") + suffix.left(1); break;
        default: groups << QStringLiteral("0033") << suffix.left(1); break;
        }
        for (int i = 1; i < 9; i += 2)
            groups << suffix.mid(i, 2);
        QString out = groups.first();
        // The separator is drawn anew for each gap, so one number can mix dots, line breaks,
        // narrow spaces and no separator at all.
        for (int i = 1; i < groups.size(); ++i)
            out += pick({" ", ".", "-", "", "\u00A0", "\u202F", "\u2009", "\u2011", "\u2013", "/", "\n"}) + groups[i];
        return out;
    }

    QRandomGenerator _random;
};

std::vector<ExcerptMessage> conversation(Generator& g, int count)
{
    std::vector<ExcerptMessage> messages;
    for (int i = 0; i < count; ++i) {
        const Person& p = kPeople[i % kPeople.size()];
        // With seven people, i = 0 to 6 is one message from each of them and i = 7 is the first
        // sent one. A sent message carries neither key nor name.
        const bool mine = i % 8 == 7;  // every person writes within the first seven
        // For i = 9 this gives 2024-03-10 19:09:00. From i = 28 the day starts again at 01, so a
        // longer conversation is not in order of time.
        messages.push_back({QStringLiteral("2024-03-%1 1%2:0%3:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 10).arg(i % 10),
                            mine ? tw::MessageDirection::Sent : tw::MessageDirection::Received, mine ? QString() : p.key,
                            mine ? QString() : p.name, g.text()});
    }
    return messages;
}

}

class TestNoSecretInBody : public QObject {
    Q_OBJECT
private slots:
    // 500 generated texts: names in any case with punctuation about them, numbers with any
    // separators, in the messages and in the question.
    void generatedTextsLeakNothing()
    {
        Generator g(20240305);
        const SecretSheet secrets = sheet();
        for (int round = 0; round < 50; ++round) {
            const auto messages = conversation(g, 10);
            const auto payload = AssistantService::prepare(messages, kPeople[0].key, kPeople[0].name);
            const QByteArray body = askBody(g.text(), payload, false);
            const QStringList found = tw::test::findSecrets(body, secrets);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
    }

    // Every request body, path and header the server receives, for questions and evidence runs.
    void whatTheServerReceivesLeaksNothing()
    {
        logged().clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        tw::test::HttpDouble server;
        tw::ProcessServices::reset({.serverBase = server.baseUrl()});
        Generator g(7);
        const auto payload = AssistantService::prepare(conversation(g, 40), kPeople[0].key, kPeople[0].name);
        int answers = 0;
        for (int i = 0; i < 5; ++i) {
            AssistantService::ask(g.text(), payload, false, nullptr, [&](const AiAnswer&) { ++answers; });
            AssistantService::evidence(g.text(), {QStringLiteral("Promesses")}, payload, true, nullptr,
                                       [&](const EvidenceAnswer&) { ++answers; });
        }
        // The answers come in through the event loop, which this macro runs while it waits for
        // both callbacks of the five rounds.
        QTRY_COMPARE(answers, 10);
        // Put back before the checks below, so that their messages are printed and not captured.
        qInstallMessageHandler(previous);
        QCOMPARE(server.requests().size(), 10);
        // Nothing of a body reaches the log either.
        const QStringList loggedSecrets = tw::test::findSecrets(logged().join(u'\n').toUtf8(), sheet());
        QVERIFY2(loggedSecrets.isEmpty(), qPrintable(loggedSecrets.join(u'\n')));
        QCOMPARE(server.violations(), QStringList());
        const SecretSheet secrets = sheet();
        for (const auto& request : server.requests()) {
            QStringList found = tw::test::findSecrets(request.body, secrets);
            found << tw::test::findSecrets(request.path, secrets);
            for (const auto& [key, value] : request.headers)
                found << tw::test::findSecrets(key + ": " + value, secrets);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
        // The allowed limits are real: the short pieces do go out.
        bool shortPieceSent = false;
        for (const auto& request : server.requests())
            for (const QString& piece : kAllowed)
                shortPieceSent |= QString::fromUtf8(request.body).contains(piece, Qt::CaseInsensitive);
        QVERIFY(shortPieceSent);
        // The double ends with this function, so the services must not keep its address.
        tw::ProcessServices::reset();
    }
};

QTEST_GUILESS_MAIN(TestNoSecretInBody)
#include "tst_no_secret_in_body.moc"
