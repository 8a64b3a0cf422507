/*
 * Checks that names, numbers and addresses are replaced by aliases before a question, an evidence
 * goal or an excerpt leaves the program, however people spell them. Table rows and generated texts
 * become messages, AssistantService::prepare or prepareEvidence turns these into a payload, and
 * the request built from it is searched for secrets or compared with the exact expected wording.
 * Most tests send through AssistantService to one HTTP double, which initTestCase must install
 * first and whose request list grows from test to test. The generated test builds its request
 * bodies directly instead. Several tests also guard the opposite error, ordinary words being
 * masked.
 */
#include "assistant/AiExchange.h"
#include "assistant/AssistantService.h"
#include "evidence/EvidenceExcerpt.h"
#include "reader/BackupReader.h"
#include "report/ReportScreenState.h"
#include "services/ProcessServices.h"
#include "support/EvidenceFixtures.h"
#include "support/ExcerptPeople.h"
#include "support/HttpDouble.h"
#include "support/OwnerBackup.h"
#include "support/SecretScan.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace tw::assistant;
using tw::MessageDirection;
using tw::test::SecretSheet;

namespace {

// A person as the backup holds them: the key (handle, or the chat for WhatsApp), the display name,
// and what the address book and WhatsApp know besides.
struct Person {
    QString key;
    QString name;
    // May hold the only real name: one person of the pool has the same nickname as key and name,
    // and the first and last name only here.
    QStringList knownNames;
    // Email addresses and phone numbers mixed, the numbers in whatever spacing the address book
    // has.
    QStringList knownAddresses;
};

// Shared by all messages built here, so their order is that of the lists they stand in.
const QString kDate = QStringLiteral("2024-03-05 14:22:00");

// The direction decides the person's part: received makes them the author, sent makes them the one
// written to.
ExcerptMessage byPerson(const Person& p, MessageDirection direction, const QString& text)
{
    return {kDate, direction, p.key, p.name, text, p.knownNames, p.knownAddresses};
}

// The partner of the group every table line is sent in; nobody of the table.
const QString kGroupKey = QStringLiteral("chat-418");
// The group itself uses up the label Personne A, which is why the people in the expected texts of
// group conversations start at Personne B.
const QString kGroupName = QStringLiteral("Groupe");

// The three ways a person reaches the masking: writing, as the other party of a sent message, or
// only as a participant of the conversation.
enum class Presence { Writes, Addressed, Participant };

// Builds the same text around the same person for each presence, so a table row can show that
// masking does not depend on how the person became known.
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
        // Neither handle nor name is given, so nothing in the message itself points to the person;
        // the participants list is the only source for masking the text.
        messages = {{kDate, MessageDirection::Sent, {}, {}, text, {}, {}}};
        // The empty text keeps the person from writing anything; only the key, names and addresses
        // count.
        participants = {byPerson(p, MessageDirection::Received, {})};
        break;
    }
    return AssistantService::prepare(messages, kGroupKey, kGroupName, participants);
}

// 9-digit suffixes of numbers.
QStringList suffixes(const QStringList& numbers)
{
    // National and international forms of a number share their last nine digits: +33612345678 and
    // 06 12 34 56 78 both give 612345678.
    QStringList out;
    for (const QString& n : numbers) {
        QString digits;
        // digitValue turns a digit of another script into its value, so the result is in ASCII
        // digits whatever the input used.
        for (QChar c : n)
            if (c.isDigit())
                digits += QChar(u'0' + c.digitValue());
        // A number with fewer than nine digits is kept whole.
        out << digits.right(9);
    }
    return out;
}

// Nine digits is the least that fills a suffix, so what passes here yields exactly nine digits in
// suffixes. The @ test comes first because an email address may contain many digits.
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
    {QStringLiteral("+491701234567"), QStringLiteral("Jürgen Müller"), {}, {}},
    {QStringLiteral("+491761234567"), QStringLiteral("Tobias Schroeder"), {}, {}},
    {QStringLiteral("+4520123456"), QStringLiteral("Søren Kjær"), {}, {}},
    {QStringLiteral("+905321234567"), QStringLiteral("Işıl Aydın"), {}, {}},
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
    {QStringLiteral("Jürgen"), QStringLiteral("Juergen"), QStringLiteral("Müller"), QStringLiteral("Mueller")},
    {QStringLiteral("Tobias"), QStringLiteral("Schroeder"), QStringLiteral("Schröder")},
    {QStringLiteral("Søren"), QStringLiteral("Soeren"), QStringLiteral("Kjær"), QStringLiteral("Kjaer")},
    {QStringLiteral("Işıl"), QStringLiteral("ışıl"), QStringLiteral("Isil"), QStringLiteral("Aydın"), QStringLiteral("Aydin")},
};
// First and last names that a handle glues.
const QList<QStringList> kGlued = {
    {QStringLiteral("Zoé"), QStringLiteral("Lefèvre")},   {QStringLiteral("Thibault"), QStringLiteral("Garnier")},
    {QStringLiteral("Jürgen"), QStringLiteral("Müller")}, {QStringLiteral("Işıl"), QStringLiteral("Aydın")},
    {QStringLiteral("Maxime"), QStringLiteral("Durand")},
};
// Invisible characters a name may hold.
const QStringList kInvisible = {"\u00AD", "\u200B", "\u200C", "\u200D", "\u2060", "\uFEFF"};
// Parts are listed rather than whole names, so half a name left in a request counts as a leak. A
// person added to kPool needs their spellings in kForms and their parts here; a form missing here
// would be generated but not looked for. None of the filler words of Generator::text may appear in
// this list.
const QStringList kForbiddenNames = {
    "Zoe", "Lefevre", "Zouzou", "Atelier", "Lumiere", "Helene", "Strauss", "Strauß", "Jean", "Pierre", "Morel",
    "Brien", "Kate", "Katie", "Diaye", "Awa", "Maxime", "Durand", "icloud", "Дмитрий", "Иванов", "Bubulle",
    "Thibault", "Garnier", "example.fr", "example.org", "girard", "Jurgen", "Juergen", "Muller", "Mueller", "Tobias",
    "Schroeder", "Schroder", "Søren", "Soren", "Soeren", "Kjær", "Kjaer", "Kjar", "Isil", "Aydin"};
// These belong to nobody in kPool, so they can only be recognised by their shape, not through a
// card.
const QStringList kStrangerNumbers = {QStringLiteral("+33788990011"), QStringLiteral("+41791234567")};

