/*
 * Compares tables, rows and file names made from the shared sample backup with fixed expected
 * texts. Each test with a matching _data method runs once for every row declared there. The
 * expected texts depend on the message catalogue installed through l10n::setTr, which the whole
 * process shares: English is set before the first test, and the test that changes it puts it back.
 */
#include "exports/ExportTable.h"
#include "exports/RecordLabels.h"
#include "l10n/Catalog.h"
#include "support/ExportFixtures.h"

#include <QtTest>

using namespace tw;
using namespace tw::exports;

namespace {

// Builds a selection of a whole category by listing the indices 0 to n - 1 in backup order, so
// three records give {0, 1, 2}. An empty category gives a selection without records.
ExportSelection all(const BackupResult& r, Category c)
{
    qsizetype n = 0;
    switch (c) {
    case Category::Sms: n = qsizetype(r.sms.size()); break;
    case Category::Whatsapp: n = qsizetype(r.whatsapp.size()); break;
    case Category::Calls: n = qsizetype(r.calls.size()); break;
    case Category::Contacts: n = qsizetype(r.contacts.size()); break;
    case Category::Notes: n = qsizetype(r.notes.size()); break;
    case Category::Calendar: n = qsizetype(r.calendar.size()); break;
    case Category::Safari: n = qsizetype(r.safari.size()); break;
    case Category::Photos: n = qsizetype(r.photos.size()); break;
    }
    ExportSelection s{c, {}};
    for (qint32 i = 0; i < n; ++i)
        s.records.push_back(i);
    return s;
}

}

