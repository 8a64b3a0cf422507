/*
 * Checks the CSV export at three levels: single cells through csvField(), whole tables through
 * csvBytes() and files through writeCsvFile(). Expected tables are spelled out with lines(), and
 * first() picks records from the sample backup. A table built whole in memory and rows made while
 * the file is written must give the same bytes.
 */
#include "exports/CsvWriter.h"
#include "l10n/Catalog.h"
#include "support/ExportFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;
using namespace tw::exports;

namespace {

// Selects records 0 to n - 1 of a category; n = 0 leaves the list empty, which gives a table of
// labels alone.
ExportSelection first(Category c, qint32 n)
{
    ExportSelection s{c, {}};
    for (qint32 i = 0; i < n; ++i)
        s.records.push_back(i);
    return s;
}

// Builds expected bytes: a UTF-8 byte order mark, then the lines joined by CR LF with none after
// the last, so two lines hold one break. A bare \n inside a line stays as it is, as a line feed
// within a quoted field.
QByteArray lines(std::initializer_list<const char*> list)
{
    QByteArray out = "\xEF\xBB\xBF";
    bool firstLine = true;
    for (const char* l : list) {
        if (!firstLine)
            out += "\r\n";
        out += l;
        firstLine = false;
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestCsv : public QObject {
    Q_OBJECT
private slots:
    // The expected tables hold English labels and placeholders such as "(no name)", so the
    // language is fixed before any of them is made.
    void initTestCase() { l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en")))); }

    // Two rules meet here. A comma, a quote, a line break or a blank at either end puts the field
    // in quotes, with inner quotes doubled. A cell that a spreadsheet could take for a formula
    // gets an apostrophe first, inside the quotes, so =A1,B1 becomes "'=A1,B1".
    void fields_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "hello" << "hello";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("non-ASCII") << "Café ★ €" << "Café ★ €";
        QTest::newRow("inner blank") << "a b" << "a b";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("double quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return inside") << "a\rb" << "\"a\rb\"";
        QTest::newRow("leading blank") << " a" << "\" a\"";
        QTest::newRow("trailing blank") << "a " << "\"a \"";
        QTest::newRow("formula") << "=1+2" << "'=1+2";
        QTest::newRow("at sign") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("plus with letters") << "+cmd|' /C calc'!A0" << "'+cmd|' /C calc'!A0";
        QTest::newRow("minus with letters") << "-2+3+cmd" << "'-2+3+cmd";
        // With the apostrophe in front the tab no longer leads the field, so no quotes are
        // expected; the carriage return below is quoted wherever it stands.
        QTest::newRow("leading tab, then quoted for the blank") << "\t=1" << "'\t=1";
        QTest::newRow("leading carriage return") << "\r=1" << "\"'\r=1\"";
        QTest::newRow("formula with a comma") << "=A1,B1" << "\"'=A1,B1\"";
        // A leading plus or minus is kept bare when the rest reads as a phone number or a plain
        // number. A second sign, a slash, a letter or the lack of digits brings the apostrophe:
        // -12.5 stays, -2+3 becomes '-2+3.
        QTest::newRow("phone number") << "+33 6 12 34 56 78" << "+33 6 12 34 56 78";
        QTest::newRow("phone number in parentheses") << "+49 (151) 12 34" << "+49 (151) 12 34";
        QTest::newRow("phone list of one sign") << "+33 6 12, 06 12" << "\"+33 6 12, 06 12\"";
        QTest::newRow("sum after the sign") << "-2+3" << "'-2+3";
        QTest::newRow("sum to zero") << "-1+1" << "'-1+1";
        QTest::newRow("difference") << "+1-1" << "'+1-1";
        QTest::newRow("quotient") << "-1/2" << "'-1/2";
        QTest::newRow("phone list with a second sign") << "+33 6 12, +49 151" << "\"'+33 6 12, +49 151\"";
        QTest::newRow("negative number") << "-12.5" << "-12.5";
        QTest::newRow("lone minus") << "-" << "'-";
    }
    void fields()
    {
        QFETCH(QString, cell);
        QFETCH(QString, field);
        QCOMPARE(csvField(cell), field);
    }

    void golden_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("sms") << int(Category::Sms) << 5
                             << lines({"Date,Direction,Contact,Message",
                                       "2024-03-01 09:00:00,received,Élise Martin (+33612345678),Café à 10 € ?",
                                       "2024-03-01 09:05:00,sent,Élise Martin (+33612345678),\"Oui, \"\"le\"\" grand\"",
                                       "2024-03-01 09:06:00,received,Élise Martin (+33612345678),Voice message",
                                       "2024-03-01 09:07:00,received,Élise Martin (+33612345678),\"'=HYPERLINK(\"\"x\"\")\"",
                                       "2024-03-02 18:00:00,received,+4915112345678,\" ★ top \""});
        QTest::newRow("whatsapp") << int(Category::Whatsapp) << 2
                                  << lines({"Date,Direction,Conversation,Message",
                                            "2024-04-10 20:00:00,received,Team / Plans: Summer,\"line one\nline two\"",
                                            "2024-04-10 20:01:00,sent,Team / Plans: Summer,Photo"});
        QTest::newRow("calls") << int(Category::Calls) << 3
                               << lines({"Date,Direction,Number,Duration", "2024-05-01 08:00:00,missed,Élise Martin (+33612345678),0",
                                         "2024-05-02 08:00:00,outgoing,+4915112345678,125", "2024-05-03 08:00:00,incoming,-1,12"});
        QTest::newRow("contacts") << int(Category::Contacts) << 2
                                  << lines({"Name,Phones,Emails",
                                            "Élise Martin,\"+33 6 12 34 56 78, 06 12 34 56 78\",elise@example.org",
                                            "(no name),+4915112345678,"});
        QTest::newRow("notes") << int(Category::Notes) << 1
                               << lines({"Modified,Title,Content", "2024-06-01 12:00:00,(untitled),\"'@ home: list, of, things\""});
        QTest::newRow("calendar") << int(Category::Calendar) << 1
                                  << lines({"Start,Event,Location", "2024-07-14 10:00:00,Défilé,\"Champs-Élysées, Paris\""});
        QTest::newRow("safari") << int(Category::Safari) << 1
                                << lines({"Date,Title,URL", "2024-08-01 21:00:00,Recherche,\"https://example.org/?q=a,b\""});
        QTest::newRow("photos") << int(Category::Photos) << 2
                                << lines({"Taken on,File,Type,GPS", "2024-09-01 15:00:00,IMG_0001.HEIC,Photo,\"48.85, 2.35\"",
                                          "2024-09-02 15:00:00,IMG_0002.MOV,Video,"});
        QTest::newRow("labels only") << int(Category::Calls) << 0 << lines({"Date,Direction,Number,Duration"});
    }
    void golden()
    {
        QFETCH(int, category);
        QFETCH(int, count);
        QFETCH(QByteArray, bytes);
        // The result is shared because exportRows() makes its rows during the write and needs the
        // backup until then; exportTable() only gets a reference.
        const auto r = std::make_shared<const BackupResult>(test::exportSample());
        QCOMPARE(csvBytes(exportTable(*r, first(Category(category), count))), bytes);
        // Rows made one at a time as the file is written give the same bytes.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("streamed.csv"));
        QString error;
        QVERIFY2(writeCsvFile(path, exportRows(r, first(Category(category), count)), &error), qPrintable(error));
        QCOMPARE(readAll(path), bytes);
    }

    void bigTableStreamsWhole()
    {
        ExportTable t{{"a", "b"}, {}};
        for (int i = 0; i < 20000; ++i)
            t.rows.push_back({QString::number(i), QStringLiteral("é,%1").arg(i)});
        const QByteArray bytes = csvBytes(t);
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows, and "a" is one.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "a,b\r\n0,\"é,0\"\r\n"));
        QVERIFY(bytes.endsWith("\r\n19999,\"é,19999\""));
        // 20,000 rows and the label line make 20,001 lines, hence 20,000 breaks between them.
        QCOMPARE(bytes.count("\r\n"), 20000);
    }

    // The old file is far longer than the new one, so a write that kept its tail would show in the
    // comparison. The listing includes hidden files, so a temporary file left beside the target
    // fails the test too.
    void fileReplacesTheOldOneWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Calls_x.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();
        const ExportTable t = exportTable(test::exportSample(), first(Category::Calls, 3));
        QString error;
        QVERIFY(writeCsvFile(path, t, &error));
        QCOMPARE(readAll(path), csvBytes(t));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Calls_x.csv"});
    }

    // The folder "missing" is never created, so the file can't be opened; the call must return
    // false and fill in error.
    void failedWriteSaysWhyAndLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/x.csv"));
        QString error;
        QVERIFY(!writeCsvFile(path, ExportTable{{"a"}, {{"1"}}}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