// Collects what no generated request may contain: the fixed name parts and the suffix of each
// number that Generator::number can draw.
SecretSheet generatedSheet()
{
    SecretSheet s;
    s.names = kForbiddenNames;
    QStringList numbers = kStrangerNumbers;
    for (const Person& p : kPool) {
        // Key and addresses are both needed: one person has an email address as key and the phone
        // number only among the addresses.
        for (const QString& n : QStringList{p.key} + p.knownAddresses)
            if (isPhone(n))
                numbers << n;
    }
    s.numbers = suffixes(numbers);
    return s;
}

// Produces random texts mixing disguised names, numbers and addresses with harmless words. Each
// draw advances one random generator, so adding, removing or moving a draw changes all texts that
// follow it.
class Generator {
public:
    // A fixed seed repeats the same texts from run to run, so a failing round can be reproduced.
    explicit Generator(quint32 seed) : _random(seed) {}

    // A text and, in order, the words of it that are nobody's.
    QPair<QString, QStringList> text()
    {
        // Muesli, Moeurs and Aarhus contain the letter pairs that transliterate ü, ö and å, and
        // ıspanak starts with a dotless i. They look like the spellings being masked but must
        // survive.
        static const QStringList filler = {"bonjour", "demain", "on", "se", "voit", "à", "la", "gare", "avec", "et",
                                           "appelle", "vite", "ce", "soir", "super", "rdv", "chez", "ok", "le",
                                           "05/03/2024", "14h", "code", "1234", "merci", "bises", "Muesli", "Moeurs",
                                           "Aarhus", "Iris", "ıspanak"};
        QString out;
        // Filler is recorded in the order it is written, which lets the caller check afterwards
        // that no word was lost or moved.
        QStringList words;
        // Between 3 and 14 pieces, since bounded(12) gives 0 to 11.
        const int count = 3 + int(_random.bounded(12));
        for (int i = 0; i < count; ++i) {
            if (i)
                out += pick({" ", " ", " ", "\u00A0", "\n", ", "});
            // Of 16 values, 0 to 3 give a name, 4 a glued name, 5 an encoded one, 6 and 7 a
            // number, 8 an address, and the remaining seven a filler word.
            const quint32 kind = _random.bounded(16);
            if (kind < 4)
                out += around(nameVariant());
            else if (kind < 5)
                out += around(glued());
            else if (kind < 6)
                out += around(encoded(nameVariant()));
            else if (kind < 8)
                out += around(number());
            else if (kind < 9)
                out += around(email());
            else
                out += words.emplace_back(filler[int(_random.bounded(quint32(filler.size())))]);
        }
        return {out, words};
    }

private:
    // Gives 0 to n - 1. Callers use the result as an index, so n must be at least 1.
    quint32 below(qsizetype n) { return _random.bounded(quint32(n)); }

    // Repeating an option makes it likelier: {"", "", "·", "_", ","} gives the empty string two
    // times in five. The options are read as UTF-8.
    QString pick(std::initializer_list<const char*> options)
    {
        return QString::fromUtf8(*(options.begin() + below(qsizetype(options.size()))));
    }

    // Disguises one written form step by step: joiners first, then accents, then case, and last an
    // invisible character.
    QString nameVariant()
    {
        // Choosing the person before the form gives each person the same chance, however many
        // spellings they have. The choice ignores who writes the message, so people are also named
        // in the texts of others.
        const QStringList& forms = kForms[int(below(kForms.size()))];
        QString name = forms[int(below(forms.size()))];
        // Joiners of any kind, blanks or none.
        static const QStringList joiners = {"-", "\u2010", "\u2011", "\u2013", "\u2014", "'", "\u2019", "\u02BC", " ", ""};
        QString joined;
        // Each joiner is drawn anew, so "O'Brien" may become "O–Brien", "O Brien" or "OBrien".
        for (QChar c : name) {
            if (c == u'-' || c == u'\'' || c == u'\u2019')
                joined += joiners[int(below(joiners.size()))];
            else
                joined += c;
        }
        name = joined;
        // One time in three the name is decomposed and its marks dropped: "Lefèvre" becomes
        // "Lefevre".
        if (below(3) == 0) {
            QString bare;
            for (QChar c : name.normalized(QString::NormalizationForm_D))
                if (!c.isMark())
                    bare += c;
            // ß has no decomposition, so it is replaced by hand. The same holds for ø, æ and ı,
            // which stay as they are here; kForms lists their other spellings instead.
            name = bare.replace(QStringLiteral("ß"), QStringLiteral("ss"));
        }
        // The invisible character goes in last because changing the case can change the length: ß
        // in capitals becomes SS.
        return withInvisible(inSomeCase(name));
    }

    // Half of the draws keep the name as it is, a quarter each give capitals and small letters.
    QString inSomeCase(const QString& name)
    {
        switch (below(4)) {
        case 0: return name.toUpper();
        case 1: return name.toLower();
        default: return name;
        }
    }

    // Now and then an invisible character inside the name.
    QString withInvisible(QString name)
    {
        // The position runs from 1 to size - 1, so the character always falls between two others,
        // never at an end. A one-letter name has no such place, and below would be asked for a
        // number out of none.
        if (below(4) == 0 && name.size() > 1)
            name.insert(1 + qsizetype(below(name.size() - 1)), kInvisible[int(below(kInvisible.size()))]);
        return name;
    }

    // A first and last name glued in either order, in any case, with digits before or after.
    QString glued()
    {
        // Only pairs from kGlued are joined, as the other forms are not split into first and last
        // name.
        const QStringList& pair = kGlued[int(below(kGlued.size()))];
        QString name = below(2) ? pair[0] + pair[1] : pair[1] + pair[0];
        // With the even chance inside inSomeCase, three glued names in four keep the inner capital
        // that shows where the second name starts, and one in four loses it or has capitals
        // throughout.
        name = below(2) ? inSomeCase(name) : name;
        // Half of the handles get digits: up to 1999 after the name, like a year, or up to 99
        // before it.
        switch (below(4)) {
        case 0: name += QString::number(below(2000)); break;
        case 1: name.prepend(QString::number(below(100))); break;
        default: break;
        }
        // The digits are already attached here, so the invisible character may also fall among
        // them or between them and the name.
        return pick({"#", "@", ""}) + withInvisible(name);
    }

