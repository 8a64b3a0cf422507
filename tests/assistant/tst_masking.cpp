/*
 * Checks how text is masked before it leaves an excerpt: names, phone numbers and addresses of the
 * people in a conversation are replaced by aliases such as "Personne A". Each test builds a list
 * of messages, passes it to prepareExcerpt with the partner's handle and name, and then compares
 * either the result of mask() on a sample text or the messages already masked in the payload. The
 * partner or group takes the first alias, and the other writers follow in order of appearance, so
 * the order of the list decides the expected letters. Two tables hold most of the cases, one for
 * what is recognised and one for who owns a shared name piece; the remaining tests cover whole
 * payloads, their independence and large groups.
 */
#include "assistant/Excerpt.h"
#include "support/ExcerptPeople.h"

#include <QtTest>

using tw::assistant::ExcerptMessage;
using tw::assistant::prepareExcerpt;

namespace {

// A received message by a person of a group.
ExcerptMessage from(const QString& handle, const QString& name, const QString& text)
{
    // The time is the same for each received message and one minute earlier than in sent().
    // Expected results therefore rest on the position in the list:
    // everyAuthorIsKnownBeforeAnyTextIsMasked puts a sent message between two received ones and
    // expects them back in that order.
    return {QStringLiteral("2024-03-05 14:22:00"), tw::MessageDirection::Received, handle, name, text};
}

// A message without handle or name. It must not use up an alias: with a group, two writers and one
// sent message, the alias list is expected to hold three entries.
ExcerptMessage sent(const QString& text)
{
    return {QStringLiteral("2024-03-05 14:23:00"), tw::MessageDirection::Sent, {}, {}, text};
}

}

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. The class has no fields, so tests share
// nothing and can be added or moved freely.
class TestMasking : public QObject {
    Q_OBJECT
private slots:
    // The partner is "Marie Dupont" (+33 6 12 34 56 78, Personne A); further people write in a group.
    void maskTable_data()
    {
        // Each row must stream its values in this column order and with matching types. Plain
        // literals are accepted for the QString columns because Qt Test converts them from UTF-8,
        // so the accented rows need this source to be compiled as UTF-8.
        QTest::addColumn<QString>("partnerName");
        QTest::addColumn<QStringList>("others");  // "handle|name" of people who also write, in order
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString marie = QStringLiteral("Marie Dupont");
        const QStringList none;

        QTest::newRow("same case") << marie << none << "Marie vient" << "Personne A vient";
        QTest::newRow("upper case") << marie << none << "MARIE vient" << "Personne A vient";
        QTest::newRow("lower case") << marie << none << "voilà marie." << "voilà Personne A.";
        QTest::newRow("punctuation") << marie << none << "(Marie), Dupont! d'Marie" << "(Personne A), Personne A! d'Personne A";
        QTest::newRow("inside a word") << marie << none << "Mariette Dupontel" << "Mariette Dupontel";
        // The accent rows need word limits that know Unicode letters. With an ASCII-only \b, "é"
        // is no word character: "zoé " would have no limit after the name and be missed, while
        // "Zoéa" would have one before the "a" and be masked by mistake.
        QTest::newRow("accent at the end") << "Zoé Martin" << none << "zoé vient, Zoé." << "Personne A vient, Personne A.";
        QTest::newRow("accent at the start") << "Éric Lefèvre" << none << "Éric est là, ÉRIC aussi, éric"
                                             << "Personne A est là, Personne A aussi, Personne A";
        QTest::newRow("accent before a letter") << "Zoé Martin" << none << "Zoéa" << "Zoéa";
        QTest::newRow("edge punctuation of pieces") << "Dupont, Marie" << none << "Dupont et Marie" << "Personne A et Personne A";
        QTest::newRow("group title") << "Marie, Paul, Jean" << none << "Paul et Jean" << "Personne A et Personne A";
        // "Marie" belongs to A and "Marie-Claire" to B. Were the shorter piece tried first, the
        // result would be "Personne A-Claire", giving the wrong person and leaving half the name
        // readable.
        QTest::newRow("longest piece first") << marie << QStringList{"+33711223344|Marie-Claire Durand"}
                                             << "Marie-Claire est là" << "Personne B est là";
        QTest::newRow("hyphenated and parenthesised") << "Jean-Pierre (travail)" << none
                                                      << "Jean-Pierre au travail" << "Personne A au Personne A";
        QTest::newRow("short piece kept") << "Al Bertrand" << none << "Al et Bertrand" << "Al et Personne A";
        QTest::newRow("digits only piece kept") << "Marie 2024" << none << "en 2024" << "en 2024";
        // Punctuation at the edge of a piece is dropped, so the "*" and "\" of the text survive
        // after the alias. The "[" sits inside its piece and has to be matched literally;
        // unescaped, it would open a character class and spoil the pattern.
        QTest::newRow("regex characters") << "Léa* Marc\\ Zo[é" << none << "Léa* Marc\\ Zo[é"
                                          << "Personne A* Personne A\\ Personne A";
        // The accent is written here as "e" plus the combining mark U+0301, and in the text as the
        // single character U+00E9. Bytes are spelled out so that an editor cannot normalise them.
        // A hex escape swallows any hex digits after it, so the character following it must not be
        // one; here it is a blank.
        QTest::newRow("nfd name, nfc text") << QString::fromUtf8("Zoe\xCC\x81 Martin") << none
                                            << QString::fromUtf8("Zo\xC3\xA9 vient") << "Personne A vient";
        QTest::newRow("nfc name, nfd text") << marie << QStringList{"+33698765432|Zoé Martin"}
                                            << QString::fromUtf8("Zoe\xCC\x81 vient") << "Personne B vient";
        // The partner's handle has the country code while this text has the national form with a
        // leading 0, and both must lead to the same alias. The rows after it vary only the
        // separators and the prefix.
        QTest::newRow("number blanks") << marie << none << "au 06 12 34 56 78 !" << "au Personne A !";
        QTest::newRow("number points") << marie << none << "06.12.34.56.78" << "Personne A";
        QTest::newRow("number international") << marie << none << "+33 6-12-34-56-78" << "Personne A";
        QTest::newRow("number (0)") << marie << none << "+33 (0)6 12 34 56 78" << "Personne A";
        QTest::newRow("number no-break spaces") << marie << none << QString::fromUtf8("06\u00A012\u00A034\u00A056\u00A078")
                                                << "Personne A";
        QTest::newRow("number narrow spaces") << marie << none << QString::fromUtf8("06\u202F12\u202F34\u202F56\u202F78")
                                              << "Personne A";
        QTest::newRow("number thin spaces and dashes") << marie << none
                                                       << QString::fromUtf8("06\u200912\u201134\u201356\u201578")
                                                       << "Personne A";
        QTest::newRow("number slashes") << marie << none << "06/12/34/56/78" << "Personne A";
        // A line break counts as a separator too, so a number wrapped over two lines is still one
        // number and the break disappears with it.
        QTest::newRow("number over a line break") << marie << none << "06 12 34\n56 78" << "Personne A";
        // A number that belongs to nobody in the conversation gets a neutral placeholder instead
        // of an alias, so it is hidden without being credited to a participant.
        QTest::newRow("unknown number") << marie << none << "appelle le 07 98 76 54 32" << "appelle le [numéro]";
        QTest::newRow("other person's number") << marie << QStringList{"+33698765432|Zoé Martin"}
                                               << "06 98 76 54 32" << "Personne B";
        // This row and the next two all have eight digits but differ in result. A plain run and a
        // date with slashes stay, whereas hyphens between the groups make the ISO date look like a
        // phone number, which is the accepted outcome.
        QTest::newRow("eight digits kept") << marie << none << "code 12345678" << "code 12345678";
        QTest::newRow("slash date kept") << marie << none << "le 05/03/2024 à 14h" << "le 05/03/2024 à 14h";
        QTest::newRow("iso date is a number") << marie << none << "le 2024-03-05" << "le [numéro]";
        QTest::newRow("accents left out") << "Zoé Lefèvre" << none << "ZOE LEFEVRE, zoe" << "Personne A Personne A, Personne A";
        QTest::newRow("accents added") << "Zoe Martin" << none << "Zoé" << "Personne A";
        QTest::newRow("sharp s as ss") << "Hélène Strauß" << none << "Strauss! STRAUSS" << "Personne A! Personne A";
        QTest::newRow("joined name written apart") << "Jean-Pierre Morel" << none << "Jean Pierre, JeanPierre, Jean–Pierre et Pierre"
                                                   << "Personne A, Personne A, Personne A et Personne A";
        QTest::newRow("apostrophe of another kind") << "Kate O'Brien" << none << "O’Brien et OBrien"
                                                    << "Personne A et Personne A";
        QTest::newRow("part of a joined name under 3 characters kept") << "Kate O'Brien" << none << "O et Brien"
                                                                      << "O et Personne A";
        // A regex \b counts "_" as a word character and would find no limit between the two names
        // here, so both would stay readable.
        QTest::newRow("underscore is no letter") << marie << none << "marie_dupont" << "Personne A_Personne A";
        QTest::newRow("cyrillic") << "Дмитрий Иванов" << none << "Привет Дмитрий!" << "Привет Personne A!";
        // The writer has no name, only an address. Its local part is cut at the dot into two
        // pieces, giving two aliases before the colon, while the full address after it becomes a
        // single alias regardless of case.
        QTest::newRow("participant address and its local part")
            << marie << QStringList{"maxime.durand@icloud.com|"} << "Maxime Durand: Maxime.Durand@iCloud.com"
            << "Personne B Personne B: Personne B";
        QTest::newRow("other address") << marie << none << "écris à paul.girard@example.org." << "écris à [adresse].";
        QTest::newRow("bracketed area code") << marie << none << "(06) 12 34 56 78" << "Personne A";
        QTest::newRow("bracketed unknown number") << marie << none << "+1 (415) 555-0199 et +7 (916) 123-45-67"
                                                  << "[numéro] et [numéro]";
        QTest::newRow("full-width digits") << marie << none << "０６ １２ ３４ ５６ ７８" << "Personne A";
        QTest::newRow("arabic-indic digits") << marie << none << "٠٦١٢٣٤٥٦٧٨" << "Personne A";
        QTest::newRow("bracketed year and hour kept") << marie << none << "le 05/03 (2024) à 14 h" << "le 05/03 (2024) à 14 h";
        QTest::newRow("transliterated umlauts") << "Jürgen Müller" << none << "Juergen MUELLER" << "Personne A Personne A";
        QTest::newRow("umlaut for a transliteration") << "Tobias Schroeder" << none << "Schröder, SCHRÖDER"
                                                      << "Personne A, Personne A";
        QTest::newRow("dotless i") << "Işıl Aydın" << none << "ISIL ışıl Aydin" << "Personne A Personne A Personne A";
        // Near misses of the umlaut rows: the first word is a spelling of the given name followed
        // by two more letters, the second lacks the last letter of the family name. Folding must
        // not loosen the whole-word rule.
        QTest::newRow("pairs that are no transliteration kept") << "Jürgen Müller" << none << "Jurgenne Muelle"
                                                                << "Jurgenne Muelle";
        // A soft hyphen and a word joiner split the names invisibly, and a zero-width space
        // follows the first one. The expected text has none of them, so even the one after the
        // name goes away with it.
        QTest::newRow("invisible characters inside and after") << "Zoé Martin" << none << "Zo\u00ADé\u200B vient, Mar\u2060tin!"
                                                               << "Personne A vient, Personne A!";
        // Digits, unlike letters, do not protect a piece they touch. This matters again in
        // manyPeopleAreAllMasked, where names end in numbers.
        QTest::newRow("digits about a name") << marie << none << "@marie92 et 1985dupont" << "@Personne A92 et 1985Personne A";
        QTest::newRow("number with middle dots") << marie << none << "06·12·34·56·78" << "Personne A";
        QTest::newRow("number with underscores and commas") << marie << none << "06_12_34_56_78 ou 06,12,34,56,78"
                                                            << "Personne A ou Personne A";
        // Commas join the ten digits of a known number in the row above, but must not turn a list
        // or an eight-digit amount into one.
        QTest::newRow("short lists and amounts kept") << marie << none << "1, 2, 3 et 4 ; 12,345,678 €"
                                                      << "1, 2, 3 et 4 ; 12,345,678 €";
        // The name is found through its percent-encoded UTF-8 bytes, where %C3%A9 stands for "é".
        // The "+" between the pieces stays, as does the rest of the link.
        QTest::newRow("encoded link") << "Zoé Lefèvre" << none << "voir www.x.org/?q=Zo%C3%A9+Lef%C3%A8vre."
                                      << "voir www.x.org/?q=Personne A+Personne A.";
        // "100%+" has a percent sign that starts no valid escape and must come through unchanged.
        QTest::newRow("escapes without a link") << "Zoé Lefèvre" << none << "Zo%C3%A9+Lef%C3%A8vre et 100%+"
                                                << "Personne A+Personne A et 100%+";
        // The accepted cost: a word that is also a name piece is masked.
        QTest::newRow("common word equal to a piece") << "Will May" << none << "I will come in May"
                                                      << "I Personne A come in Personne A";
        // "Personne" is itself a piece of this partner's name. If text already replaced were
        // searched again, the alias put in for the number would become "Personne A A".
        QTest::newRow("piece named like an alias word") << "Personne Inconnue" << none << "06 12 34 56 78 et Inconnue"
                                                        << "Personne A et Personne A";
    }

