/*
 * Checks how chosen conversations become a numbered, masked excerpt and how items are then tied to
 * its messages. Sources and a period go into prepareEvidence, which numbers the remaining messages
 * from 1 in date order and hides names in the texts; EvidenceState holds such an excerpt until a
 * choice changes. Accepted items refer to messages by those numbers, so the excerpt is built
 * before items are accepted, searched, exported or matched against a selection file. The
 * table-driven tests cover the pieces beneath: period limits, id filtering, excerpt cutting,
 * folding and unreadable selection files. The tests that need messages build their own fixture and
 * share no rows.
 */
#include "evidence/EvidenceExcerpt.h"
#include "evidence/EvidenceFileName.h"
#include "evidence/EvidenceItems.h"
#include "evidence/EvidenceList.h"
#include "evidence/EvidencePeriod.h"
#include "evidence/EvidenceSelection.h"
#include "evidence/EvidenceState.h"
#include "evidence/EvidenceText.h"
#include "report/RecordDate.h"
#include "support/EvidenceFixtures.h"

#include <QTest>


using namespace tw;
using namespace tw::evidence;
using tw::assistant::EvidenceItem;

namespace {

using Fixture = tw::test::EvidenceRows;

// Builds an item whose theme is derived from its id, so a test can tell which item survived:
// item(4) has the theme "t4".
EvidenceItem item(int id, int force = 3)
{
    EvidenceItem i;
    i.id = id;
    i.force = force;
    // The default force of 3 gives a kept item, while item(1, 2) gives one that is not kept; the
    // JSON test relies on both.
    i.keep = force >= 3;
    i.theme = QStringLiteral("t%1").arg(id);
    return i;
}

}

// Qt Test runs the private slots as tests and calls a slot named with the suffix _data first to
// fill the table of the test it belongs to. Renaming one of such a pair without the other leaves
// the test without its rows.
class EvidenceCoreTest : public QObject {
    Q_OBJECT
private slots:
    void periodAcrossDaylightSaving_data();
    void periodAcrossDaylightSaving();
    void itemIds_data();
    void itemIds();
    void excerptAndClean_data();
    void excerptAndClean();
    void fold_data();
    void fold();
    void fileNames();
    void prepareAttributesAndNumbers();
    void silentSourcesAreKnown();
    void rerunKeepsExcerptUntilAChange();
    void shownItemsSearch();
    void pickerOpensOnTheMessages();
    void itemListKeysInOrder();
    void selectionMatching();
    void selectionRejectsBadFiles_data();
    void selectionRejectsBadFiles();
};