    // A name as a pasted link holds it: percent-encoded, its blanks as "+" or "%20".
    QString encoded(const QString& name)
    {
        // Encoding works on the UTF-8 bytes, so "é" becomes "%C3%A9" and an invisible character
        // becomes several escapes. The result is pure ASCII, which makes the Latin-1 conversion
        // exact.
        QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(name));
        if (below(2))
            escaped.replace(QStringLiteral("%20"), QStringLiteral("+"));
        // A bare "q=" stands for a link cut in the middle: the escapes have to be understood
        // without a host before them.
        return pick({"https://www.recherche.net/search?q=", "www.recherche.net/p/", "q="}) + escaped + pick({"", "&lang=fr", "/"});
    }

    // Rewrites the digits in another script half of the time and leaves signs, brackets and
    // separators alone. The digits must be ASCII, as their distance from '0' is added to the new
    // zero: '6' becomes U+FF16 in full width.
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

    // Cuts a nine-digit suffix into one leading digit and four pairs, puts a national or
    // international prefix on the first and joins the groups. From 612345678 come for instance
    // "06", "12", "34", "56" and "78".
    QString number()
    {
        QStringList all = kStrangerNumbers;
        for (const Person& p : kPool)
            for (const QString& n : QStringList{p.key} + p.knownAddresses)
                if (isPhone(n))
                    all << n;
        // suffixes takes and returns a list, so one number goes in and the first entry comes out.
        // All candidates have at least nine digits, hence the fixed cutting below.
        const QString suffix = suffixes({all[int(below(all.size()))]}).front();
        QStringList groups;
        // The prefix need not suit the number's real country: the search looks for the nine digits
        // only, and they stay the same under any prefix.
        switch (below(5)) {
        case 0: groups << QStringLiteral("0") + suffix.left(1); break;
        case 1: groups << QStringLiteral("+33") << suffix.left(1); break;
        case 2: groups << QStringLiteral("(0") + suffix.left(1) + u')'; break;
        case 3: groups << QStringLiteral("+1") << u'(' + suffix.left(1) + u')'; break;
        default: groups << QStringLiteral("+33 (0)") + suffix.left(1); break;
        }
        // Starts at 1 because the leading digit is already in the first group; the pairs begin at
        // 1, 3, 5 and 7.
        for (int i = 1; i < 9; i += 2)
            groups << suffix.mid(i, 2);
        QString out = groups.first();
        // Either any mix of the usual separators, or one separator of another kind throughout.
        const bool bracketed = groups.first().contains(u'(') || groups[1].contains(u'(');
        // An empty value selects the free mix below. Bracketed forms take that path each time, the
        // others two times in five.
        const QString same = bracketed ? QString() : pick({"", "", "·", "_", ","});
        for (int i = 1; i < groups.size(); ++i)
            out += (same.isEmpty() ? pick({" ", ".", "-", "", "\u00A0", "\u202F", "\u2011", "\u2013", "/", "\n"}) : same)
                + groups[i];
        // Changing the script last converts prefix and groups alike, so a number never mixes two
        // scripts.
        return digitsIn(out);
    }

    // Three cases by where the address is known from: among a person's addresses, as a person's
    // key though in another case, or nowhere, so that it can only be recognised by its shape.
    QString email()
    {
        const QString address = below(2) ? QStringLiteral("zoe.lefevre@example.fr")
                                : below(2) ? QStringLiteral("Maxime.Durand@iCloud.com")
                                           : QStringLiteral("paul.girard@example.org");
        return below(2) ? address.toUpper() : address;
    }

    // Puts text directly against the core with no blank. The elisions "d'" and "l’" and the
    // endings "'s" and "’s" matter most, since a letter then stands just beyond an apostrophe,
    // which may also be part of a name.
    QString around(const QString& core)
    {
        return pick({"", "", "(", "«\u00A0", "\"", "d'", "l’", "@"}) + core
            + pick({"", "", ")", ",", ".", "!", "?", "\u00A0»", "\"", ":", "'s", "’s"});
    }

    QRandomGenerator _random;
};

}

// Holds the tests and the server double they share. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestMaskVariants : public QObject {
    Q_OBJECT
