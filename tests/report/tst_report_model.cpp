/*
 * Drives the report's model the way its screen does: records are built by hand, prepared once,
 * handed to a ReportScreenState, changed through its actions and read back. Conversation tests
 * flatten the whole screen into one string with describe(), so list order, titles, the open thread
 * and its rows are checked together. Tests on large generated backups compare the indexed or
 * cached answers with plain loops over the rows. The rest pin the parts the search stands on:
 * folding, substring search and pair signatures, where offsets and lengths must agree between the
 * original text and its folded form.
 */
#include "l10n/Catalog.h"
#include "report/ReportScreenState.h"
#include "report/PairSignature.h"
#include "report/RecordDate.h"
#include "report/SearchFold.h"
#include "report/SubstringSearch.h"
#include "records/RecordWords.h"

#include <QtTest>

#include <functional>
#include <random>

using namespace tw;
using namespace tw::report;

namespace {

using Build = std::function<void(BackupResult&)>;
using Act = std::function<void(ReportScreenState&)>;

// An empty name leaves `r.name` unset, which is not the same as a name that is empty: titles and
// labels depend on whether a name is there. `contact` is the conversation's key and `handle` the
// correspondent, so a group is made by giving several handles one contact.
SmsRecord sms(const QString& when, const QString& contact, const QString& handle, const QString& text,
              const QString& name = {}, bool sent = false, MediaList media = {})
{
    SmsRecord r;
    r.datetime = when;
    r.direction = sent ? MessageDirection::Sent : MessageDirection::Received;
    r.contact = contact;
    r.handle = handle;
    r.text = text;
    r.media = std::move(media);
    if (!name.isEmpty())
        r.name = name;
    return r;
}

// The chat is the key of the conversation. As with names above, an empty number leaves the field
// unset, so a row can tell "no number" from a number equal to the chat.
WhatsappRecord wa(const QString& when, const QString& chat, const QString& text, const QString& number = {},
                  MediaList media = {})
{
    WhatsappRecord r;
    r.datetime = when;
    r.direction = MessageDirection::Received;
    r.chat = chat;
    r.text = text;
    if (!number.isEmpty())
        r.number = number;
    r.media = std::move(media);
    return r;
}

// Each word must be one that mediaKindOf knows, because the result is dereferenced without a
// check. One kind may be given twice to make a message with two items of it.
MediaList media(std::initializer_list<const char*> kinds)
{
    MediaList list;
    for (const char* k : kinds)
        list.append(MediaItem{*mediaKindOf(QString::fromLatin1(k)), QStringLiteral("/x"), QStringLiteral("jpg"), {}, {}});
    return list;
}

// "*Open title (subtitle): thread texts | Other title": the listed conversations in order, the open
// one starred with the texts its thread shows.
QString describe(ReportScreenState& s)
{
    QStringList parts;
    // The open conversation is recognised by its address, so openConvo() and convos() have to
    // answer with the same objects. If nothing is listed, no part is made and the whole
    // description is an empty string, which is what rows expecting QString() check.
    const Convo* open = s.openConvo();
    for (const Convo* c : s.convos()) {
        QString p = c == open ? QStringLiteral("*") + c->title : c->title;
        if (!c->subtitle.isEmpty())
            p += QStringLiteral(" (") + c->subtitle + QLatin1Char(')');
        if (c == open) {
            QStringList texts;
            // The thread is asked for with the query as typed, not folded. It answers with indices
            // into the set's rows, in the order in which the thread shows them.
            const auto shown = s.model.threadRows(*c, s.filters.query);
            for (qint32 r : *shown)
                texts << c->set->rows[size_t(r)].text();
            p += QStringLiteral(": ") + texts.join(QStringLiteral(", "));
        }
        parts << p;
    }
    return parts.join(QStringLiteral(" | "));
}

// The result is moved into the prepared backup, so rows that point at records need no second copy
// of them.
std::unique_ptr<PreparedBackup> prepared(const Build& build)
{
    BackupResult r;
    build(r);
    return prepareBackup(std::move(r));
}

const QDate march5(2024, 3, 5);

}

class TestReportModel : public QObject {
    Q_OBJECT
private slots:
    // The expected strings hold words from the catalog, such as "Group" and "participants". Fixing
    // English here keeps them independent of the machine's language.
    void initTestCase() { l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en")))); }

    void conversations_data();
    void conversations();
    void kindCounts_data();
    void kindCounts();
    void kindCountsOfManyRows_data();
    void kindCountsOfManyRows();
    void items_data();
    void items();
    void fold_data();
    void fold();
    void recordsKeepTheirAddress();
    void rowFields();
    void substring_data();
    void substring();
    void pairSignature();
    void typedSearchesAnswerAsAFreshOne();
    void longConversationsCarryTheirLines();
    void pickerDay_data();
    void pickerDay();
};

void TestReportModel::conversations_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("expected");

    // Four rows around one day, one second outside it and right on its edge at either end. Both
    // bounds are inclusive: 00:00:00 and 23:59:59 of 5 March stay, 23:59:59 of the 4th and
    // 00:00:00 of the 6th go.
    const Build dayEdges = [](BackupResult& r) {
        r.sms = {sms("2024-03-04 23:59:59", "+1", "+1", "before"), sms("2024-03-05 00:00:00", "+1", "+1", "start"),
                 sms("2024-03-05 23:59:59", "+1", "+1", "end"), sms("2024-03-06 00:00:00", "+1", "+1", "after")};
    };
    QTest::newRow("one day keeps midnight to 23:59:59")
        << dayEdges << Act([](ReportScreenState& s) { s.pickFrom(march5); s.pickTo(march5); })
        << QStringLiteral("*+1: start, end");
    // From 6 March to 5 March no row can pass both bounds. The list is then empty and nothing is
    // open.
    QTest::newRow("from later than to lists nothing")
        << dayEdges << Act([](ReportScreenState& s) { s.pickFrom(march5.addDays(1)); s.pickTo(march5); })
        << QString();