// An empty "from" or "to" leaves that end of the period open. Both ends are whole days, so the
// last day counts up to 23:59:59 and the next midnight is already outside.
void EvidenceCoreTest::periodAcrossDaylightSaving_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("datetime");
    QTest::addColumn<bool>("in");
    // Europe/Paris: 2024-03-31 has 23 hours (02:00 → 03:00), 2024-10-27 has 25 (03:00 → 02:00).
    QTest::newRow("autumn day, last hour") << "" << "2024-10-27" << "2024-10-27 23:30:00" << true;
    QTest::newRow("autumn day, last second") << "" << "2024-10-27" << "2024-10-27 23:59:59" << true;
    // The clock shows 02:30 twice on this day; either reading belongs to the same calendar day, so
    // the row has one answer.
    QTest::newRow("autumn day, repeated hour") << "2024-10-27" << "2024-10-27" << "2024-10-27 02:30:00" << true;
    QTest::newRow("after autumn day") << "" << "2024-10-27" << "2024-10-28 00:00:00" << false;
    QTest::newRow("after autumn day, early") << "" << "2024-10-27" << "2024-10-28 00:30:00" << false;
    QTest::newRow("spring day, last hour") << "" << "2024-03-31" << "2024-03-31 23:30:00" << true;
    QTest::newRow("after spring day") << "" << "2024-03-31" << "2024-04-01 00:30:00" << false;
    // The clock jumps over 02:30 on this day, yet a record carrying that time still belongs to the
    // day and must not be lost as invalid.
    QTest::newRow("spring gap time") << "2024-03-31" << "2024-03-31" << "2024-03-31 02:30:00" << true;
    QTest::newRow("before start") << "2024-03-31" << "" << "2024-03-30 23:59:59" << false;
    QTest::newRow("start midnight") << "2024-03-31" << "" << "2024-03-31 00:00:00" << true;
    // A time with a zone is converted to local time before the day is compared: 23:30 UTC is 00:30
    // on 28 October in Paris, one day too late, although its written date is the 27th.
    QTest::newRow("zoned time after local midnight") << "" << "2024-10-27" << "2024-10-27T23:30:00Z" << false;
    QTest::newRow("zoned time before local midnight") << "" << "2024-10-27" << "2024-10-27T22:30:00+01:00" << true;
    // A reversed period contains nothing: noon on 1 May respects the end but lies before the start
    // of 2 May.
    QTest::newRow("from after to") << "2024-05-02" << "2024-05-01" << "2024-05-01 12:00:00" << false;
    // A message without a readable date cannot be shown to lie in a period, so one limit is enough
    // to exclude it. With both ends open it is accepted, as the last row checks.
    QTest::newRow("no date, period set") << "2024-01-01" << "" << "" << false;
    QTest::newRow("unparsable, period set") << "" << "2024-01-01" << "hier" << false;
    QTest::newRow("no date, no period") << "" << "" << "" << true;
}

void EvidenceCoreTest::periodAcrossDaylightSaving()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, datetime);
    QFETCH(bool, in);
    EvidencePeriod period;
    if (!from.isEmpty())
        period.from = QDate::fromString(from, Qt::ISODate);
    if (!to.isEmpty())
        period.to = QDate::fromString(to, Qt::ISODate);
    // The text goes through recordCivil first, so the rows test the reading of the date and the
    // comparison together.
    QCOMPARE(period.contains(report::recordCivil(datetime)), in);
}

void EvidenceCoreTest::itemIds_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<QStringList>("themes");
    // Numbers 1 to 5 were sent.
    QTest::newRow("sorted on arrival") << QList<int>{4, 1, 3} << QList<int>{1, 3, 4} << QStringList{"t1", "t3", "t4"};
    // The two items with id 2 differ by theme, which shows that the earlier one wins and "second"
    // is dropped.
    QTest::newRow("repeated id keeps the first") << QList<int>{2, 5, 2} << QList<int>{2, 5} << QStringList{"first", "t5"};
    // Ids just outside the range (0 and 6), far outside (1005) and negative are dropped without
    // affecting the valid 3.
    QTest::newRow("unknown ids dropped") << QList<int>{0, 6, 1005, -3, 3} << QList<int>{3} << QStringList{"t3"};
    QTest::newRow("repeated unknown") << QList<int>{9, 9} << QList<int>{} << QStringList{};
    QTest::newRow("empty") << QList<int>{} << QList<int>{} << QStringList{};
}

void EvidenceCoreTest::itemIds()
{
    QFETCH(QList<int>, ids);
    QFETCH(QList<int>, kept);
    QFETCH(QStringList, themes);
    std::vector<EvidenceItem> items;
    // Marks whether id 2 has occurred, so that its first and later copies get different themes;
    // sorting by id alone would not reveal which copy was kept.
    bool firstSeen = false;
    for (int id : ids) {
        EvidenceItem i = item(id);
        if (id == 2 && !firstSeen) {
            i.theme = QStringLiteral("first");
            firstSeen = true;
        } else if (id == 2) {
            i.theme = QStringLiteral("second");
        }
        items.push_back(i);
    }
    // The predicate stands for the numbers that were sent, here 1 to 5. The result is sorted by
    // id, so 4, 1, 3 comes back as 1, 3, 4.
    const auto accepted = acceptedItems(items, [](int n) { return n >= 1 && n <= 5; });
    QList<int> gotIds;
    QStringList gotThemes;
    for (const EvidenceItem& i : accepted) {
        gotIds << i.id;
        gotThemes << i.theme;
    }
    QCOMPARE(gotIds, kept);
    QCOMPARE(gotThemes, themes);
}