private slots:
    // Points the services at the double before any test sends; without it the requests would not
    // arrive in _server and the waits would time out.
    void initTestCase() { tw::ProcessServices::reset({.serverBase = _server.baseUrl()}); }
    // Puts the default services back while the double still exists, so they do not keep the
    // address of a server that is about to go.
    void cleanupTestCase() { tw::ProcessServices::reset(); }

    // Each line: a person as the backup holds them, a text that writes them the way people do, and
    // the pieces and numbers that must not reach the server, in the question, the evidence goal and
    // the excerpt, whether the person writes, is written to or is only a participant.
    void writtenVariants_data()
    {
        // The values of each row below must be streamed in this order and with these types. The
        // last two columns are what is searched for, not what the person is called.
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
        // Only "Brien" is searched for: a lone "O" would be found in nearly any request.
        QTest::newRow("apostrophes") << "+14155550199" << "Kate O'Brien" << none << none << "O’Brien, OBrien, O Brien, oʼbrien"
                                     << QStringList{"Brien"} << none;
        QTest::newRow("curly apostrophe held") << "+221771234567" << "Awa N’Diaye" << none << none << "N'Diaye et NDiaye"
                                               << QStringList{"Diaye"} << none;
        QTest::newRow("apostrophe left out") << "+393471234567" << "Luca D'Amico" << none << none << "D’Amico, DAmico, d'amico"
                                             << QStringList{"Amico"} << none;
        // The address must go as a whole. The domain is searched for too, since replacing only the
        // name before the @ would leave it behind.
        QTest::newRow("participant address") << zoeKey << zoe << none << QStringList{"zoe.lefevre@example.fr"}
                                             << "écris à zoe.lefevre@example.fr ou ZOE.LEFEVRE@EXAMPLE.FR"
                                             << QStringList{"example.fr", "lefevre"} << none;
        // With no name on record, the first and last name have to be derived from the part of the
        // address before the @.
        QTest::newRow("address handle without a name")
            << "maxime.durand@icloud.com" << "" << none << none
            << "Maxime, Durand, Maxime Durand, maxime.durand@icloud.com, MAXIME_DURAND"
            << QStringList{"Maxime", "Durand", "icloud"} << none;
        // Nobody here owns this address, so no card can help: any email address has to go.
        QTest::newRow("other address") << zoeKey << zoe << none << none << "voir paul.girard@example.org"
                                       << QStringList{"girard", "example.org"} << none;
        QTest::newRow("address book names") << "+33611223344" << "Ana Ribeiro"
                                            << QStringList{"Ana", "Ribeiro", "Nana", "Boulangerie Soleil"} << none
                                            << "Nana passe à la Boulangerie Soleil"
                                            << QStringList{"Nana", "Boulangerie", "Soleil"} << none;
        // The key is only a display name, so the number can be tied to the person through the
        // known addresses alone.
        QTest::newRow("push name") << "Marc" << "Marc" << QStringList{"Bubulle"} << QStringList{"+33644332211"}
                                   << "Bubulle au 06 44 33 22 11" << QStringList{"Bubulle"} << QStringList{"644332211"};
        QTest::newRow("cyrillic") << "+79161234567" << "Дмитрий Иванов" << none << none << "Привет Дмитрий, ДМИТРИЙ ИВАНОВ"
                                  << QStringList{"Дмитрий", "Иванов"} << none;
        // The area code is searched for in its brackets as well: left standing before an alias it
        // would still give away part of the number, though the nine-digit search would not see it.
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
        // These digits lie outside the basic plane and take two QChars each, so looking at one
        // QChar at a time does not recognise them. The second number is nobody's and is written in
        // another digit style.
        QTest::newRow("mathematical digits") << zoeKey << zoe << none << none << "𝟎𝟔𝟏𝟐𝟑𝟒𝟓𝟔𝟕𝟖 ou 𝟬𝟲 𝟭𝟮 𝟯𝟰 𝟱𝟲 𝟳𝟴, 𝟬𝟮 𝟵𝟴 𝟳𝟲 𝟱𝟰 𝟯𝟮"
                                             << none << QStringList{"612345678", "298765432"};
        QTest::newRow("slashes and a line break") << zoeKey << zoe << none << none << "06/12/34/56/78 et 06 12 34\n56 78"
                                                  << none << QStringList{"612345678"};
        QTest::newRow("unknown numbers") << zoeKey << zoe << none << none << "(02) 98 76 54 32, +1 (212) 555-0142"
                                         << QStringList{"(212)"} << QStringList{"298765432", "125550142"};
        QTest::newRow("address book number") << "maxime.durand@icloud.com" << "" << none << QStringList{"+33 7 55 66 77 88"}
                                             << "au 07 55 66 77 88" << none << QStringList{"755667788"};
        // An umlaut may be written with an added e or simply dropped, so both "Juergen" and
        // "Jurgen" count as the name.
        QTest::newRow("umlauts transliterated") << "+491701234567" << "Jürgen Müller" << none << none
                                                << "Juergen Mueller, JUERGEN MUELLER, Mueller"
                                                << QStringList{"Juergen", "Jurgen", "Mueller", "Muller"} << none;
        // The opposite direction: the card holds the transliteration and the text has the umlaut.
        QTest::newRow("transliteration written with umlauts") << "+491761234567" << "Tobias Schroeder" << none << none
                                                              << "Schröder, SCHRÖDER, Tobias"
                                                              << QStringList{"Schroeder", "Schroder", "Tobias"} << none;
        QTest::newRow("nordic letters both ways") << "+4520123456" << "Søren Kjær Åberg" << none << none
                                                  << "Soeren Kjaer Aaberg, SOREN, Kjar, aberg"
                                                  << QStringList{"Soeren", "Soren", "Søren", "Kjaer", "Kjær", "Kjar", "Aaberg", "Aberg"}
                                                  << none;
        // Turkish has a dotted and a dotless i whose capitals differ, so ordinary case conversion
        // does not bring these spellings together.
        QTest::newRow("turkish i") << "+905321234567" << "Işıl Aydın" << none << none << "IŞIL, Isil, ışıl, işil, AYDIN, Aydin"
                                   << QStringList{"Isil", "Aydin"} << none;
        QTest::newRow("glued names") << "+33755667788" << "Marie Dupont" << none << none
                                     << "#MarieDupont, @mariedupont, #DupontMarie, MARIEDUPONT"
                                     << QStringList{"Marie", "Dupont"} << none;
        // Underscores, dots and digits touch the names here, so a match cannot rely on blanks
        // around a name.
        QTest::newRow("handles with digits") << zoeKey << zoe << none << none
                                             << "@zoe.lefevre92, zoelefevre1985, marie_zoe2, 92lefevre, #zoelefevre"
                                             << QStringList{"Zoe", "Lefevre"} << none;
        QTest::newRow("invisible characters") << zoeKey << zoe << none << none
                                              << "Zo\u00ADé, Le\u200Bfèvre, Zo\u200Dé Lef\u2060èvre, Zo\uFEFFe, Lefe\u200Cvre"
                                              << QStringList{"Zoe", "Lefevre"} << none;
        // Blanks appear as "+" in the first link and as "%20" in the second, and the accented
        // letters as two escapes each.
        QTest::newRow("encoded link") << zoeKey << zoe << none << none
                                      << "https://www.example.org/recherche?q=Zo%C3%A9+Lef%C3%A8vre&lang=fr et "
                                         "www.example.org/p/ZO%C3%89%20LEF%C3%88VRE"
                                      << QStringList{"Zoe", "Lefevre"} << none;
        // Chinese is written without blanks, so the names must be found inside a run of
        // characters, alone and joined together.
        QTest::newRow("chinese names in a run") << "+8613812345678" << "欧阳 建国" << none << none << "建国哥，欧阳先生好，欧阳建国来了"
                                               << QStringList{"欧阳", "建国"} << none;
        QTest::newRow("japanese names with honorifics") << "+819012345678" << "田中 太郎" << none << none
                                                        << "田中さんへ、太郎くん。田中太郎です" << QStringList{"田中", "太郎"} << none;
        QTest::newRow("japanese name glued to the next word") << "+819087654321" << "佐々木 健太郎" << none << none
                                                              << "佐々木健太郎です。ケンタロウ" << QStringList{"佐々木", "健太郎"} << none;
        // The family name is a single syllable and is left out of the search; whoIsNamed shows
        // that it stays in the text.
        QTest::newRow("korean names with particles") << "+821012345678" << "민준 김" << QStringList{"민준", "김"} << none
                                                     << "민준아, 김민준이 왔어" << QStringList{"민준"} << none;
        QTest::newRow("korean name glued") << "+821098765432" << "하늘별" << none << none << "하늘별이가 왔어"
                                           << QStringList{"하늘별"} << none;
        // The tatweel only stretches a word, and the Persian letters look like the Arabic ones but
        // have other code points. Both have to match the card's plain spelling.
        QTest::newRow("arabic tatweel and letter forms") << "+966501234567" << "محمد الحسيني" << none << none
                                                         << "محـــمد، الحسینی و الحسينى" << QStringList{"محـــمد", "الحسینی", "الحسينى"} << none;
        // Short words such as "and" or "for" are written attached to the next word in Arabic, so
        // the name does not start where the word does.
        QTest::newRow("arabic proclitics") << "+966501234567" << "محمد الحسيني" << none << none
                                           << "ومحمد، لمحمد، فالحسيني، بمحمد، كمحمد"
                                           << QStringList{"محمد", "الحسيني"} << none;
        QTest::newRow("persian letter forms") << "+971501234567" << "علي الكعبي" << QStringList{"فاطمة"} << none
                                              << "الکعبی و فاطمه" << QStringList{"الکعبی", "فاطمه"} << none;
        // Ł has no Unicode decomposition, so dropping accents alone would not turn it into L. The
        // same goes for the đ, þ, ð, ħ and ŧ of the next rows.
        QTest::newRow("letters without decomposition") << "+48601234567" << "Łukasz Wałęsa" << none << none
                                                       << "Lukasz WALESA, lukasz" << QStringList{"Lukasz", "Walesa"} << none;
        QTest::newRow("stroked d") << "+84901234567" << "Nguyễn Đức" << none << none << "Duc, NGUYEN DUC"
                                   << QStringList{"Duc", "Nguyen"} << none;
        QTest::newRow("thorn and eth") << "+3546601234" << "Þóra Guðmundsdóttir" << none << none << "Thora Gudmundsdottir"
                                       << QStringList{"Thora", "Gudmundsdottir"} << none;
        QTest::newRow("stroked h and t") << "+35679123456" << "Ħabib Ŧorvald" << none << none << "Habib TORVALD"
                                         << QStringList{"Habib", "Torvald"} << none;
        // One Cyrillic name has several romanisations, depending on the scheme; й ends up as y or
        // as j here.
        QTest::newRow("cyrillic card romanised") << "+79161234500" << "Дмитрий Соколов" << QStringList{"Дима"} << none
                                                 << "Dmitriy Sokolov, Dmitrij, SOKOLOV, Dima"
                                                 << QStringList{"Dmitriy", "Dmitrij", "Sokolov", "Dima"} << none;
        QTest::newRow("greek card romanised") << "+306912345678" << "Γιώργος Παπαδόπουλος" << none << none
                                              << "Giorgos Papadopoulos, Yiorgos PAPADHOPOULOS"
                                              << QStringList{"Giorgos", "Papadopoulos", "Yiorgos", "Papadhopoulos"} << none;
        // Here the card is Latin and the text is in another alphabet, the reverse of the two rows
        // before.
        QTest::newRow("latin card in cyrillic and greek") << "+33612345000" << "Anna Petrova" << none << none
                                                          << "Анна Петрова, Άννα Πετροβα"
                                                          << QStringList{"Анна", "Петрова", "Αννα", "Πετροβα"} << none;
        // The first letters are Cyrillic or Greek characters shaped like Latin ones. Only the ends
        // are searched for, because they are what the mixed spellings have in common.
        QTest::newRow("look-alike letters") << "+33647586970" << "Émilie Bézier" << none << none
                                            << "\u0415milie, B\u0435zier, \u0395MILIE, \u0392\u00C9ZIER"
                                            << QStringList{"milie", "zier"} << none;
        // Small capitals are separate characters that case conversion does not turn into ordinary
        // letters. The pieces are therefore searched for as the text writes them.
        QTest::newRow("small capitals") << "+33647586971" << "Luc Marchand" << none << none
                                        << "\u1D0D\u1D00\u0280\u1D04\u029C\u1D00\u0274\u1D05 et \u029F\u1D1C\u1D04"
                                        << QStringList{"\u1D0D\u1D00\u0280\u1D04\u029C", "\u029F\u1D1C\u1D04"} << none;
        // The pieces searched for are beginnings and ends shared by the stretched forms, as the
        // number of repeated letters varies.
        QTest::newRow("stretched names") << "+33647586970" << "Émilie Bézier" << none << none
                                         << "Émiliiiie, Bézieeer, EMILIIIE, Emmmilie"
                                         << QStringList{"Emili", "Bezie", "milie"} << none;
        // The searched pieces keep their separators, since the spelled-out name never appears as
        // one word.
        QTest::newRow("spelled-out names") << "+33647586970" << "Émilie Bézier" << none << none
                                           << "É m i l i e, B.É.Z.I.E.R., E-M-I-L-I-E, e_m_i_l_i_e"
                                           << QStringList{"e m i l", "b.e.z.i", "e-m-i-l", "e_m_i_l"} << none;
        // Circled digits are not decimal digits to QChar::isDigit, so they need a conversion of
        // their own before a number can be recognised.
        QTest::newRow("circled digits") << "+33647586970" << "Émilie Bézier" << none << none
                                        << "⓪⑥ ④⑦ ⑤⑧ ⑥⑨ ⑦⓪ ou ⓪②⑨⑧⑦⑥⑤④③②" << none
                                        << QStringList{"647586970", "298765432"};
        QTest::newRow("zero-width spaces between digits") << "+33647586970" << "Émilie Bézier" << none << none
                                                          << "06\u200B47\u200B58\u200B69\u200B70, 02\u200C98\u2060765432"
                                                          << none << QStringList{"647586970", "298765432"};
        // Inside a link "%20" and "+" stand for blanks and "%2B" for the plus sign, so the number
        // shows only once the escapes are read.
        QTest::newRow("percent-encoded number in a link") << "+33647586970" << "Émilie Bézier" << none << none
                                                          << "https://annuaire.example/?q=06%2047%2058%2069%2070 et "
                                                             "tel.example/?n=%2B33%206%2047%2058%2069%2070&x=02+98+76+54+32"
                                                          << none << QStringList{"647586970", "298765432"};
        // With digits before the @, the address offers no name to find, and eight of them are too
        // few for a nine-digit suffix. They are therefore searched for in full.
        QTest::newRow("obfuscated address of digits") << "+33647586970" << "Émilie Bézier" << none
                                                      << QStringList{"19870612@laposte.net"}
                                                      << "19870612 [at] laposte [dot] net, 19870612(at)laposte.net, "
                                                         "19870612 arobase laposte point net, 19870612 at laposte.net"
                                                      << QStringList{"laposte"} << QStringList{"19870612"};
        QTest::newRow("obfuscated address of someone else") << "+33647586970" << "Émilie Bézier" << none << none
                                                            << "écris à 19650203 [at] orange [dot] fr ou 19650203 {at} orange (point) fr"
                                                            << QStringList{"orange"} << QStringList{"19650203"};
        {
            // More letters than one pattern of the engine holds.
            QStringList longNames;
            // 250 pieces of 400 letters make 100,000 letters in all. The start letter and the step
            // depend on i: the first piece runs a, b, c, the second h, j, l.
            for (int i = 0; i < 250; ++i) {
                QString piece;
                for (int k = 0; k < 400; ++k)
                    piece += QChar(u'a' + (i * 7 + k * (i % 5 + 1)) % 26);
                longNames << piece;
            }
            QTest::newRow("very long name pieces") << "+33647586970" << "Émilie Bézier" << longNames << none
                                                   << longNames[0] + u' ' + longNames[137] + u' ' + longNames[249]
                                                   << QStringList{longNames[0], longNames[137], longNames[249]} << none;
        }
        QTest::newRow("other digit separators") << zoeKey << zoe << none << none
                                                << "06·12·34·56·78, 06_12_34_56_78, 06,12,34,56,78 ou 02·98·76·54·32"
                                                << none << QStringList{"612345678", "298765432"};
    }

    // Sends each row's text as question, goal and excerpt under all three presences and searches
    // the raw request bodies. A row passes when nothing is found; what stands in place of the
    // secrets is left to whoIsNamed.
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
        // Earlier rows and tests have left their requests in the double, so only those from this
        // position on belong to this row.
        const qsizetype before = _server.requests().size();
        int answers = 0;
        for (Presence presence : {Presence::Writes, Presence::Addressed, Presence::Participant}) {
            const AiPayload payload = payloadFor(person, presence, text);
            // The question is masked with the aliases of the payload, which is why the payload is
            // built first and passed along.
            AssistantService::ask(text, payload, false, nullptr, [&](const AiAnswer&) { ++answers; });
            AssistantService::evidence(text, {QStringLiteral("Promesses")}, payload, false, nullptr,
                                       [&](const EvidenceAnswer&) { ++answers; });
        }
        // The macro runs the event loop until all replies are in: three presences with two
        // requests each. The callbacks write to a local variable, so the slot has to wait for them
        // before it returns.
        QTRY_COMPARE(answers, 6);
        // An exact count makes sure the search below covers each request and that none was sent
        // twice or left out.
        QCOMPARE(_server.requests().size(), before + 6);
        for (qsizetype i = before; i < _server.requests().size(); ++i) {
            const QStringList found = tw::test::findSecrets(_server.requests()[i].body, secrets);
            // On failure the message lists what was found, one per line.
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
    }

    // Each line: people writing in a group in this order ("key|name|known name"), a text, and the
    // text as the question, the evidence goal and the excerpt bring it to the server.
    void whoIsNamed_data()
    {
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString marie = QStringLiteral("+33755667788|Marie Dupont");
        const QString marieClaire = QStringLiteral("+33711223344|Marie-Claire Durand");
        // A bare "Marie" goes to the person for whom it is the whole first name, not to the one
        // who has it as half of a joined name.
        QTest::newRow("shared first name, whole name first") << QStringList{marie, marieClaire} << "Marie et Marie-Claire"
                                                             << "Personne B et Personne C";
        // The same two people in the other order swap their labels, but "Marie" still means the
        // same person. "Claire" belongs to one of them only, so it needs no such choice.
        QTest::newRow("shared first name, joined name first") << QStringList{marieClaire, marie}
                                                              << "Marie, Claire et Marie-Claire"
                                                              << "Personne C, Personne B et Personne B";
        // A nickname on a card outranks half of a joined name, so "Anne" is the second person
        // although the first one wrote earlier.
        QTest::newRow("nickname over a joined part") << QStringList{"+33611111111|Anne-Sophie Roux", "+33622222222|Paul Girard|Anne"}
                                                     << "Anne et Sophie" << "Personne C et Personne B";
        // A glued first and last name becomes one alias, not two, and the # in front of it stays.
        QTest::newRow("glued name") << QStringList{marie, marieClaire} << "#MarieDupont #DupontMarie #MarieClaireDurand"
                                    << "#Personne B #Personne B #Personne C";
        QTest::newRow("japanese question keeps its words") << QStringList{"+819012345678|田中 太郎"} << "田中さんは何と言いましたか？"
                                                           << "Personne Bさんは何と言いましたか？";
        // The one-syllable family name and the particles are kept, since a single syllable is too
        // common to be replaced.
        QTest::newRow("korean particles kept") << QStringList{"+821012345678|민준 김|민준|김"} << "민준아, 김민준이 왔어"
                                               << "Personne B아, 김Personne B이 왔어";
        // A sentence that does not name the person must come through unchanged, even in a script
        // without blanks between words.
        QTest::newRow("chinese sentence without the name") << QStringList{"+8613812345678|欧阳 建国"} << "今天天气很好，我们去公园吧"
                                                           << "今天天气很好，我们去公园吧";
        QTest::newRow("arabic proclitic kept") << QStringList{"+966501234567|محمد الحسيني"} << "ماذا قال ومحمد؟"
                                               << "ماذا قال وPersonne B؟";
        QTest::newRow("spelled name in a question") << QStringList{"+33647586970|Émilie Bézier"} << "Que dit e m i l i e ?"
                                                    << "Que dit Personne B ?";
        // Loose single letters are joined only when they spell a known name; these do not, so they
        // stay.
        QTest::newRow("single letters that spell no name") << QStringList{"+33647586970|Émilie Bézier"} << "il y a à voir, a b c"
                                                           << "il y a à voir, a b c";
        // "at" and "dot" also occur in plain sentences, and without an address around them they
        // must not trigger the masking of spelled-out addresses.
        QTest::newRow("a bare at between words") << QStringList{"+33647586970|Émilie Bézier"} << "we met at work.Then at home dot com"
                                                 << "we met at work.Then at home dot com";
        // Only the encoded names are replaced. The rest of the link keeps its wording, including
        // the "+" between the two parts.
        QTest::newRow("encoded link replaced as written") << QStringList{"+33612345678|Zoé Lefèvre"}
                                                          << "https://x.org/?q=Zo%C3%A9+Lef%C3%A8vre&p=1"
                                                          << "https://x.org/?q=Personne B+Personne B&p=1";
    }

    // Compares the whole wording and not just the absence of secrets, so it also catches a wrong
    // label or a masked ordinary word.
    void whoIsNamed()
    {
        QFETCH(QStringList, people);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        std::vector<ExcerptMessage> messages = tw::test::peopleWriting(people);
        // Added after the people's own messages, so it does not influence their labels and is the
        // last row of the request.
        messages.push_back({kDate, MessageDirection::Sent, {}, {}, text, {}, {}});
        const AiPayload payload = AssistantService::prepare(messages, kGroupKey, kGroupName);
        const qsizetype before = _server.requests().size();
        int answers = 0;
        AssistantService::ask(text, payload, false, nullptr, [&](const AiAnswer&) { ++answers; });
        AssistantService::evidence(text, {QStringLiteral("Promesses")}, payload, false, nullptr,
                                   [&](const EvidenceAnswer&) { ++answers; });
        QTRY_COMPARE(answers, 2);
        QCOMPARE(_server.requests().size(), before + 2);
        for (qsizetype i = before; i < before + 2; ++i) {
            const auto body = nlohmann::ordered_json::parse(_server.requests()[i].body.toStdString());
            // The two requests may arrive in either order.
            const char* field = body.contains("goal") ? "goal" : "question";
            QCOMPARE(QString::fromStdString(body[field].get<std::string>()), expected);
            // In a request row, index 2 is the author and index 3 the text.
            QCOMPARE(QString::fromStdString(body["messages"].back()[3].get<std::string>()), expected);
        }
    }

    // One person's SMS conversation and WhatsApp chat (same number, same card, the chat titled by
    // her first name only) in one evidence run: her name, its spellings in other alphabets and her
    // number are one alias in every row, as author and in the texts, and in the goal.
    void onePersonOneAliasInAnEvidenceRun()
    {
        // Owns the rows. The sources only point to them, so it has to outlive both sources.
        tw::test::EvidenceRows f;
        // The shared pointer keeps the card alive until the end of the test, while the rows refer
        // to the same object.
        const QExplicitlySharedDataPointer<tw::KnownPerson> card(new tw::KnownPerson);
        card->names = {QStringLiteral("Émilie Bézier"), QStringLiteral("Émilie"), QStringLiteral("Bézier")};
        card->addresses = {QStringLiteral("+33 6 47 58 69 70"), QStringLiteral("emilie.bezier@example.fr")};
        // The two sources differ in key and title: one key has a plus sign, the other does not.
        // Only the card and the number say that they are one person.
        tw::evidence::EvidenceSource sms{"sms", "+33647586970", "Émilie Bézier", {}};
        tw::evidence::EvidenceSource whatsapp{"whatsapp", "33647586970", "Émilie", {}};
        sms.messages = {f.addSms("2024-05-01 09:00:00", "Salut, c'est Émilie Bézier, mon numéro 06 47 58 69 70", false,
                                 QStringLiteral("+33647586970")),
                        f.addSms("2024-05-01 09:05:00", "Bien reçu Émilie", true)};
        // Changing the row after it was handed to the source works because the source holds a
        // pointer, not a copy.
        f.sms.front().name = QStringLiteral("Émilie Bézier");
        f.sms.front().known = tw::KnownPersonRef(card.data());
        whatsapp.messages = {f.addWhatsapp("2024-05-02 10:00:00", "Émilie sur WhatsApp : +33 6 47 58 69 70")};
        f.whatsapp.front().number = QStringLiteral("+33647586970");
        f.whatsapp.front().name = QStringLiteral("Émilie Bézier");
        f.whatsapp.front().known = tw::KnownPersonRef(card.data());
        const tw::evidence::EvidenceExcerpt e = tw::evidence::prepareEvidence({&sms, &whatsapp}, {});

        const qsizetype before = _server.requests().size();
        bool answered = false;
        // The goal names her in three ways: by first name, by an address that occurs in no
        // message, and by her last name in Cyrillic.
        AssistantService::evidence(QStringLiteral("Ce que dit Émilie (emilie.bezier@example.fr), Бэзиер"), {QStringLiteral("Promesses")},
                                   e.payload, false, nullptr, [&](const EvidenceAnswer&) { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(_server.requests().size(), before + 1);
        const auto body = nlohmann::ordered_json::parse(_server.requests().back().body.toStdString());
        const auto& rows = body["messages"];
        QCOMPARE(rows.size(), size_t(3));
        // The label is read from the first row instead of being fixed, since what matters is that
        // it is the same everywhere.
        const QString her = QString::fromStdString(rows[0][2].get<std::string>());
        QVERIFY(her.startsWith(QStringLiteral("Personne ")));
        QCOMPARE(QString::fromStdString(rows[2][2].get<std::string>()), her);
        // First and last name are replaced one by one, which gives the alias twice in a row, and
        // the number gives it a third time.
        QCOMPARE(QString::fromStdString(rows[0][3].get<std::string>()),
                 QStringLiteral("Salut, c'est %1 %1, mon numéro %1").arg(her));
        QCOMPARE(QString::fromStdString(rows[1][3].get<std::string>()), QStringLiteral("Bien reçu %1").arg(her));
        QCOMPARE(QString::fromStdString(rows[2][3].get<std::string>()), QStringLiteral("%1 sur WhatsApp : %1").arg(her));
        QCOMPARE(QString::fromStdString(body["goal"].get<std::string>()), QStringLiteral("Ce que dit %1 (%1), %1").arg(her));
    }

    // Each line: the owner's card (the card of the number every WhatsApp message sent from the phone
    // comes from), a text that the partner and the owner both write in a backup's chat and that is
    // asked and given as the goal, and that text as the server gets it: the card's names are "Moi",
    // the other words stay as written.
    void theOwnersCardIsMe_data()
    {
        // The first four columns make up the owner's card; the text then goes in as both messages
        // of the chat.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        // The number has its national form here and international forms in the next rows; each
        // must lead to the same owner.
        QTest::newRow("first name") << "Camille" << "Rousseau" << "" << "06 11 22 33 44" << "Camille ici, ton amie"
                                    << "Moi ici, ton amie" << QStringList{"Camille"};
        QTest::newRow("last name and nickname") << "Camille" << "Rousseau" << "Cami" << "+33 6 11 22 33 44"
                                                << "Rousseau ou Cami, c'est pareil" << "Moi ou Moi, c'est pareil"
                                                << QStringList{"Rousseau", "Cami"};
        // The partner's name in the text must still become an alias of its own. This chat is no
        // group, so the partner has Personne A.
        QTest::newRow("whole name without accents") << "Séverine" << "Maréchal" << "" << "+33611223344"
                                                    << "SEVERINE MARECHAL a écrit à Zoé" << "Moi Moi a écrit à Personne A"
                                                    << QStringList{"Severine", "Marechal", "Zoe"};
    }

    void theOwnersCardIsMe()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, nickname);
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        // The directory is deleted at the end of the slot, so the backup has to be written and
        // read before that.
        QTemporaryDir dir;
        tw::ReportScreenState s;
        s.setData(tw::report::prepareBackup(
            tw::readBackupData(tw::test::writeOwnerBackup(dir.path(), {first, last, nickname, number}, text, text))));
        // The sources point into the rows of the model, and the owner is a reference into its
        // data, so s must live until both payloads are built.
        const std::vector<tw::evidence::EvidenceSource> sources = tw::evidence::evidenceSources(s.model);
        QCOMPARE(sources.size(), size_t(1));
        const tw::evidence::EvidenceSource& chat = sources.front();
        const tw::KnownPersonRef& owner = s.data->result.owner;
        // As the assistant and the evidence builder open on the chat.
        std::vector<ExcerptMessage> messages;
        for (const tw::report::MessageRow* row : chat.messages)
            messages.push_back(tw::evidence::excerptMessage(*row));
        // The messages serve as participants too, and the owner's card comes last; it is what
        // turns the owner's names into "Moi".
        const AiPayload asked = AssistantService::prepare(messages, chat.key, chat.title, messages, owner);
        const tw::evidence::EvidenceExcerpt evidence = tw::evidence::prepareEvidence({&chat}, {}, owner);

        const qsizetype before = _server.requests().size();
        int answers = 0;
        AssistantService::ask(text, asked, true, nullptr, [&](const AiAnswer&) { ++answers; });
        AssistantService::evidence(text, {QStringLiteral("Promesses")}, evidence.payload, true, nullptr,
                                   [&](const EvidenceAnswer&) { ++answers; });
        QTRY_COMPARE(answers, 2);
        QCOMPARE(_server.requests().size(), before + 2);
        for (qsizetype i = before; i < before + 2; ++i) {
            const QByteArray& sent = _server.requests()[i].body;
            const QStringList found = tw::test::findSecrets(sent, {names, {}});
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
            const auto body = nlohmann::ordered_json::parse(sent.toStdString());
            const char* field = body.contains("goal") ? "goal" : "question";
            QCOMPARE(QString::fromStdString(body[field].get<std::string>()), expected);
            QCOMPARE(body["messages"].size(), size_t(2));
            // Both rows carry the same text, so the owner is "Moi" whether the partner or the
            // owner wrote it.
            for (const auto& row : body["messages"])
                QCOMPARE(QString::fromStdString(row[3].get<std::string>()), expected);
            // The second message is the one the owner sent.
            QCOMPARE(QString::fromStdString(body["messages"][1][2].get<std::string>()), QStringLiteral("Moi"));
        }
    }

    // A sent message tells nothing of who its addresses belong to: in a group, the partner does not
    // take over a person whose address a sent message carries.
    void sentMessagesMergeNobody()
    {
        // Both messages carry this address. Were it credited to the group through the sent one,
        // the received one would merge its author into the group.
        const QStringList paulAddresses{QStringLiteral("paul.girard@example.fr")};
        const std::vector<ExcerptMessage> messages = {
            {kDate, MessageDirection::Sent, {}, {}, QStringLiteral("Salut"), {}, paulAddresses},
            {kDate, MessageDirection::Received, QStringLiteral("+33611111111"), QStringLiteral("Paul Girard"),
             QStringLiteral("Paul ici"), {}, paulAddresses},
        };
        const AiPayload payload = AssistantService::prepare(messages, kGroupKey, kGroupName);
        const qsizetype before = _server.requests().size();
        bool answered = false;
        AssistantService::ask(QStringLiteral("Que dit Paul ?"), payload, false, nullptr, [&](const AiAnswer&) { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(_server.requests().size(), before + 1);
        const auto body = nlohmann::ordered_json::parse(_server.requests().back().body.toStdString());
        // Personne B shows that the author stayed apart from the group, which holds Personne A.
        QCOMPARE(QString::fromStdString(body["messages"][1][2].get<std::string>()), QStringLiteral("Personne B"));
        QCOMPARE(QString::fromStdString(body["messages"][1][3].get<std::string>()), QStringLiteral("Personne B ici"));
        QCOMPARE(QString::fromStdString(body["question"].get<std::string>()), QStringLiteral("Que dit Personne B ?"));
    }

    // 700 generated texts: the pool's names in any case, with or without accents, transliterated,
    // with the dotless i, joiners replaced or left out, glued into handles with digits, holding
    // invisible characters, percent-encoded in links, with punctuation about them; their numbers in
    // any form, script and separator; addresses. Nothing of them goes out, and the question's
    // other words all do, in their order.
    void generatedVariantsLeakNothing()
    {
        Generator g(20261216);
        const SecretSheet secrets = generatedSheet();
        // Each round uses seven texts: five messages, a question and a goal, hence 700 in 100
        // rounds.
        for (int round = 0; round < 100; ++round) {
            std::vector<ExcerptMessage> messages;
            std::vector<ExcerptMessage> participants;
            for (int i = 0; i < 5; ++i) {
                // Starting one person further each round lets everyone in the pool write, be
                // written to and merely take part in turn.
                const Person& p = kPool[(round + i) % kPool.size()];
                messages.push_back(byPerson(p, i % 2 ? MessageDirection::Received : MessageDirection::Sent, g.text().first));
            }
            // The rest of the pool only takes part.
            for (int i = 5; i < kPool.size(); ++i)
                participants.push_back(byPerson(kPool[(round + i) % kPool.size()], MessageDirection::Received, {}));
            const AiPayload payload = AssistantService::prepare(messages, kGroupKey, kGroupName, participants);
            const auto [question, words] = g.text();
            // The bodies are built directly, without server or event loop, which keeps the many
            // rounds fast and the failures easy to place.
            const QByteArray body = askBody(question, payload, false);
            const QStringList found = tw::test::findSecrets(body, secrets)
                                    + tw::test::findSecrets(evidenceBody(g.text().first, {}, payload, false), secrets);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
            const QString sent = QString::fromStdString(nlohmann::ordered_json::parse(body.toStdString())["question"].get<std::string>());
            // Each search starts where the last match ended, so a word that is missing or out of
            // order fails even when it occurs earlier.
            qsizetype at = 0;
            for (const QString& word : words) {
                // A number may take up the digits written next to it.
                if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); }))
                    continue;
                // The lookarounds demand that no letter or digit touches the word, so "on" is not
                // found inside "bonjour". The Unicode option extends this to accented letters.
                const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(word)
                                                   + QStringLiteral("(?![\\p{L}\\p{N}])"),
                                               QRegularExpression::UseUnicodePropertiesOption);
                const QRegularExpressionMatch m = whole.match(sent, at);
                QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("%1 lost: %2 -> %3").arg(word, question, sent)));
                at = m.capturedEnd();
            }
        }
    }

private:
    // One double serves the whole class and keeps its requests, so tests must count from the
    // position they started at.
    tw::test::HttpDouble _server;
};

// A core application is enough: the requests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestMaskVariants)
#include "tst_mask_variants.moc"