    // An empty time passes as long as no bound is set and fails as soon as either one is, however
    // wide: the year 2000 as start and 2100 as end take in the dated row and still drop this one.
    const Build undated = [](BackupResult& r) {
        r.sms = {sms("", "+1", "+1", "no date"), sms("2024-03-05 10:00:00", "+1", "+1", "dated")};
    };
    QTest::newRow("undated row listed without dates") << undated << Act([](ReportScreenState&) {})
                                                      << QStringLiteral("*+1: no date, dated");
    QTest::newRow("undated row gone once a start is set")
        << undated << Act([](ReportScreenState& s) { s.pickFrom(QDate(2000, 1, 1)); })
        << QStringLiteral("*+1: dated");
    QTest::newRow("undated row gone once an end is set")
        << undated << Act([](ReportScreenState& s) { s.pickTo(QDate(2100, 1, 1)); }) << QStringLiteral("*+1: dated");
    // Local times go back once a year (the clocks set back): such a conversation is not one run.
    const Build setBack = [](BackupResult& r) {
        // Times run 02:40, 02:10, the 28th, then the 26th, so a search by halves for the first and
        // last row of the 27th could miss some. Expected are both rows of that day, in stored
        // order and not sorted by time.
        r.sms = {sms("2024-10-27 02:40:00", "+1", "+1", "summer"), sms("2024-10-27 02:10:00", "+1", "+1", "winter"),
                 sms("2024-10-28 09:00:00", "+1", "+1", "next day"), sms("2024-10-26 09:00:00", "+1", "+1", "late")};
    };
    QTest::newRow("times that go back keep every row of the days")
        << setBack << Act([](ReportScreenState& s) { s.pickFrom(QDate(2024, 10, 27)); s.pickTo(QDate(2024, 10, 27)); })
        << QStringLiteral("*+1: summer, winter");
    QTest::newRow("a run of days is cut at both ends")
        << dayEdges << Act([](ReportScreenState& s) { s.pickFrom(march5); })
        << QStringLiteral("*+1: start, end, after");

    // The expected titles cover four cases: `chat42` gives way to the first three of its four
    // names, `family` stands as its own title, Eve's name puts her number in the subtitle, and +6
    // without a name is its own title with no subtitle.
    const Build groups = [](BackupResult& r) {
        r.sms = {sms("2024-01-01 10:00:00", "chat42", "+1", "a", "Ann"),
                 sms("2024-01-01 10:01:00", "chat42", "+2", "b", "Bob"),
                 sms("2024-01-01 10:02:00", "chat42", "+3", "c", "Cid"),
                 sms("2024-01-01 10:03:00", "chat42", "+4", "d", "Dan"),
                 sms("2024-01-02 10:00:00", "family", "+1", "e", "Ann"),
                 sms("2024-01-02 10:01:00", "family", "+2", "f", "Bob"),
                 sms("2024-01-03 10:00:00", "+5", "+5", "g", "Eve"),
                 sms("2024-01-04 10:00:00", "+6", "+6", "h")};
    };
    QTest::newRow("group titles, named and unnamed one-to-one")
        << groups << Act([](ReportScreenState&) {})
        << QStringLiteral("*+6: h | Eve (+5) | family (Group · 2 participants) | "
                          "Ann, Bob, Cid (Group · 4 participants)");
    // An end of 1 January drops the three other conversations and leaves the four rows of
    // `chat42`, whose title and count of participants are unchanged.
    QTest::newRow("dates shrink a group to one correspondent")
        << groups << Act([](ReportScreenState& s) { s.pickTo(QDate(2024, 1, 1)); })
        << QStringLiteral("*Ann, Bob, Cid (Group · 4 participants): a, b, c, d");
    // Over all rows Ann would come first. From 1 February her January row is out and Bob's is the
    // first one kept, so the title turns into "Bob, Ann": titles have to be made again from the
    // rows in range.
    QTest::newRow("names follow the rows that the dates keep")
        << Build([](BackupResult& r) {
               r.sms = {sms("2024-01-01 10:00:00", "chat1", "+1", "a", "Ann"),
                        sms("2024-02-01 10:00:00", "chat1", "+2", "b", "Bob"),
                        sms("2024-02-01 10:01:00", "chat1", "+1", "c", "Ann")};
           })
        << Act([](ReportScreenState& s) { s.pickFrom(QDate(2024, 2, 1)); })
        << QStringLiteral("*Bob, Ann (Group · 2 participants): b, c");

    // For 33612 the number repeats the key and would only be shown twice; for `g@group` it differs
    // and becomes the subtitle.
    QTest::newRow("whatsapp number equal to the key has no subtitle")
        << Build([](BackupResult& r) {
               r.whatsapp = {wa("2024-01-01 10:00:00", "33612", "x", "33612"),
                             wa("2024-01-02 10:00:00", "g@group", "y", "33699")};
           })
        << Act([](ReportScreenState& s) { s.setCategory(Category::Whatsapp); })
        << QStringLiteral("*g@group (33699): y | 33612");