void EvidenceCoreTest::excerptAndClean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excerpt");
    // Exactly 70 characters, with a different last letter so that a cut one character too early
    // would show.
    const QString seventy = QString(69, QLatin1Char('a')) + QLatin1Char('b');
    QTest::newRow("70 kept whole") << seventy << seventy;
    // 60 + 1 + 10 makes 71 characters. A plain cut at 70 would split the second word, so the
    // excerpt goes back to the blank and ends after the 60 letters.
    QTest::newRow("71 cut at a blank") << QString(60, QLatin1Char('a')) + " " + QString(10, QLatin1Char('b'))
                                       << QString(60, QLatin1Char('a')) + "…";
    // With no blank to go back to, the cut falls at 70 characters, and the ellipsis is added after
    // them.
    QTest::newRow("71 without blank") << QString(71, QLatin1Char('x')) << QString(70, QLatin1Char('x')) + "…";
    QTest::newRow("emoji only") << "😀☀️" << "";
    // Removing the emoji leaves the blanks on both sides of it, so two blanks in a row are
    // expected here.
    QTest::newRow("emoji inside") << "on se voit 😀 demain" << "on se voit  demain";
    QTest::newRow("line feeds") << "un\ndeux" << "un deux";
}

void EvidenceCoreTest::excerptAndClean()
{
    QFETCH(QString, text);
    QFETCH(QString, excerpt);
    QCOMPARE(evidence::excerpt(text), excerpt);
}

void EvidenceCoreTest::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("accents") << "École Élève" << "ecole eleve";
    // Folding can lengthen a text (one ligature becomes two letters), so a position in the folded
    // text is not a position in the original.
    QTest::newRow("ligatures") << "Œuvre Æ straße" << "oeuvre ae strasse";
    // Curly quotes and the backtick become the straight apostrophe, and the trailing blank stays:
    // folding does not trim.
    QTest::newRow("quotes") << "l’été ‘x` " << "l'ete 'x' ";
    QTest::newRow("other scripts") << "Привет" << "привет";
}

void EvidenceCoreTest::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(evidence::fold(text), folded);
}

void EvidenceCoreTest::fileNames()
{
    // The slash, colon, quotes, bar and control character each become one hyphen, and neighbours
    // are not merged: the quote and bar after C give "--".
    QCOMPARE(suggestedPdfName("Relevé", "A/B: \"C\"|D\x01"), QStringLiteral("Relevé - A-B- -C--D-.pdf"));
    // An extension already there is recognised in capitals too and left as written, so no second
    // one is added.
    QCOMPARE(withPdfExtension("/tmp/x.PDF"), QStringLiteral("/tmp/x.PDF"));
    QCOMPARE(withPdfExtension("/tmp/x"), QStringLiteral("/tmp/x.pdf"));
    QCOMPARE(fileNameOf("/home/u/preuves.pdf"), QStringLiteral("preuves.pdf"));
    // The backslash separates folders on any platform the test runs on, not just on Windows.
    QCOMPARE(fileNameOf("C:\\Users\\u\\preuves.pdf"), QStringLiteral("preuves.pdf"));
    QCOMPARE(fileNameOf("preuves.pdf"), QStringLiteral("preuves.pdf"));
}