    void maskTable()
    {
        QFETCH(QString, partnerName);
        QFETCH(QStringList, others);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Starts with a sent message so the list is not empty even when a row has no other people.
        // Those who follow become B, C and so on.
        std::vector<ExcerptMessage> messages{sent(QStringLiteral("bonjour"))};
        // The first section is the handle and everything after the first "|" is the name, which
        // may be empty, as in the row with only an address.
        for (const QString& other : others)
            messages.push_back(from(other.section(u'|', 0, 0), other.section(u'|', 1), QStringLiteral("salut")));
        const auto payload = prepareExcerpt(messages, QStringLiteral("+33612345678"), partnerName);
        QCOMPARE(payload.mask(input), expected);
    }

    // Who a piece belongs to when several people of a group share it. People write in the given order
    // ("handle|name|known name…"), after the group itself (Personne A), so they are B, C, …
    void aliasOwner_data()
    {
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString marie = QStringLiteral("+33755667788|Marie Dupont");
        const QString marieClaire = QStringLiteral("+33711223344|Marie-Claire Durand");

        // This row and the next swap the order of the same two people. The one who has "Marie" as
        // a whole piece wins both times, so a whole piece outranks a part of a joined name
        // whatever the order.
        QTest::newRow("given name over a later joined name") << QStringList{marie, marieClaire} << "Marie" << "Personne B";
        QTest::newRow("given name over an earlier joined name") << QStringList{marieClaire, marie} << "Marie" << "Personne C";
        QTest::newRow("part nobody has whole") << QStringList{marie, marieClaire} << "Claire" << "Personne C";
        QTest::newRow("the joined name itself") << QStringList{marie, marieClaire} << "Marie-Claire, Marie Claire"
                                                << "Personne C, Personne C";
        QTest::newRow("family name over a joined given name") << QStringList{"+33611111111|Jean Martin", "+33622222222|Martin-Luc Petit"}
                                                              << "Martin et Luc" << "Personne B et Personne C";
        // The third field is a further known name. It counts as a whole piece, so "Anne" goes to
        // the second person, while "Sophie" is only a part and stays with the first.
        QTest::newRow("nickname over a joined part") << QStringList{"+33611111111|Anne-Sophie Roux", "+33622222222|Paul Girard|Anne"}
                                                     << "Anne, Sophie" << "Personne C, Personne B";
        QTest::newRow("address local part is a part") << QStringList{marie, "marie.claire@example.fr|"} << "Marie et Claire"
                                                      << "Personne B et Personne C";
        // Ties are settled in opposite ways: between two parts of joined names the first person
        // keeps the piece, while between two whole pieces, in the next row, the later person takes
        // it.
        QTest::newRow("part of two joined names stays with the first") << QStringList{"+33611111111|Jean-Pierre Morel",
                                                                                     "+33622222222|Jean-Marc Petit"}
                                                                      << "Jean, Pierre, Marc" << "Personne B, Personne B, Personne C";
        QTest::newRow("whole name of two goes to the later") << QStringList{marie, "+33622222222|Marie Curie"} << "Marie"
                                                             << "Personne C";
        // Given and family name written without a gap are recognised in either order. The second
        // tag must go to C as one unit, although "Marie" alone belongs to B.
        QTest::newRow("glued names") << QStringList{marie, marieClaire} << "#MarieDupont #DurandMarie-Claire"
                                     << "#Personne B #Personne C";
    }