    const Build search = [](BackupResult& r) {
        r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "Lunch at noon?", "Marie Curie"),
                 sms("2024-01-01 10:05:00", "+1", "+1", "Sure"),
                 sms("2024-01-02 10:00:00", "+2", "+2", "curiosity killed"),
                 sms("2024-01-02 10:01:00", "+2", "+2", "the cat"),
                 sms("2024-01-03 10:00:00", "+3", "+3", "İstanbul trip"),
                 sms("2024-01-04 10:00:00", "+4", "+4", "ab"), sms("2024-01-04 10:01:00", "+4", "+4", "cd")};
    };
    // Neither message holds "marie". Once the title matches, the thread is not narrowed, so both
    // are shown.
    QTest::newRow("title match lists the whole thread")
        << search << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("MARIE")); })
        << QStringLiteral("*Marie Curie (+1): Lunch at noon?, Sure");
    // "curi" is in a message of +2 and in the title "Marie Curie". The open thread +2 matches by
    // text only and so drops "the cat"; the other is listed for its title.
    QTest::newRow("text match lists only matching messages")
        << search << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("curi")); })
        << QStringLiteral("*+2: curiosity killed | Marie Curie (+1)");
    QTest::newRow("dotted capital I matches its plain lower case")
        << search << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("istanbul")); })
        << QStringLiteral("*+3: İstanbul trip");
    // The two messages are "ab" and "cd". Searched as one run of text they would read "abcd" and
    // give a false hit.
    QTest::newRow("no match across two messages")
        << search << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("bc")); }) << QString();
    // "ab" with "cd" and "b" with "c" each make "bc" only across a border. Only the rows that hold
    // it themselves may be shown, here the third and the last.
    QTest::newRow("the thread keeps the messages that hold the search, none across two")
        << Build([](BackupResult& r) {
               r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "ab"), sms("2024-01-01 10:01:00", "+1", "+1", "cd"),
                        sms("2024-01-01 10:02:00", "+1", "+1", "xbcx"), sms("2024-01-01 10:03:00", "+1", "+1", "b"),
                        sms("2024-01-01 10:04:00", "+1", "+1", "c"), sms("2024-01-01 10:05:00", "+1", "+1", "bc")};
           })
        << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("bc")); })
        << QStringLiteral("*+1: xbcx, bc");
    // The texts of conversations lie end to end, as do their titles and keys.
    QTest::newRow("no match across two conversations")
        << Build([](BackupResult& r) {
               r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "ab"), sms("2024-01-02 10:00:00", "+2", "+2", "cd")};
           })
        << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("bc")); }) << QString();
    // In list order the labels are +5, then Bob with +6. Laid end to end without regard to
    // borders, "b+6" would match from Bob into his key and "5bo" from the key +5 into Bob.
    const Build labels = [](BackupResult& r) {
        r.sms = {sms("2024-01-02 10:00:00", "+5", "+5", "x"), sms("2024-01-01 10:00:00", "+6", "+6", "y", "Bob")};
    };
    QTest::newRow("no match across a title and its key")
        << labels << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("b+6")); }) << QString();
    QTest::newRow("no match across a key and the next title")
        << labels << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("5bo")); }) << QString();
    QTest::newRow("a key and a title both match")
        << labels << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("+")); })
        << QStringLiteral("*+5: x | Bob (+6)");
    const Build lunches = [](BackupResult& r) {
        r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "old lunch"), sms("2024-01-01 11:00:00", "+2", "+2", "old dinner"),
                 sms("2024-02-01 10:00:00", "+1", "+1", "new lunch"), sms("2024-02-01 11:00:00", "+2", "+2", "hello")};
    };
    // "dinner" occurs only in January, before the start. The conversation +2 has a row in range,
    // but a hit outside the range must not list it.
    QTest::newRow("a search hit before the dates does not count")
        << lunches << Act([](ReportScreenState& s) { s.pickFrom(QDate(2024, 1, 15)); s.typeQuery(QStringLiteral("dinner")); })
        << QString();
    // The first "lunch" of +1 is out of range and the second is in it. The search must go on after
    // a hit it rejects, or this conversation would be lost.
    QTest::newRow("a search hit within the dates counts after one before them")
        << lunches << Act([](ReportScreenState& s) { s.pickFrom(QDate(2024, 1, 15)); s.typeQuery(QStringLiteral("lunch")); })
        << QStringLiteral("*+1: new lunch");
    // A long conversation carries the pairs of its texts: its last message counts as its first.
    const Build longOne = [](BackupResult& r) {
        // The first 3000 texts share no pair of letters with "zèbr". If the pairs carried for the
        // conversation left out its last row, the whole conversation would be passed over without
        // being read.
        for (int i = 0; i < 3000; ++i)
            r.sms.push_back(sms("2024-01-01 10:00:00", "+1", "+1", "salut ça va"));
        r.sms.push_back(sms("2024-01-01 10:00:00", "+1", "+1", "Zèbre"));
        r.sms.push_back(sms("2024-01-02 10:00:00", "+2", "+2", "zèbre"));
    };
    // Both conversations match and +2 is newer, so it is listed first while the chosen +1 stays
    // open. Only one of its 3001 rows is shown.
    QTest::newRow("a long conversation's last message is searched")
        << longOne << Act([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+1")); s.typeQuery(QStringLiteral("zèbr")); })
        << QStringLiteral("+2 | *+1: Zèbre");
    // The only "noon?" ends its message, so the blank typed after it finds nothing. Trimming the
    // query would turn this into a hit.
    QTest::newRow("a trailing blank is searched as typed")
        << search << Act([](ReportScreenState& s) { s.typeQuery(QStringLiteral("noon? ")); }) << QString();

    // The first row's text is just the word for its attachment, the second has text and no media,
    // and +2 has no video at all. Choosing the video kind thus keeps one row of +1 and the one of
    // +3.
    const Build kinds = [](BackupResult& r) {
        r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "Vidéo", {}, false, media({"video"})),
                 sms("2024-01-01 10:01:00", "+1", "+1", "watch this"),
                 sms("2024-01-02 10:00:00", "+2", "+2", "hello"),
                 sms("2024-01-03 10:00:00", "+3", "+3", "clip", {}, false, media({"video"}))};
    };
    // chooseKind comes after chooseConvo and drops the choice, so the newest listed conversation
    // is open and not +1, although +1 is still in the list.
    QTest::newRow("a kind removes other rows and forgets the choice")
        << kinds << Act([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+1")); s.chooseKind(QStringLiteral("video")); })
        << QStringLiteral("*+3: clip | +1");
    // "watch this" is in +1, which does have a video, but in another message. Kind and search must
    // hold for one and the same row.
    QTest::newRow("a search hit in a row of another kind does not count")
        << kinds << Act([](ReportScreenState& s) { s.chooseKind(QStringLiteral("video")); s.typeQuery(QStringLiteral("watch")); })
        << QString();
    // Only +2 matches "hel". The chosen +1 is out of the list, so the first listed one is opened
    // in its place; the choice itself is kept, as the next row shows.
    QTest::newRow("a search hiding the chosen conversation opens the first")
        << kinds << Act([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+1")); s.typeQuery(QStringLiteral("hel")); })
        << QStringLiteral("*+2: hello");
    QTest::newRow("clearing the search shows the chosen one again")
        << kinds
        << Act([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+1")); s.typeQuery(QStringLiteral("hel")); s.clearQuery(); })
        << QStringLiteral("+3 | +2 | *+1: Vidéo, watch this");
    // A start of 2 January hides +1, whose rows are from the 1st. Clearing the dates must bring it
    // back as the open one, so pickFrom may not forget the choice.
    QTest::newRow("clearing dates shows the chosen one again")
        << kinds
        << Act([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+1")); s.pickFrom(QDate(2024, 1, 2)); s.clearDates(); })
        << QStringLiteral("+3 | +2 | *+1: Vidéo, watch this");
    // Setting the category that is already set resets as well. Left over, the kind would drop +2,
    // the search would leave only +3, and the choice would keep +2 open; the expected list rules
    // out all three.
    QTest::newRow("a category forgets kind, search and choice")
        << kinds
        << Act([](ReportScreenState& s) {
               s.chooseKind(QStringLiteral("video"));
               s.typeQuery(QStringLiteral("clip"));
               s.setCategory(Category::Sms);
               s.chooseConvo(QStringLiteral("+2"));
               s.setCategory(Category::Sms);
           })
        << QStringLiteral("*+3: clip | +2 | +1");

    // +1 and +2 have the same time and stay in the order they were read, so the sort has to be
    // stable. The undated +0 was read first and still goes last.
    QTest::newRow("newest first, undated last, ties keep their order")
        << Build([](BackupResult& r) {
               r.sms = {sms("", "+0", "+0", "u"), sms("2024-01-01 10:00:00", "+1", "+1", "a"),
                        sms("2024-01-01 10:00:00", "+2", "+2", "b"), sms("2024-05-01 10:00:00", "+3", "+3", "c")};
           })
        << Act([](ReportScreenState&) {}) << QStringLiteral("*+3: c | +1 | +2 | +0");
    // Kind and search are set first to prove that showInThread clears them, since neither would
    // leave a row. The day becomes both start and end: `w1` keeps its row of 5 March and loses "y"
    // of the 6th, and `w2` is open although `w1` is listed first.
    QTest::newRow("show in thread switches category and sets the day")
        << Build([](BackupResult& r) {
               r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "a")};
               r.whatsapp = {wa("2024-03-05 09:00:00", "w1", "x"), wa("2024-03-06 09:00:00", "w1", "y"),
                             wa("2024-03-05 09:00:00", "w2", "z")};
           })
        << Act([](ReportScreenState& s) {
               s.chooseKind(QStringLiteral("video"));
               s.typeQuery(QStringLiteral("q"));
               s.showInThread(Category::Whatsapp, QStringLiteral("w2"), march5);
           })
        << QStringLiteral("w1 | *w2: z");
}

void TestReportModel::conversations()
{
    QFETCH(Build, build);
    QFETCH(Act, act);
    QFETCH(QString, expected);
    ReportScreenState s;
    s.setData(prepared(build));
    // Ask once before the change, so stale caches would show.
    describe(s);
    // The change is made after the lists and the thread have been built once. A cache that an
    // action forgets to drop would answer here with the old description.
    act(s);
    QCOMPARE(describe(s), expected);
}

void TestReportModel::kindCounts_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    QTest::newRow("placeholder only counts as media, a caption as text too")
        << Build([](BackupResult& r) {
               // "Photo" with an image is only a placeholder and does not count as text, while
               // "look" does. Two images in one message count once, since messages are counted and
               // not items: text is 2, image is 2 and audio is 1.
               r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "Photo", {}, false, media({"image"})),
                        sms("2024-01-01 10:01:00", "+1", "+1", "look", {}, false, media({"image", "image", "audio"})),
                        sms("2024-01-01 10:02:00", "+1", "+1", "plain")};
           })
        << QStringLiteral("all=3 text=2 audio=1 image=2 video=0 file=0");
    QTest::newRow("undated rows drop out with a date set")
        << Build([](BackupResult& r) {
               // The voice message and "y" have no date. With the start set in kindCounts() only
               // "x" is left, so both the audio count and one text go.
               r.sms = {sms("", "+1", "+1", "Message vocal", {}, false, media({"audio"})),
                        sms("2024-01-01 10:00:00", "+1", "+1", "x")};
               r.sms.push_back(sms("", "+1", "+1", "y"));
           })
        << QStringLiteral("all=1 text=1 audio=0 image=0 video=0 file=0");
}

void TestReportModel::kindCounts()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    ReportScreenState s;
    s.setData(prepared(build));
    // The row's tag decides whether a start is set, so a row that needs one must have a tag
    // beginning with "undated".
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("undated")))
        s.pickFrom(QDate(2000, 1, 1));
    // A search without hits and a kind are set on purpose. The counts must ignore both and follow
    // the dates alone; otherwise the expected "all=3" would be 0.
    s.typeQuery(QStringLiteral("nothing matches this"));
    s.chooseKind(QStringLiteral("video"));
    QStringList parts;
    // The entries are joined in the order they come, so this also checks the order of the kinds
    // and that those with a count of 0 are present.
    for (const auto& [kind, n] : s.kindCounts().entries())
        parts << QStringLiteral("%1=%2").arg(kind).arg(n);
    QCOMPARE(parts.join(QLatin1Char(' ')), expected);
}