void EvidenceCoreTest::prepareAttributesAndNumbers()
{
    Fixture f;
    EvidenceSource sms{"sms", "c1", "Marie Dupont", {}};
    EvidenceSource wa{"whatsapp", "w1", "Paul Martin", {}};
    // Messages are added newest first here, so the numbering below cannot come from the order of
    // insertion.
    sms.messages = {f.addSms("2024-05-02 10:00:00", "b"), f.addSms("2024-05-01 09:00:00", "a", true)};
    wa.messages = {f.addWhatsapp("2024-05-01 12:00:00", "Marie Dupont est là"), f.addWhatsapp("2024-06-01 12:00:00", "hors")};
    EvidencePeriod period;
    period.to = QDate(2024, 5, 31);
    // The numbers follow the dates: 1 May 09:00 (SMS) is 1, 1 May 12:00 (WhatsApp) is 2 and 2 May
    // 10:00 (SMS) is 3. The excerpt points back to the sources themselves, so they must outlive
    // it.
    const EvidenceExcerpt e = prepareEvidence({&sms, &wa}, period);
    // Date order over both sources; the June message is out of the period.
    QCOMPARE(e.byNumber.size(), size_t(3));
    QCOMPARE(e.byNumber.at(1).record, sms.messages[1]);
    QCOMPARE(e.byNumber.at(2).record, wa.messages[0]);
    QCOMPARE(e.byNumber.at(2).source, &wa);
    QCOMPARE(e.byNumber.at(3).record, sms.messages[0]);
    // The WhatsApp partner is attributed by the title and masked in every text.
    QCOMPARE(e.payload.numbered.at(2).handle, QStringLiteral("Paul Martin"));
    QCOMPARE(e.payload.numbered.at(3).handle, QStringLiteral("+33612345678"));
    for (const auto& row : e.payload.messages) {
        // "Marie" is the title of the SMS conversation but is written in a WhatsApp message, so
        // names must be masked across all chosen sources, not just within their own.
        QVERIFY(!row.text.contains("Marie"));
        QVERIFY(!row.author.contains("Paul"));
    }
    QVERIFY(!e.payload.mask("Paul Martin et Marie Dupont").contains("Paul"));
    // The conversation's own records are unchanged.
    QVERIFY(f.whatsapp.front().name == std::nullopt);
}

// A chosen conversation whose partner never writes, or writes only outside the period, is known to
// the masking of every text and of the goal, also when it is not the first chosen.
void EvidenceCoreTest::silentSourcesAreKnown()
{
    Fixture f;
    EvidenceSource first{"sms", "c1", "Marie Dupont", {}};
    EvidenceSource silentSms{"sms", "c2", "Hélène Strauß", {}};
    EvidenceSource silentWa{"whatsapp", "w1", "Kate O'Brien", {}};
    EvidenceSource later{"whatsapp", "w2", "Дмитрий Иванов", {}};
    // The names are written without accents, with "ss" for "ß" and without the apostrophe, so
    // masking must compare folded forms rather than the exact titles.
    first.messages = {f.addSms("2024-05-01 09:00:00", "Bonjour Helene Strauss, Kate OBrien et Дмитрий")};
    // The third argument marks the message as the user's own, so this partner writes nothing and
    // is known by the title alone.
    silentSms.messages = {f.addSms("2024-05-02 09:00:00", "Bonjour STRAUSS", true)};
    silentWa.messages = {f.addWhatsapp("2024-05-03 09:00:00", "Hi O’Brien", true)};
    // Falls after the period's end, so this source adds no message to the excerpt, yet its title
    // must still be masked in the first one.
    later.messages = {f.addWhatsapp("2024-07-01 09:00:00", "Привет")};
    EvidencePeriod period;
    period.to = QDate(2024, 5, 31);
    const EvidenceExcerpt e = prepareEvidence({&first, &silentSms, &silentWa, &later}, period);
    QCOMPARE(e.payload.messages.size(), size_t(3));
    // Personne A is the first title, B its partner's handle; then the silent ones in the order chosen.
    QCOMPARE(e.payload.messages[0].text,
             QStringLiteral("Bonjour Personne C Personne C, Personne D Personne D et Personne E"));
    QCOMPARE(e.payload.messages[1].text, QStringLiteral("Bonjour Personne C"));
    QCOMPARE(e.payload.messages[2].text, QStringLiteral("Hi Personne D"));
    // The same labels apply to free text, and one part of a name is enough, whatever its case.
    QCOMPARE(e.payload.mask("Helene, KATE et Иванов"), QStringLiteral("Personne C, Personne D et Personne E"));
}

