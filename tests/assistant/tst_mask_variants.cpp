#include "assistant/AiExchange.h"
#include "assistant/AssistantService.h"
#include "services/ProcessServices.h"
#include "support/HttpDouble.h"
#include "support/SecretScan.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace tw::assistant;
using tw::MessageDirection;
using tw::test::SecretSheet;

namespace {

// A person as the backup holds them: the key (handle, or the chat for WhatsApp), the display name,
// and what the address book and WhatsApp know besides.
struct Person {
    QString key;
    QString name;
    QStringList knownNames;
    QStringList knownAddresses;
};

const QString kDate = QStringLiteral("2024-03-05 14:22:00");

ExcerptMessage byPerson(const Person& p, MessageDirection direction, const QString& text)
{
    return {kDate, direction, p.key, p.name, text, p.knownNames, p.knownAddresses};
}

// The partner of the group every table line is sent in; nobody of the table.
const QString kGroupKey = QStringLiteral("chat-418");
const QString kGroupName = QStringLiteral("Groupe");

// The three ways a person reaches the masking: writing, as the other party of a sent message, or
// only as a participant of the conversation.
enum class Presence { Writes, Addressed, Participant };

AiPayload payloadFor(const Person& p, Presence presence, const QString& text)
{
    std::vector<ExcerptMessage> messages;
    std::vector<ExcerptMessage> participants;
    switch (presence) {
    case Presence::Writes:
        messages = {byPerson(p, MessageDirection::Received, text)};
        break;
    case Presence::Addressed:
        messages = {byPerson(p, MessageDirection::Sent, text)};
        break;
    case Presence::Participant:
        messages = {{kDate, MessageDirection::Sent, {}, {}, text, {}, {}}};
        participants = {byPerson(p, MessageDirection::Received, {})};
        break;
    }
    return AssistantService::prepare(messages, kGroupKey, kGroupName, participants);
}

// 9-digit suffixes of numbers.
QStringList suffixes(const QStringList& numbers)
{
    QStringList out;
    for (const QString& n : numbers) {
        QString digits;
        for (QChar c : n)
            if (c.isDigit())
                digits += QChar(u'0' + c.digitValue());
        out << digits.right(9);
    }
    return out;
}

bool isPhone(const QString& address)
{
    return !address.contains(u'@') && std::count_if(address.cbegin(), address.cend(), [](QChar c) { return c.isDigit(); }) >= 9;
}

// ---- Generated variants ----

const QList<Person> kPool = {
    {QStringLiteral("+33612345678"), QStringLiteral("Zoé Lefèvre"), {QStringLiteral("Zouzou"), QStringLiteral("Atelier Lumière")},
     {QStringLiteral("zoe.lefevre@example.fr")}},
    {QStringLiteral("+33698765432"), QStringLiteral("Hélène Strauß"), {}, {}},
    {QStringLiteral("+33711223344"), QStringLiteral("Jean-Pierre Morel"), {}, {}},
    {QStringLiteral("+14155550199"), QStringLiteral("Kate O'Brien"), {QStringLiteral("Katie")}, {}},
    {QStringLiteral("+221771234567"), QStringLiteral("Awa N’Diaye"), {}, {}},
    {QStringLiteral("maxime.durand@icloud.com"), {}, {}, {QStringLiteral("+33 7 55 66 77 88")}},
    {QStringLiteral("+79161234567"), QStringLiteral("Дмитрий Иванов"), {}, {}},
    {QStringLiteral("Bubulle"), QStringLiteral("Bubulle"), {QStringLiteral("Thibault Garnier")}, {QStringLiteral("+33644332211")}},
};
// The written forms each person may take, and what of them must never go out.
const QList<QStringList> kForms = {
    {QStringLiteral("Zoé"), QStringLiteral("Lefèvre"), QStringLiteral("Zouzou"), QStringLiteral("Atelier Lumière")},
    {QStringLiteral("Hélène"), QStringLiteral("Strauß"), QStringLiteral("Strauss")},
    {QStringLiteral("Jean-Pierre"), QStringLiteral("Jean"), QStringLiteral("Pierre"), QStringLiteral("Morel")},
    {QStringLiteral("O'Brien"), QStringLiteral("Brien"), QStringLiteral("Kate"), QStringLiteral("Katie")},
    {QStringLiteral("N’Diaye"), QStringLiteral("Diaye"), QStringLiteral("Awa")},
    {QStringLiteral("Maxime"), QStringLiteral("Durand"), QStringLiteral("Maxime Durand")},
    {QStringLiteral("Дмитрий"), QStringLiteral("Иванов")},
    {QStringLiteral("Bubulle"), QStringLiteral("Thibault"), QStringLiteral("Garnier")},
};
const QStringList kForbiddenNames = {
    "Zoe", "Lefevre", "Zouzou", "Atelier", "Lumiere", "Helene", "Strauss", "Strauß", "Jean", "Pierre", "Morel",
    "Brien", "Kate", "Katie", "Diaye", "Awa", "Maxime", "Durand", "icloud", "Дмитрий", "Иванов", "Bubulle",
    "Thibault", "Garnier", "example.fr", "example.org", "girard"};
const QStringList kStrangerNumbers = {QStringLiteral("+33788990011"), QStringLiteral("+41791234567")};

SecretSheet generatedSheet()
{
    SecretSheet s;
    s.names = kForbiddenNames;
    QStringList numbers = kStrangerNumbers;
    for (const Person& p : kPool) {
        for (const QString& n : QStringList{p.key} + p.knownAddresses)
            if (isPhone(n))
                numbers << n;
    }
    s.numbers = suffixes(numbers);
    return s;
}

class Generator {
public:
    explicit Generator(quint32 seed) : _random(seed) {}