// Counts over thousands of rows, dated in an order that mostly goes forward, as a backup's are,
// equal counting each row: for ranges that cut blocks of rows, take them whole or miss them.
void TestReportModel::kindCountsOfManyRows_data()
{
    // An invalid QDate leaves that side open. Equal dates make a single day, and the last range
    // lies past the generated rows.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("no dates") << QDate() << QDate();
    QTest::newRow("one day") << QDate(2021, 3, 5) << QDate(2021, 3, 5);
    QTest::newRow("a start") << QDate(2021, 7, 1) << QDate();
    QTest::newRow("an end") << QDate() << QDate(2020, 2, 10);
    QTest::newRow("a span") << QDate(2020, 5, 1) << QDate(2022, 1, 31);
    QTest::newRow("all of them") << QDate(2000, 1, 1) << QDate(2100, 1, 1);
    QTest::newRow("none of them") << QDate(2030, 1, 1) << QDate(2031, 1, 1);
}

void TestReportModel::kindCountsOfManyRows()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // A fixed seed gives the same rows on each run, so a failure can be repeated. Adding or moving
    // a draw from `rng` changes all rows after it.
    std::mt19937 rng(9);
    BackupResult r;
    QDateTime when(QDate(2019, 1, 1), QTime(9, 0));
    // About one step in 17 goes back two hours and the others go forward by up to 14 hours, some
    // 6.4 hours on average. So 9000 rows run from 2019 for roughly six and a half years, and
    // ranges in 2020 to 2022 cut through the middle.
    for (int i = 0; i < 9000; ++i) {
        // Now and then a time that goes back, or none.
        when = when.addSecs(rng() % 17 == 0 ? -7200 : qint64(rng() % 50'000));
        const QString text = rng() % 5 == 0 ? QStringLiteral("Photo") : QStringLiteral("hi");
        static const char* kinds[] = {"image", "video", "audio", "file"};
        MediaList m = rng() % 3 == 0 ? media({kinds[rng() % 4]}) : MediaList{};
        // Text and media were drawn in statements of their own. This call holds a single draw, so
        // the order in which its arguments are evaluated, which C++ leaves open, cannot change the
        // rows.
        r.sms.push_back(sms(rng() % 101 == 0 ? QString() : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            QStringLiteral("+%1").arg(i % 30), QStringLiteral("+1"), text, {}, false, std::move(m)));
    }
    ReportScreenState s;
    s.setData(prepareBackup(std::move(r)));
    if (from.isValid())
        s.pickFrom(from);
    if (to.isValid())
        s.pickTo(to);
    // The reference counts: each row is tested against the dates on its own and adds at most 1 to
    // a kind, with no blocks or index involved.
    KindCounts each;
    each.add(QStringLiteral("all"), 0);
    for (const MessageRow& row : s.data->sms.rows) {
        if (!ReportModel::inDates(s.filters, row.civil))
            continue;
        each.add(QStringLiteral("all"), 1);
        each.add(QStringLiteral("text"), row.hasText());
        for (const char* k : {"image", "video", "audio", "file"})
            each.add(QString::fromLatin1(k), bool(row.kinds() & kindBit(*mediaKindOf(QString::fromLatin1(k)))));
    }
    // Keeps the comparison from passing on nothing but zeros: each range except the one that
    // begins in 2030 must hold a row. An invalid start has the year 0 and so gets no exemption.
    QVERIFY(each.count(QStringLiteral("all")) > 0 || from.year() == 2030);
    for (const QString& kind : kindOrder())
        QCOMPARE(s.kindCounts().count(kind), each.count(kind));
}

// A long conversation carries, in its order, what the thread's layout reads of each message: its
// day, its sender, its length, its kinds and whether a group shows a label above it.
void TestReportModel::longConversationsCarryTheirLines()
{
    // The conversation gets exactly kLinedRows messages, the shortest length tested for carrying
    // lines. "+9" gets about a quarter of that and must carry none.
    BackupResult r;
    const QDateTime start(QDate(2023, 1, 1), QTime(8, 0));
    const qsizetype n = kLinedRows;
    for (qsizetype i = 0; i < n; ++i) {
        // The fields vary with different primes: sent every 5th row, no handle every 7th, a name
        // every 11th, media every 13th, no time every 97th. Their cycles do not line up, so a sent
        // row without a handle or a named one without a date also turns up.
        const bool sent = i % 5 == 0;
        const QString handle = i % 7 == 3 ? QString() : QStringLiteral("+%1").arg(i % 3);
        SmsRecord rec = sms(i % 97 == 5 ? QString() : start.addSecs(i * 1800).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            QStringLiteral("chat1"), handle, QStringLiteral("x").repeated(int(i % 40)),
                            i % 11 == 2 ? QStringLiteral("Ann") : QString(), sent, i % 13 == 1 ? media({"audio"}) : MediaList{});
        r.sms.push_back(std::move(rec));
        // Rows of another conversation fall in between, so a position in "chat1" is not an index
        // into the set's rows. The checks below have to go through `chat->rows`.
        if (i % 4 == 0)
            r.sms.push_back(sms("2023-01-01 09:00:00", "+9", "+9", "between"));
    }
    const std::unique_ptr<PreparedBackup> data = prepareBackup(std::move(r));
    const ConvoBase* chat = nullptr;
    for (const ConvoBase& base : data->sms.convos) {
        if (base.key == QLatin1String("chat1"))
            chat = &base;
        else
            QVERIFY(base.lines.empty());
    }
    QVERIFY(chat && chat->lines.size() == size_t(n));
    QSet<qint32> senders;
    int labelled = 0, undated = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const qint32 index = (*chat->rows)[size_t(k)];
        const MessageRow& row = data->sms.rows[size_t(index)];
        const ConvoLine& line = chat->lines[size_t(k)];
        const SmsRecord& rec = *row.sms();
        // An undated message has the day -1, a value that the layout can tell from a real day.
        QCOMPARE(line.day, rec.datetime.isEmpty() ? qint64(-1) : civilDay(row.civil));
        QCOMPARE(line.units, qint32(rec.text.size()));
        QCOMPARE(line.kinds, quint8(rec.media.isEmpty() ? 0 : kAudio));
        // A label needs a received message and something to show, a name or a handle. Sent
        // messages have none, even when they carry a name.
        QCOMPARE(line.labelled, !row.isSent() && (rec.name || !rec.handle.isEmpty()));
        // One sender's messages share a `who`, another's differ.
        const qint32 who = line.who;
        // Looks back over three messages only, which keeps the work linear. Two messages have the
        // same sender when both direction and handle agree; a sent and a received one differ even
        // with equal handles.
        for (qsizetype j = qMax<qsizetype>(0, k - 3); j < k; ++j) {
            const MessageRow& other = data->sms.rows[size_t((*chat->rows)[size_t(j)])];
            const bool same = other.isSent() == row.isSent() && other.handle() == row.handle();
            QCOMPARE(chat->lines[size_t(j)].who == who, same);
        }
        senders << who;
        labelled += line.labelled;
        undated += line.day < 0;
    }
    // Guards against generated data that exercises nothing. Two directions and four handles, the
    // empty one included, allow up to 8 senders, and at least 6 must turn up.
    QVERIFY(senders.size() >= 6 && labelled > 0 && undated > 0);
}