void EvidenceCoreTest::rerunKeepsExcerptUntilAChange()
{
    Fixture f;
    std::vector<EvidenceSource> sources{{"sms", "c1", "Marie", {}}};
    sources[0].messages = {f.addSms("2024-05-01 09:00:00", "a"), f.addSms("2024-05-03 09:00:00", "b")};
    // A source is chosen by its kind and id joined with a bar. The sources are moved into the
    // state, so the local vector is not used again.
    EvidenceState state(std::move(sources), {"sms|c1"});
    QCOMPARE(state.chosen().size(), size_t(1));
    // A chosen conversation is not enough to start: ready() also needs something to look for, here
    // a theme.
    QVERIFY(!state.ready());
    state.setTheme("Menaces", true);
    QVERIFY(state.ready());
    QCOMPARE(state.messageCount(), 2);
    // Compares addresses, not contents: a second call must return the stored excerpt instead of
    // building an equal one.
    const EvidenceExcerpt* first = &state.excerpt();
    QCOMPARE(&state.excerpt(), first);
    QVERIFY(state.hasExcerpt());
    state.setGoal(state.goal());  // no change
    QVERIFY(state.hasExcerpt());
    // A new end date drops the excerpt at once. The next one holds just the message of 1 May,
    // since 3 May is now outside.
    state.setTo(QDate(2024, 5, 1));
    QVERIFY(!state.hasExcerpt());
    QCOMPARE(state.messageCount(), 1);
    QCOMPARE(state.excerpt().byNumber.size(), size_t(1));
    state.setGoal(QString(2000, QLatin1Char('g')));
    QCOMPARE(state.goal().size(), kGoalMaxLength);
    // A goal of blanks counts as no goal, so the text is made from the chosen themes through the
    // given function.
    state.setGoal("   ");
    QCOMPARE(state.goalText([](const QString& t) { return "themes: " + t; }), QStringLiteral("themes: Menaces"));
}

void EvidenceCoreTest::pickerOpensOnTheMessages()
{
    Fixture f;
    std::vector<EvidenceSource> sources{{"sms", "c1", "Marie", {}}, {"sms", "c2", "Paul", {}}};
    // The newest message comes first, so taking the last of the list would wrongly give 1 May.
    sources[0].messages = {f.addSms("2019-05-03 09:00:00", "b"), f.addSms("2019-05-01 09:00:00", "a")};
    sources[1].messages = {f.addSms("2021-11-20 09:00:00", "c")};
    EvidenceState state(std::move(sources), {"sms|c1"});
    // The chosen conversation's newest message, for both ends.
    QCOMPARE(state.pickerDay(true), QDate(2019, 5, 3));
    QCOMPARE(state.pickerDay(false), QDate(2019, 5, 3));
    // With no conversation chosen, the picker falls back to the newest message of the sources, 20
    // November 2021.
    state.setChosen(state.chosen().front(), false);
    QCOMPARE(state.pickerDay(true), QDate(2021, 11, 20));
    // When just one end is set, the other end's picker opens on it; once both are set, each opens
    // on its own day.
    state.setTo(QDate(2020, 1, 2));
    QCOMPARE(state.pickerDay(true), QDate(2020, 1, 2));
    state.setFrom(QDate(2019, 12, 1));
    QCOMPARE(state.pickerDay(true), QDate(2019, 12, 1));
    QCOMPARE(state.pickerDay(false), QDate(2020, 1, 2));
}