    QString text()
    {
        static const QStringList filler = {"bonjour", "demain", "on", "se", "voit", "à", "la", "gare", "avec", "et",
                                           "appelle", "vite", "ce", "soir", "super", "rdv", "chez", "ok", "le",
                                           "05/03/2024", "14h", "code", "1234", "merci", "bises"};
        QString out;
        const int words = 3 + int(_random.bounded(12));
        for (int i = 0; i < words; ++i) {
            if (i)
                out += pick({" ", " ", " ", "\u00A0", "\n", ", "});
            const quint32 kind = _random.bounded(12);
            if (kind < 4)
                out += around(nameVariant());
            else if (kind < 6)
                out += around(number());
            else if (kind < 7)
                out += around(email());
            else
                out += filler[int(_random.bounded(quint32(filler.size())))];
        }
        return out;
    }

private:
    quint32 below(qsizetype n) { return _random.bounded(quint32(n)); }

    QString pick(std::initializer_list<const char*> options)
    {
        return QString::fromUtf8(*(options.begin() + below(qsizetype(options.size()))));
    }

    QString nameVariant()
    {
        const QStringList& forms = kForms[int(below(kForms.size()))];
        QString name = forms[int(below(forms.size()))];
        // Joiners of any kind, blanks or none.
        static const QStringList joiners = {"-", "\u2010", "\u2011", "\u2013", "\u2014", "'", "\u2019", "\u02BC", " ", ""};
        QString joined;
        for (QChar c : name) {
            if (c == u'-' || c == u'\'' || c == u'\u2019')
                joined += joiners[int(below(joiners.size()))];
            else
                joined += c;
        }
        name = joined;
        if (below(3) == 0) {
            QString bare;
            for (QChar c : name.normalized(QString::NormalizationForm_D))
                if (!c.isMark())
                    bare += c;
            name = bare.replace(QStringLiteral("ß"), QStringLiteral("ss"));
        }
        switch (below(4)) {
        case 0: return name.toUpper();
        case 1: return name.toLower();
        default: return name;
        }
    }

    QString digitsIn(const QString& ascii)
    {
        const quint32 script = below(4);
        if (script < 2)
            return ascii;
        const char16_t zero = script == 2 ? u'\uFF10' : u'\u0660';  // full-width, Arabic-Indic
        QString out;
        for (QChar c : ascii)
            out += c.isDigit() ? QChar(char16_t(zero + (c.unicode() - u'0'))) : c;
        return out;
    }

    QString number()
    {
        QStringList all = kStrangerNumbers;
        for (const Person& p : kPool)
            for (const QString& n : QStringList{p.key} + p.knownAddresses)
                if (isPhone(n))
                    all << n;
        const QString suffix = suffixes({all[int(below(all.size()))]}).front();
        QStringList groups;
        switch (below(5)) {
        case 0: groups << QStringLiteral("0") + suffix.left(1); break;
        case 1: groups << QStringLiteral("+33") << suffix.left(1); break;
        case 2: groups << QStringLiteral("(0") + suffix.left(1) + u')'; break;
        case 3: groups << QStringLiteral("+1") << u'(' + suffix.left(1) + u')'; break;
        default: groups << QStringLiteral("+33 (0)") + suffix.left(1); break;
        }
        for (int i = 1; i < 9; i += 2)
            groups << suffix.mid(i, 2);
        QString out = groups.first();
        for (int i = 1; i < groups.size(); ++i)
            out += pick({" ", ".", "-", "", "\u00A0", "\u202F", "\u2011", "\u2013", "/", "\n"}) + groups[i];
        return digitsIn(out);
    }