    void aliasOwner()
    {
        QFETCH(QStringList, people);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto payload = prepareExcerpt(tw::test::peopleWriting(people), QStringLiteral("group-1"), QStringLiteral("Groupe"));
        QCOMPARE(payload.mask(input), expected);
    }

    // A person named in a message before their own first one is masked there too, and aliases
    // come out in the order the authors appear.
    void everyAuthorIsKnownBeforeAnyTextIsMasked()
    {
        // The first text names someone who writes only in the third message, so all authors must
        // be collected before any text is masked. The group title contains the same names and
        // would claim them for A, as in the "group title" row, but the people who write take
        // precedence.
        const auto payload = prepareExcerpt(
            {from(QStringLiteral("+33611111111"), QStringLiteral("Paul Martin"), QStringLiteral("Zoé arrive demain")),
             sent(QStringLiteral("Dis bonjour à Zoé et Paul")),
             from(QStringLiteral("+33622222222"), QStringLiteral("Zoé Blanc"), QStringLiteral("Me voilà"))},
            QStringLiteral("group-1"), QStringLiteral("Paul Martin, Zoé Blanc"));
        // QCOMPARE leaves the test on failure, so this check protects the indexing below. The cast
        // gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(payload.messages.size(), std::size_t(3));
        QCOMPARE(payload.messages[0].author, QStringLiteral("Personne B"));
        QCOMPARE(payload.messages[0].text, QStringLiteral("Personne C arrive demain"));
        QCOMPARE(payload.messages[1].text, QStringLiteral("Dis bonjour à Personne C et Personne B"));
        QCOMPARE(payload.messages[2].author, QStringLiteral("Personne C"));
        QCOMPARE(payload.aliases.size(), 3);
        // Entry 0 is the group itself, so the first writer is at index 1. A pair holds the alias
        // first and the real name second.
        QCOMPARE(payload.aliases[1], qMakePair(QStringLiteral("Personne B"), QStringLiteral("Paul Martin")));
    }