void EvidenceCoreTest::shownItemsSearch()
{
    Fixture f;
    std::vector<EvidenceSource> sources{{"sms", "c1", "Marie", {}}};
    sources[0].messages = {f.addSms("2024-05-01 09:00:00", "Devant l'École"), f.addSms("2024-05-03 09:00:00", "une œuvre")};
    EvidenceState state(std::move(sources), {"sms|c1"});
    // Called for its effect: the messages must have their numbers before items that refer to them
    // are accepted.
    state.excerpt();
    state.acceptItems({item(2), item(1), item(2)});
    QCOMPARE(state.items().size(), size_t(2));
    const EvidenceDates dates{[](const QDateTime& d) { return d.toString("dd/MM/yyyy"); }, {},
                              [](const QDateTime& d) { return d.toString("HH:mm"); }};
    auto shown = [&](const QString& q) {
        QList<int> ids;
        // shownItems gives positions in items(), not ids, so they are translated before comparing.
        for (size_t i : state.shownItems(q, "Moi", dates))
            ids << state.items()[i].id;
        return ids;
    };
    QCOMPARE(shown("   "), (QList<int>{1, 2}));
    QCOMPARE(shown("ecole"), QList<int>{1});
    QCOMPARE(shown("oeuvre"), QList<int>{2});
    // All words must match, but in different fields: "marie" is in both items' conversation title,
    // and the date leaves just the second.
    QCOMPARE(shown("marie 03/05/2024"), QList<int>{2});
    // The search reads the current theme, so an edit made in place is found by the next query.
    state.items()[0].theme = "Menace";
    QCOMPARE(shown("menace sms"), QList<int>{1});
}

void EvidenceCoreTest::itemListKeysInOrder()
{
    Fixture f;
    std::vector<EvidenceSource> sources{{"sms", "c1", "Marie", {}}};
    // No period is set, so the undated message is kept; its date is written as null in the list.
    sources[0].messages = {f.addSms("2024-05-01 09:00:00", "a", true), f.addSms("", "b")};
    EvidenceState state(std::move(sources), {"sms|c1"});
    state.excerpt();
    EvidenceItem i = item(1, 2);
    i.why = "w";
    state.acceptItems({i, item(2)});
    // The comparison is byte for byte, so the order of the keys, the two-space indent and the
    // empty "why" written as "" are all part of the format.
    const QByteArray json = itemListJson(state, "Moi");
    // Number 1 is the undated message (its empty date text sorts first).
    QCOMPARE(json, QByteArray("[\n"
                              "  {\n"
                              "    \"keep\": false,\n"
                              "    \"force\": 2,\n"
                              "    \"date\": null,\n"
                              "    \"source\": \"SMS\",\n"
                              "    \"conversation\": \"Marie\",\n"
                              "    \"author\": \"Marie\",\n"
                              "    \"text\": \"b\",\n"
                              "    \"theme\": \"t1\",\n"
                              "    \"why\": \"w\"\n"
                              "  },\n"
                              "  {\n"
                              "    \"keep\": true,\n"
                              "    \"force\": 3,\n"
                              "    \"date\": \"2024-05-01T09:00:00.000\",\n"
                              "    \"source\": \"SMS\",\n"
                              "    \"conversation\": \"Marie\",\n"
                              "    \"author\": \"Moi\",\n"
                              "    \"text\": \"a\",\n"
                              "    \"theme\": \"t2\",\n"
                              "    \"why\": \"\"\n"
                              "  }\n"
                              "]"));
}