class TestExportTable : public QObject {
    Q_OBJECT
private slots:
    // Labels and words such as "received" come from the catalogue, so it has to be set before any
    // test compares them.
    void initTestCase() { l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en")))); }

    void labels_data()
    {
        // The category travels as an int and is cast back in the test. QFETCH must name the same
        // type as addColumn, or Qt Test aborts the run.
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("sms") << int(Category::Sms) << QStringList{"Date", "Direction", "Contact", "Message"};
        QTest::newRow("whatsapp") << int(Category::Whatsapp) << QStringList{"Date", "Direction", "Conversation", "Message"};
        QTest::newRow("calls") << int(Category::Calls) << QStringList{"Date", "Direction", "Number", "Duration"};
        QTest::newRow("contacts") << int(Category::Contacts) << QStringList{"Name", "Phones", "Emails"};
        QTest::newRow("notes") << int(Category::Notes) << QStringList{"Modified", "Title", "Content"};
        QTest::newRow("calendar") << int(Category::Calendar) << QStringList{"Start", "Event", "Location"};
        QTest::newRow("safari") << int(Category::Safari) << QStringList{"Date", "Title", "URL"};
        QTest::newRow("photos") << int(Category::Photos) << QStringList{"Taken on", "File", "Type", "GPS"};
    }
    void labels()
    {
        QFETCH(int, category);
        QFETCH(QStringList, labels);
        const BackupResult r = test::exportSample();
        const ExportTable t = exportTable(r, all(r, Category(category)));
        QCOMPARE(t.labels, labels);
        // A value that is absent must still take up a cell, or the cells after it would stand
        // under the wrong label.
        for (const QStringList& row : t.rows)
            QCOMPARE(row.size(), labels.size());
    }

    void cells_data()
    {
        // The index is the record's position within its category in the sample, so reordering the
        // sample's records changes what these rows expect.
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("named sender, direction label")
            << int(Category::Sms) << 0 << QStringList{"2024-03-01 09:00:00", "received", "Élise Martin (+33612345678)", "Café à 10 € ?"};
        QTest::newRow("sent") << int(Category::Sms) << 1
                              << QStringList{"2024-03-01 09:05:00", "sent", "Élise Martin (+33612345678)", "Oui, \"le\" grand"};
        QTest::newRow("voice only") << int(Category::Sms) << 2
                                    << QStringList{"2024-03-01 09:06:00", "received", "Élise Martin (+33612345678)", "Voice message"};
        // The cell holds the message exactly, with its leading equals sign and quotes: exportCells
        // adds no escaping.
        QTest::newRow("own text with a photo")
            << int(Category::Sms) << 3 << QStringList{"2024-03-01 09:07:00", "received", "Élise Martin (+33612345678)", "=HYPERLINK(\"x\")"};
        // The blanks at both ends of the message are kept as well.
        QTest::newRow("no name: the number alone")
            << int(Category::Sms) << 4 << QStringList{"2024-03-02 18:00:00", "received", "+4915112345678", " ★ top "};
        QTest::newRow("whatsapp photo only")
            << int(Category::Whatsapp) << 1 << QStringList{"2024-04-10 20:01:00", "sent", "Team / Plans: Summer", "Photo"};
        // The last cell of a call is a bare number without a unit, and a missed call gives "0",
        // not an empty cell.
        QTest::newRow("missed call of a named number")
            << int(Category::Calls) << 0 << QStringList{"2024-05-01 08:00:00", "missed", "Élise Martin (+33612345678)", "0"};
        QTest::newRow("outgoing call") << int(Category::Calls) << 1 << QStringList{"2024-05-02 08:00:00", "outgoing", "+4915112345678", "125"};
        // A missing name gets a placeholder, but a missing address stays an empty cell, which
        // keeps the row at three cells.
        QTest::newRow("contact without a name") << int(Category::Contacts) << 1 << QStringList{"(no name)", "+4915112345678", ""};
        QTest::newRow("untitled note") << int(Category::Notes) << 0 << QStringList{"2024-06-01 12:00:00", "(untitled)", "@ home: list, of, things"};
        QTest::newRow("video") << int(Category::Photos) << 1 << QStringList{"2024-09-02 15:00:00", "IMG_0002.MOV", "Video", ""};
    }
    void cells()
    {
        QFETCH(int, category);
        QFETCH(int, index);
        QFETCH(QStringList, cells);
        QCOMPARE(exportCells(test::exportSample(), Category(category), index), cells);
    }

    // Rows follow the order of the indices, not the dates: {2, 0} puts the call of 3 May before
    // that of 1 May.
    void selectionOrderIsKept()
    {
        const BackupResult r = test::exportSample();
        const ExportTable t = exportTable(r, {Category::Calls, {2, 0}});
        QCOMPARE(t.rows.size(), size_t(2));
        QCOMPARE(t.rows[0][0], QStringLiteral("2024-05-03 08:00:00"));
        QCOMPARE(t.rows[1][0], QStringLiteral("2024-05-01 08:00:00"));
    }

    void names_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // The category's name and the title are joined by an underscore, and each run of
        // separators in the title becomes a single one: " / " and ": " give one each.
        QTest::newRow("slash and colon") << int(Category::Whatsapp) << "Team / Plans: Summer" << "WhatsApp_Team_Plans_Summer";
        QTest::newRow("backslash, tab, line break") << int(Category::Sms) << "a\\b\t\nc" << "Messages_a_b_c";
        // Two blanks, a colon, a slash and a blank are five characters but one run, so one
        // underscore. The accent and the apostrophe stay.
        QTest::newRow("mixed run is one") << int(Category::Calls) << "Élise's  :/ iPhone" << "Calls_Élise's_iPhone";
        // An empty title still leaves the joining underscore at the end.
        QTest::newRow("no conversation") << int(Category::Sms) << "" << "Messages_";
    }
    void names()
    {
        QFETCH(int, category);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(exportName(Category(category), title), name);
    }

    void languageFollowsTheCatalog()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("fr"))));
        // The table is built after the switch, because labels and words are taken from the
        // catalogue current at that time.
        const BackupResult r = test::exportSample();
        const ExportTable t = exportTable(r, {Category::Calls, {0}});
        QCOMPARE(t.labels.first(), l10n::tr().reportColDate());
        QCOMPARE(t.rows[0][1], QStringLiteral("manqué"));
        QCOMPARE(exportName(Category::Calls, "x"), QStringLiteral("Appels_x"));
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }
};

// This main creates only a core application, so nothing tested here may need fonts, windows or a
// display.
QTEST_GUILESS_MAIN(TestExportTable)
#include "tst_export_table.moc"