void TestReportModel::items_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    QTest::newRow("calls newest first") << "calls" << "" << "+3 +1 +2";
    // The call is matched by its stored word, which is French, although the tests run with the
    // English catalog. The capital É also shows that both sides are folded.
    QTest::newRow("calls by the stored direction word") << "calls" << "MANQUÉ" << "+1";
    QTest::newRow("calls by the contact name") << "calls" << "zoé" << "+2";
    QTest::newRow("calls by the stored date text") << "calls" << "2024-02" << "+3";
    // Calls are sorted by time, but contacts are not sorted by name: Zoé was read before Adam and
    // stays before him.
    QTest::newRow("contacts keep the reader's order") << "contacts" << "" << "Zoé Adam";
    QTest::newRow("contacts by phone") << "contacts" << "06 12" << "Adam";
}

void TestReportModel::items()
{
    QFETCH(QString, category);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    ReportScreenState s;
    s.setData(prepared([](BackupResult& r) {
        r.calls = {CallRecord{"2024-01-02 10:00:00", CallDirection::Missed, "+1", "0:00", {}},
                   CallRecord{"2024-01-01 10:00:00", CallDirection::Incoming, "+2", "1:00", QStringLiteral("Zoé")},
                   CallRecord{"2024-02-01 10:00:00", CallDirection::Outgoing, "+3", "2:00", {}}};
        r.contacts = {ContactRecord{"Zoé", "+33 7", ""}, ContactRecord{"Adam", "06 12 34", "a@x"}};
    }));
    s.setCategory(*categoryOf(category));
    s.typeQuery(query);
    QStringList shown;
    // Rows hold only a category and an index, and the texts are fetched from the result. To name a
    // row in the expected string, a call gives its third field, the number, and a contact its
    // first, the name.
    for (const ItemRow* row : s.rows()) {
        const QStringList fields = itemFields(s.data->result, row->category, row->index);
        shown << (category == QLatin1String("calls") ? fields[2] : fields[0]);
    }
    QCOMPARE(shown.join(QLatin1Char(' ')), expected);
}