void EvidenceCoreTest::selectionMatching()
{
    Fixture f;
    std::vector<EvidenceSource> sources{{"sms", "c1", "Marie", {}}, {"whatsapp", "w1", "Marie", {}}};
    sources[0].messages = {f.addSms("2024-05-01 09:00:10", "Tu verras École"), f.addSms("2024-05-01 09:00:40", "tu verras")};
    sources[1].messages = {f.addWhatsapp("2024-05-01 09:00:20", "tu  verras")};
    EvidenceState state(std::move(sources), {"sms|c1", "whatsapp|w1"});
    // Refers into the excerpt held by the state, so nothing that drops the excerpt may be called
    // while it is in use.
    const auto& byNumber = state.excerpt().byNumber;
    // Times are compared to the minute and a message can be taken once. Entry 1 takes the SMS of
    // 09:00:10, entry 2 the one of 09:00:40, so entry 3 finds none left. Entry 4 is 09:00 in Paris
    // and takes the WhatsApp message, leaving none for entry 5. Entry 6 fits just the first SMS,
    // already taken. Entry 7 has a "cat" that is not text and matches nothing, without spoiling
    // the file.
    const QByteArray file = R"([
      {"at": "2024-05-01 09:00", "cat": "sms", "match": "TU\u00a0verras", "theme": "A", "why": 3},
      {"at": "2024-05-01T09:00:59", "cat": "sms", "match": "tu verras"},
      {"at": "2024-05-01T09:00", "cat": "sms", "match": "tu verras"},
      {"at": "2024-05-01T07:00:00Z", "cat": "whatsapp", "keep": false},
      {"at": "2024-05-01T09:00", "cat": "whatsapp"},
      {"at": "2024-05-01T09:00", "match": "ecole"},
      {"at": "2024-05-01T09:00", "cat": ["sms"]}
    ])";
    const auto result = matchSelection(file, byNumber);
    QVERIFY(result);
    QCOMPARE(result->items.size(), size_t(3));
    // Ordered by date: the two SMS (taken by the first two entries), the WhatsApp message (zoned "at").
    QCOMPARE(result->items[0].theme, QStringLiteral("A"));
    // A number given as "why" is accepted and turned into text.
    QCOMPARE(result->items[0].why, QStringLiteral("3"));
    QCOMPARE(byNumber.at(result->items[0].id).record, state.sources()[0].messages[0]);
    QCOMPARE(byNumber.at(result->items[1].id).record, state.sources()[1].messages[0]);
    QVERIFY(!result->items[1].keep);
    // The entry gives "keep": false and no force, and the item gets 2, below the 3 that goes with
    // a kept item in this test's helper.
    QCOMPARE(result->items[1].force, 2);
    QCOMPARE(byNumber.at(result->items[2].id).record, state.sources()[0].messages[1]);
    // Unmatched entries come back with their own keys and values, in file order, so the user can
    // recognise them.
    QCOMPARE(QByteArray::fromStdString(result->missing.dump()),
             QByteArray(R"([{"at":"2024-05-01T09:00","cat":"sms","match":"tu verras"},{"at":"2024-05-01T09:00","cat":"whatsapp"},)"
                        R"({"at":"2024-05-01T09:00","match":"ecole"},{"at":"2024-05-01T09:00","cat":["sms"]}])"));
    QVERIFY(selectionSummaryJson(*result).startsWith("{\n  \"trouves\": 3,\n  \"introuvables\": [\n    {\n      \"at\""));
}

void EvidenceCoreTest::selectionRejectsBadFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("not json") << QByteArray("[{");
    // The entry itself is well formed; it is refused because the top level must be an array.
    QTest::newRow("object") << QByteArray(R"({"at": "2024-05-01T09:00"})");
    QTest::newRow("element not object") << QByteArray(R"([1])");
    QTest::newRow("missing at") << QByteArray(R"([{"cat": "sms"}])");
    QTest::newRow("bad at") << QByteArray(R"([{"at": "hier", "cat": "sms"}])");
    // The brackets are balanced, so the depth is what must be refused. A parser or destructor that
    // recurses once per level could exhaust the stack here.
    QTest::newRow("nested too deep") << QByteArray(R"([{"at": "2024-05-01T09:00", "x": )") + QByteArray(300000, '[')
                                            + QByteArray(300000, ']') + "}]";
}

void EvidenceCoreTest::selectionRejectsBadFiles()
{
    QFETCH(QByteArray, file);
    // A refused file gives no result at all, unlike a readable file with unmatched entries, which
    // gives a result listing them as missing.
    QVERIFY(!matchSelection(file, {}));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file must be included
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(EvidenceCoreTest)
#include "tst_evidence_core.moc"