    QString email()
    {
        const QString address = below(2) ? QStringLiteral("zoe.lefevre@example.fr")
                                : below(2) ? QStringLiteral("Maxime.Durand@iCloud.com")
                                           : QStringLiteral("paul.girard@example.org");
        return below(2) ? address.toUpper() : address;
    }

    QString around(const QString& core)
    {
        return pick({"", "", "(", "«\u00A0", "\"", "d'", "l’", "@"}) + core
            + pick({"", "", ")", ",", ".", "!", "?", "\u00A0»", "\"", ":", "'s", "’s"});
    }

    QRandomGenerator _random;
};

}

class TestMaskVariants : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tw::ProcessServices::reset({.serverBase = _server.baseUrl()}); }
    void cleanupTestCase() { tw::ProcessServices::reset(); }

    // Each line: a person as the backup holds them, a text that writes them the way people do, and
    // the pieces and numbers that must not reach the server, in the question, the evidence goal and
    // the excerpt, whether the person writes, is written to or is only a participant.
    void writtenVariants_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("knownNames");
        QTest::addColumn<QStringList>("knownAddresses");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("numbers");
        const QStringList none;
        const QString zoe = QStringLiteral("Zoé Lefèvre");
        const QString zoeKey = QStringLiteral("+33612345678");

        QTest::newRow("no accents") << zoeKey << zoe << none << none << "Zoe Lefevre et zoe lefevre"
                                    << QStringList{"Zoe", "Lefevre"} << none;
        QTest::newRow("another case") << "+33698765432" << "Éric Hélène" << none << none << "ERIC, eric et Helene, HELENE"
                                      << QStringList{"Eric", "Helene"} << none;
        QTest::newRow("sharp s") << "+33698765432" << "Hélène Strauß" << none << none << "Frau Strauss, STRAUSS, strauß"
                                 << QStringList{"Strauss", "Strauß"} << none;
        QTest::newRow("hyphen written apart") << "+33711223344" << "Jean-Pierre Morel" << none << none
                                              << "Jean Pierre, Jean, Pierre, Jean–Pierre, Jean—Pierre, Jean‑Pierre, JeanPierre"
                                              << QStringList{"Jean", "Pierre"} << none;
        QTest::newRow("apostrophes") << "+14155550199" << "Kate O'Brien" << none << none << "O’Brien, OBrien, O Brien, oʼbrien"
                                     << QStringList{"Brien"} << none;
        QTest::newRow("curly apostrophe held") << "+221771234567" << "Awa N’Diaye" << none << none << "N'Diaye et NDiaye"
                                               << QStringList{"Diaye"} << none;
        QTest::newRow("apostrophe left out") << "+393471234567" << "Luca D'Amico" << none << none << "D’Amico, DAmico, d'amico"
                                             << QStringList{"Amico"} << none;
        QTest::newRow("participant address") << zoeKey << zoe << none << QStringList{"zoe.lefevre@example.fr"}
                                             << "écris à zoe.lefevre@example.fr ou ZOE.LEFEVRE@EXAMPLE.FR"
                                             << QStringList{"example.fr", "lefevre"} << none;
        QTest::newRow("address handle without a name")
            << "maxime.durand@icloud.com" << "" << none << none
            << "Maxime, Durand, Maxime Durand, maxime.durand@icloud.com, MAXIME_DURAND"
            << QStringList{"Maxime", "Durand", "icloud"} << none;
        QTest::newRow("other address") << zoeKey << zoe << none << none << "voir paul.girard@example.org"
                                       << QStringList{"girard", "example.org"} << none;
        QTest::newRow("address book names") << "+33611223344" << "Ana Ribeiro"
                                            << QStringList{"Ana", "Ribeiro", "Nana", "Boulangerie Soleil"} << none
                                            << "Nana passe à la Boulangerie Soleil"
                                            << QStringList{"Nana", "Boulangerie", "Soleil"} << none;
        QTest::newRow("push name") << "Marc" << "Marc" << QStringList{"Bubulle"} << QStringList{"+33644332211"}
                                   << "Bubulle au 06 44 33 22 11" << QStringList{"Bubulle"} << QStringList{"644332211"};
        QTest::newRow("cyrillic") << "+79161234567" << "Дмитрий Иванов" << none << none << "Привет Дмитрий, ДМИТРИЙ ИВАНОВ"
                                  << QStringList{"Дмитрий", "Иванов"} << none;
        QTest::newRow("bracketed area code") << "+14155550199" << "Kate O'Brien" << none << none
                                             << "(415) 555-0199 ou +1 (415) 555-0199"
                                             << QStringList{"(415)"} << QStringList{"155550199"};
        QTest::newRow("bracketed country form") << "+79161234567" << "Дмитрий Иванов" << none << none
                                                << "+7 (916) 123-45-67" << QStringList{"(916)"} << QStringList{"161234567"};
        QTest::newRow("french bracketed") << zoeKey << zoe << none << none << "(06) 12 34 56 78"
                                          << QStringList{"(06)"} << QStringList{"612345678"};
        QTest::newRow("full-width digits") << zoeKey << zoe << none << none << "０６１２３４５６７８ ou ０６ １２ ３４ ５６ ７８"
                                           << none << QStringList{"612345678"};
        QTest::newRow("arabic-indic digits") << zoeKey << zoe << none << none << "٠٦١٢٣٤٥٦٧٨" << none
                                             << QStringList{"612345678"};
        QTest::newRow("mathematical digits") << zoeKey << zoe << none << none << "𝟎𝟔𝟏𝟐𝟑𝟒𝟓𝟔𝟕𝟖 ou 𝟬𝟲 𝟭𝟮 𝟯𝟰 𝟱𝟲 𝟳𝟴, 𝟬𝟮 𝟵𝟴 𝟳𝟲 𝟱𝟰 𝟯𝟮"
                                             << none << QStringList{"612345678", "298765432"};
        QTest::newRow("slashes and a line break") << zoeKey << zoe << none << none << "06/12/34/56/78 et 06 12 34\n56 78"
                                                  << none << QStringList{"612345678"};
        QTest::newRow("unknown numbers") << zoeKey << zoe << none << none << "(02) 98 76 54 32, +1 (212) 555-0142"
                                         << QStringList{"(212)"} << QStringList{"298765432", "125550142"};
        QTest::newRow("address book number") << "maxime.durand@icloud.com" << "" << none << QStringList{"+33 7 55 66 77 88"}
                                             << "au 07 55 66 77 88" << none << QStringList{"755667788"};
    }

    void writtenVariants()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QStringList, knownNames);
        QFETCH(QStringList, knownAddresses);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, numbers);
        const Person person{key, name, knownNames, knownAddresses};
        const SecretSheet secrets{names, numbers};
        const qsizetype before = _server.requests().size();
        int answers = 0;
        for (Presence presence : {Presence::Writes, Presence::Addressed, Presence::Participant}) {
            const AiPayload payload = payloadFor(person, presence, text);
            AssistantService::ask(text, payload, false, nullptr, [&](const AiAnswer&) { ++answers; });
            AssistantService::evidence(text, {QStringLiteral("Promesses")}, payload, false, nullptr,
                                       [&](const EvidenceAnswer&) { ++answers; });
        }
        QTRY_COMPARE(answers, 6);
        QCOMPARE(_server.requests().size(), before + 6);
        for (qsizetype i = before; i < _server.requests().size(); ++i) {
            const QStringList found = tw::test::findSecrets(_server.requests()[i].body, secrets);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
    }

    // 700 generated texts: the pool's names in any case, with or without accents, joiners replaced or
    // left out, with punctuation about them; their numbers in any form and script; addresses.
    void generatedVariantsLeakNothing()
    {
        Generator g(20261216);
        const SecretSheet secrets = generatedSheet();
        for (int round = 0; round < 100; ++round) {
            std::vector<ExcerptMessage> messages;
            std::vector<ExcerptMessage> participants;
            for (int i = 0; i < 5; ++i) {
                const Person& p = kPool[(round + i) % kPool.size()];
                messages.push_back(byPerson(p, i % 2 ? MessageDirection::Received : MessageDirection::Sent, g.text()));
            }
            // The rest of the pool only takes part.
            for (int i = 5; i < kPool.size(); ++i)
                participants.push_back(byPerson(kPool[(round + i) % kPool.size()], MessageDirection::Received, {}));
            const AiPayload payload = AssistantService::prepare(messages, kGroupKey, kGroupName, participants);
            const QStringList found = tw::test::findSecrets(askBody(g.text(), payload, false), secrets)
                                    + tw::test::findSecrets(evidenceBody(g.text(), {}, payload, false), secrets);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
    }

private:
    tw::test::HttpDouble _server;
};

QTEST_GUILESS_MAIN(TestMaskVariants)
#include "tst_mask_variants.moc"