void TestReportModel::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << "HeLLo" << "hello";
    QTest::newRow("accents") << "ÉCOLE Ça" << "école ça";
    // Full lower-casing turns this letter into two units, an i and a combining dot. The fold has
    // to give one, or all positions after it would shift against the original.
    QTest::newRow("dotted capital I keeps the length") << "İstanbul" << "istanbul";
    // These letters lie outside the basic plane and take two units each, so folding unit by unit
    // would leave them unchanged.
    QTest::newRow("supplementary letters") << QString::fromUtf8("\xF0\x90\x90\x80") << QString::fromUtf8("\xF0\x90\x90\xA8");
    QTest::newRow("emoji and lone surrogate stay") << QString::fromUtf8("A\xF0\x9F\x98\x80") + QChar(0xD800)
                                                   << QString::fromUtf8("a\xF0\x9F\x98\x80") + QChar(0xD800);
}

void TestReportModel::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString folded = searchFold(text);
    QCOMPARE(folded, expected);
    // A place found in the folded text is also the place in the original only as long as both have
    // the same length.
    QCOMPARE(folded.size(), text.size());
}

void TestReportModel::recordsKeepTheirAddress()
{
    BackupResult r;
    r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "a")};
    // Taken before the move. The address must survive both the move and the preparation, since
    // rows point at their records; a step that copies the records or makes the vector reallocate
    // would leave rows pointing at freed memory.
    const SmsRecord* before = &r.sms.front();
    ReportScreenState s;
    s.setData(prepareBackup(std::move(r)));
    QCOMPARE(s.convos().front()->last().sms(), before);
}

void TestReportModel::rowFields()
{
    // What a row packs beside its record's address reads back as set, for either category.
    BackupResult r;
    r.sms = {sms("2024-01-01 10:00:00", "+1", "+1", "a", {}, true)};
    r.whatsapp = {wa("2024-01-01 10:00:00", "w", "b")};
    // The loop works on copies of the rows. One record is a sent SMS and the other a received
    // WhatsApp message, so category and direction are checked in both settings.
    for (MessageRow row : {MessageRow(&r.sms.front()), MessageRow(&r.whatsapp.front())}) {
        const bool isSms = row.sms() != nullptr;
        QCOMPARE(row.isSent(), isSms);
        QCOMPARE(row.whatsapp() != nullptr, !isSms);
        QCOMPARE(&row.text(), isSms ? &r.sms.front().text : &r.whatsapp.front().text);
        // A new row has no handle number yet, which reads as -1.
        QCOMPARE(row.handleId(), -1);
        QVERIFY(row.hasText());
        row.setKinds(kImage | kFile);
        // 268,435,454, close to the top of 28 bits, sets nearly all the bits of the number. If the
        // fields overlapped, the kinds, the text flag or the direction read below would change.
        row.setHandleId((1 << 28) - 2);
        row.setHasText(false);
        QCOMPARE(row.kinds(), quint8(kImage | kFile));
        QCOMPARE(row.handleId(), (1 << 28) - 2);
        QVERIFY(!row.hasText());
        QCOMPARE(row.isSent(), isSms);
        // Setting the fields a second time must replace the old values. If setKinds only added
        // bits, the image and file kinds would still be there, and the small number 3 would show
        // high bits left from the large one.
        row.setKinds(kAudio);
        row.setHandleId(3);
        row.setHasText(true);
        QCOMPARE(row.kinds(), quint8(kAudio));
        QCOMPARE(row.handleId(), 3);
        QVERIFY(row.hasText());
        QCOMPARE(row.sms(), isSms ? &r.sms.front() : nullptr);
    }
}