    // Each preparation has its own tables: a later one does not change an earlier payload's masking.
    void payloadsDoNotShareTables()
    {
        const auto first = prepareExcerpt({sent(QStringLiteral("x"))}, QStringLiteral("+33612345678"),
                                          QStringLiteral("Marie Dupont"));
        const auto second = prepareExcerpt({sent(QStringLiteral("x"))}, QStringLiteral("+33698765432"),
                                           QStringLiteral("Zoé Martin"));
        // Runs after the second payload has been prepared, so a shared table would show up here as
        // a masked "Zoé" or an unmasked "Marie".
        QCOMPARE(first.mask(QStringLiteral("Marie et Zoé")), QStringLiteral("Personne A et Zoé"));
        QCOMPARE(second.mask(QStringLiteral("Marie et Zoé")), QStringLiteral("Marie et Personne A"));
        // A copied payload must keep what mask() needs, the number lookup included.
        const auto copy = first;
        QCOMPARE(copy.mask(QStringLiteral("06 12 34 56 78")), QStringLiteral("Personne A"));
    }

    // Many people: the patterns are split but every name is still masked, longest first.
    void manyPeopleAreAllMasked()
    {
        std::vector<ExcerptMessage> messages;
        // Each text names the person at the mirrored position, 699 - i, so the first 350 messages
        // mention people who write only later. The handles differ by i, which makes 700 separate
        // people.
        for (int i = 0; i < 700; ++i)
            messages.push_back(from(QStringLiteral("+336%1").arg(10000000 + i), QStringLiteral("Nom%1 Prénom%1x").arg(i),
                                    QStringLiteral("Nom%1, Prénom%1x et Nom%1-Prénom%1x").arg(699 - i)));
        const auto payload = prepareExcerpt(messages, QStringLiteral("partner"), QStringLiteral("Partenaire Unique"));
        for (const auto& row : payload.messages) {
            // These checks alone would miss a wrong order: "Nom69" replaced inside "Nom699" leaves
            // an alias followed by "9" and no "Nom". The exact comparison after the loop catches
            // that.
            QVERIFY2(!row.text.contains(QStringLiteral("Nom")), qPrintable(row.text));
            QVERIFY2(!row.text.contains(QStringLiteral("Prénom")), qPrintable(row.text));
        }
        // With the partner as first, the writer with i = 699 is the 701st person. The 26 single
        // letters come first and numbered aliases follow from A1, so 701 - 26 = 675 gives A675.
        QCOMPARE(payload.mask(QStringLiteral("Nom699-Prénom699x")), QStringLiteral("Personne A675-Personne A675"));
    }
};

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The moc output is
// included below because a Q_OBJECT class defined in a .cpp file needs it after its definition.
QTEST_GUILESS_MAIN(TestMasking)
#include "tst_masking.moc"