void TestReportModel::substring_data()
{
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("expected");
    // The match at 0 fails on the third unit, and the true one starts at 1. A search that skips
    // all it has compared would miss it.
    QTest::newRow("repeated prefix") << "aaab" << "aab" << qsizetype(0) << qsizetype(1);
    // š is U+0161 and a is U+0061, so a table indexed by the low byte takes one for the other.
    // Such a clash may shorten a skip but must not give a false hit before index 7.
    QTest::newRow("units sharing a low byte") << QStringLiteral("ša šaa aša") << "aša" << qsizetype(0) << qsizetype(7);
    // "bc" is at 1 and 4. Starting from 2 must give 4, counted from the start of the text and not
    // from `from`.
    QTest::newRow("from skips an earlier hit") << "abcabc" << "bc" << qsizetype(2) << qsizetype(4);
    QTest::newRow("needle at the very end") << "xxxxyz" << "yz" << qsizetype(0) << qsizetype(4);
    QTest::newRow("absent") << "abcabc" << "cb" << qsizetype(0) << qsizetype(-1);
    QTest::newRow("one unit") << "abc" << "c" << qsizetype(0) << qsizetype(2);
    QTest::newRow("longer than the text") << "ab" << "abc" << qsizetype(0) << qsizetype(-1);
}

void TestReportModel::substring()
{
    QFETCH(QString, haystack);
    QFETCH(QString, needle);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, expected);
    // Both strategies: the skip table, and the scan for the rarest unit.
    std::vector<quint32> counts(0x10000, 1000);
    for (QChar c : needle)
        counts[c.unicode()] = 1000;
    // Makes the last unit the rarest, with a count of 1 against 1000 for those that differ from
    // it, so a scan for it has to step back to where the needle begins. The needle must not be
    // empty.
    counts[needle.back().unicode()] = 1;
    QCOMPARE(SubstringSearch(needle).indexIn(haystack, from), expected);
    QCOMPARE(SubstringSearch(needle, counts.data(), 1'000'000).indexIn(haystack, from), expected);
    // QString's own search confirms the expected value, so a mistake in a data row cannot pass for
    // a fault of the two strategies.
    QCOMPARE(haystack.indexOf(needle, from), expected);
    // A text that holds the needle has all its pairs.
    if (expected >= 0)
        QVERIFY(PairSignature::of(haystack).mayHold(PairSignature::of(needle)));
}

void TestReportModel::pairSignature()
{
    // Random texts from a small alphabet, with a fixed seed. Few letters make repeated pairs
    // frequent, and the accented ones bring in units outside ASCII.
    std::mt19937 rng(3);
    const QString letters = QStringLiteral("abcdeéz 0129İ");
    for (int t = 0; t < 200; ++t) {
        QString text;
        for (int k = 0; k < 300; ++k)
            text += letters[int(rng() % letters.size())];
        const PairSignature whole = PairSignature::of(text);
        for (int n = 0; n < 20; ++n) {
            // Starts at 289 at the latest and takes at most 10 units, so the piece ends within the
            // 300 of the text.
            const qsizetype at = qsizetype(rng() % 290), length = qsizetype(1 + rng() % 10);
            // The one promise a signature must keep: it may say yes to a text that is not there,
            // but not no to one that is, or the search would pass over real hits.
            QVERIFY(whole.mayHold(PairSignature::of(QStringView(text).mid(at, length))));
        }
    }
    // Pairs of two texts, none across them; a builder starts afresh after each signature.
    PairSignature::Builder builder;
    builder.add(u"salut");
    builder.add(u"gare");
    const PairSignature parts = builder.take();
    QVERIFY(parts.mayHold(PairSignature::of(u"lut")) && parts.mayHold(PairSignature::of(u"are")));
    builder.add(u"x");
    // The left take() runs first and returns the signature of "x"; the right one then finds an
    // empty builder. If pairs of "salut" had been left in it, "sa" would be held.
    QVERIFY(builder.take().mayHold(PairSignature::of(u"x")) && !builder.take().mayHold(PairSignature::of(u"sa")));
    QVERIFY(!PairSignature::of(u"salut ça va").mayHold(PairSignature::of(u"9x")));
    // A single unit has no pair, so there is nothing to rule out and even an empty text may hold
    // it. One-letter searches therefore get no help from signatures.
    QVERIFY(PairSignature::of(u"").mayHold(PairSignature::of(u"x")));
}

QTEST_GUILESS_MAIN(TestReportModel)
#include "tst_report_model.moc"

// The date picker opens where the records are, not on today's month years after the last message.
void TestReportModel::pickerDay_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("from");
    QTest::addColumn<QDate>("filterFrom");
    QTest::addColumn<QDate>("filterTo");
    QTest::addColumn<QDate>("expected");

    // A null date, which stands for a bound that is not set.
    const QDate none;
    // The newest message is the first one read, so taking the last row would give 2015.
    QTest::newRow("sms: newest message, not the last in reader order")
        << "sms" << true << none << none << QDate(2019, 6, 30);
    QTest::newRow("whatsapp: its own newest") << "whatsapp" << false << none << none << QDate(2018, 2, 1);
    QTest::newRow("calls: newest call") << "calls" << true << none << none << QDate(2016, 9, 1);
    // The picker for the start opens on the start already set, ahead of both the end and the
    // newest record. Without its own bound it takes the other one, as the next two rows show, and
    // only then the records.
    QTest::newRow("the edited bound") << "sms" << true << QDate(2017, 1, 3) << QDate(2017, 5, 1) << QDate(2017, 1, 3);
    QTest::newRow("start picker on the filter end") << "sms" << true << none << QDate(2017, 5, 1) << QDate(2017, 5, 1);
    QTest::newRow("end picker on the filter start") << "sms" << false << QDate(2017, 1, 3) << none << QDate(2017, 1, 3);
    // Contacts have no dates, so neither a bound nor a record is left to open on.
    QTest::newRow("no dated record: today") << "contacts" << true << none << none << QDate::currentDate();
}

void TestReportModel::pickerDay()
{
    QFETCH(QString, category);
    QFETCH(bool, from);
    QFETCH(QDate, filterFrom);
    QFETCH(QDate, filterTo);
    QFETCH(QDate, expected);
    ReportScreenState s;
    s.setData(prepared([](BackupResult& r) {
        r.sms = {sms("2019-06-30 22:10:00", "+1", "+1", "last"), sms("2015-01-01 08:00:00", "+2", "+2", "old")};
        r.whatsapp = {wa("2018-02-01 09:00:00", "x@s.whatsapp.net", "hi")};
        r.calls = {CallRecord{"2016-09-01 10:00:00", CallDirection::Missed, "+1", "0:00", {}}};
        r.contacts = {ContactRecord{"Zoé", "+33 7", ""}};
    }));
    s.setCategory(*categoryOf(category));
    // Only valid dates are picked, so a null one leaves the bound as setData and setCategory left
    // it.
    if (filterFrom.isValid())
        s.pickFrom(filterFrom);
    if (filterTo.isValid())
        s.pickTo(filterTo);
    QCOMPARE(s.pickerDay(from), expected);
}

// Each query typed, taken back or changed under other filters answers as a model that never saw the
// queries before it; with enough text that the search runs on several threads.
void TestReportModel::typedSearchesAnswerAsAFreshOne()
{
    BackupResult r;
    std::mt19937 rng(5);
    static const char* words[] = {"paris", "pari", "par", "lyon", "gare", "train", "marie", "ami", "amis", "photo"};
    // 60,000 messages over 400 conversations make 150 in each. The running number at the end of
    // each text lets a query such as "59999" single out one message.
    for (int i = 0; i < 60'000; ++i) {
        QString text;
        for (int k = 0; k < 8; ++k)
            text += QString::fromLatin1(words[rng() % 10]) + u' ';
        text += QString::number(i);
        const QString who = QStringLiteral("+%1").arg(i % 400);
        r.sms.push_back(sms(QStringLiteral("2024-01-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), who, who,
                            text, {}, false, i % 7 == 0 ? media({"image"}) : MediaList{}));
    }
    // And one conversation long enough to be looked through in parts.
    for (int i = 0; i < 30'000; ++i) {
        QString text;
        for (int k = 0; k < 16; ++k)
            text += QString::fromLatin1(words[rng() % 10]) + u' ';
        r.sms.push_back(sms(QStringLiteral("2024-01-%1 11:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                            QStringLiteral("+long"), QStringLiteral("+long"), text + QString::number(i), {}, false,
                            i % 5 == 0 ? media({"image"}) : MediaList{}));
    }
    // Both states of each step share this one backup, so the costly preparation is done once and
    // any difference between them comes from the queries.
    const std::shared_ptr<const PreparedBackup> data(prepareBackup(std::move(r)));
    // The folded text must exceed 4,194,304 units. Should the generated data be made smaller, this
    // fails instead of letting the test go on without the large search it is meant for.
    QVERIFY(data->sms.folded.size() > (qsizetype(1) << 22));
    // The counts of units the search picks its strategy by.
    std::vector<quint32> counts(0x10000, 0);
    // Counts again, unit by unit, what the preparation has counted; the two tables must agree in
    // all 65,536 entries.
    for (QChar c : data->sms.folded)
        ++counts[c.unicode()];
    QVERIFY(data->sms.unitCounts == counts);

    ReportScreenState typed;
    typed.setData(data);
    // The order matters, as each step starts from what the one before left. "ami", "amis 7", "ami"
    // narrows and widens again; "is 12" is within "paris 12" but does not begin like it; and kinds
    // and dates change between longer and longer queries, when hits kept from the last query may
    // no longer fit.
    const std::vector<Act> steps = {
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("p")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("pa")); },
        [](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+long")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("ami")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("amis 7")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("ami")); },
        [](ReportScreenState& s) { s.pickFrom(QDate(2024, 1, 10)); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("amis 7")); },
        [](ReportScreenState& s) { s.clearDates(); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("paris 1")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("paris 12")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("paris 1")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("is 12")); },
        [](ReportScreenState& s) { s.chooseKind(QStringLiteral("image")); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("is 123")); },
        [](ReportScreenState& s) { s.pickFrom(QDate(2024, 1, 20)); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("is 1234")); },
        [](ReportScreenState& s) { s.clearDates(); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("is 12345")); },
        [](ReportScreenState& s) { s.clearQuery(); },
        [](ReportScreenState& s) { s.typeQuery(QStringLiteral("59999")); },
    };
    int matched = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i](typed);
        // The fresh state gets its filters and open key by assignment, not through the actions, so
        // it reaches the same question with no earlier query behind it.
        ReportScreenState fresh;
        fresh.setData(data);
        fresh.filters = typed.filters;
        fresh.openKey = typed.openKey;
        const QString answer = describe(typed);
        QVERIFY2(answer == describe(fresh), qPrintable(QStringLiteral("step %1").arg(i)));
        // The open thread holds what looking at each of its messages finds.
        if (const Convo* open = typed.openConvo()) {
            // matchesThread is given the folded query, whereas threadRows takes it as typed.
            // Passing the raw one here would miss capitals.
            const QString q = searchFold(typed.filters.query);
            std::vector<qint32> each;
            for (qint32 row : *open->rowIndex)
                if (typed.model.matchesThread(*open, q, open->set->rows[size_t(row)]))
                    each.push_back(row);
            QVERIFY2(*typed.model.threadRows(*open, typed.filters.query) == each,
                     qPrintable(QStringLiteral("step %1").arg(i)));
        }
        // The conversations listed are those whose title, key or one message holds the search.
        ReportFilters all = typed.filters;
        // With only the query removed, the kind and dates still hold, so convos() gives the
        // candidates that the search had to choose from.
        all.query.clear();
        const QString q = searchFold(typed.filters.query);
        QStringList expected;
        // The fresh model is asked, not the typed one: a query-less question in between could
        // replace what the typed model has kept and weaken the next step.
        for (const Convo* c : fresh.model.convos(all)) {
            // An empty query is contained in any text, so after clearQuery() all candidates are
            // expected. The title belongs to the filtered conversation, while the key is read from
            // the base it was made from.
            bool holds = c->foldedTitle.contains(q) || data->sms.convos[size_t(c->base)].foldedKey.contains(q);
            for (size_t k = 0; k < c->rowIndex->size() && !holds; ++k)
                holds = data->sms.foldedText((*c->rowIndex)[k]).contains(q);
            if (holds)
                expected << c->key;
        }
        QStringList listed;
        for (const Convo* c : typed.convos())
            listed << c->key;
        QVERIFY2(listed == expected, qPrintable(QStringLiteral("step %1").arg(i)));
        matched += !typed.convos().empty();
    }
    // Two empty lists are equal too, so more than 8 of the 21 steps have to list something for the
    // comparisons to mean anything.
    QVERIFY(matched > 8);
}
