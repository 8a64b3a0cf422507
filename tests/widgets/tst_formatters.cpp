/*
 * Checks the text made for sizes, ages, dates and counts, row by row, in several languages. The
 * language is shared state set through l10n::setTr, so a test sets it before it formats, and
 * cleanup puts French back after each row. Expected values with local times hold only while the
 * process runs in the Paris time zone.
 */
#include "l10n/Catalog.h"
#include "widgets/Formatters.h"

#include <QtTest>

namespace {

void useLanguage(const QString& code)
{
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(code)));
}

// The result is in Qt::LocalTime, so it is Paris time only through the time zone of the process.
QDateTime paris(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

}

// Runs with TZ=Europe/Paris (the test runner fixes it).
class TestFormatters : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { useLanguage(QStringLiteral("fr")); }

    void gigabytes_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en 1e9") << "en" << qint64(1'000'000'000) << "1.0 GB";
        QTest::newRow("fr 1e9") << "fr" << qint64(1'000'000'000) << "1,0 Go";
        // 12,345,678,901 bytes are 12.3 GB, shown without a decimal, while 1.0 GB above keeps one.
        QTest::newRow("en 12.3e9") << "en" << qint64(12'345'678'901) << "12 GB";
        QTest::newRow("fr 12.3e9") << "fr" << qint64(12'345'678'901) << "12 Go";
        // The unit follows from the byte count before rounding: 999.999999 MB is still below one
        // gigabyte, so it stays in MB and rounds to 1000.
        QTest::newRow("en just below 1e9") << "en" << qint64(999'999'999) << "1000 MB";
        QTest::newRow("fr just below 1e9") << "fr" << qint64(999'999'999) << "1000 Mo";
        QTest::newRow("en zero") << "en" << qint64(0) << "0 MB";
        QTest::newRow("fr zero") << "fr" << qint64(0) << "0 Mo";
        // 1.25 and 2.25 are exact in binary, so these rows tell the rounding rules apart: half to
        // even would give 1.2 and 2.2, not 1.3 and 2.3.
        QTest::newRow("en half rounds up") << "en" << qint64(1'250'000'000) << "1.3 GB";
        QTest::newRow("de half rounds up") << "de" << qint64(2'250'000'000) << "2,3 GB";
        QTest::newRow("en large no grouping") << "en" << qint64(2'048'000'000'000) << "2048 GB";
    }

    void gigabytes()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(tw::fmtGb(bytes), expected);
    }

    void ago_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDateTime afterMidnight = paris(2024, 6, 10, 0, 5);
        // Calendar days count, not hours: only 15 minutes lie between the two times, but midnight
        // is among them.
        QTest::newRow("late yesterday") << "2024-06-09 23:50:00" << afterMidnight << "yesterday";
        QTest::newRow("earlier today") << "2024-06-10 00:01:00" << afterMidnight << "today";
        QTest::newRow("future") << "2024-06-12 10:00:00" << afterMidnight << "today";
        // 22:30 UTC on 8 June is 00:30 on 9 June in Paris, one day before the 10th. Without the
        // conversion it would be two days.
        QTest::newRow("utc converted to local") << "2024-06-08T22:30:00Z" << afterMidnight << "yesterday";
        QTest::newRow("two days") << "2024-06-08" << afterMidnight << "2 days ago";
        QTest::newRow("29 days") << "2024-05-12 12:00:00" << afterMidnight << "29 days ago";
        // Months begin at 30 days, and a started one does not count: 30 and 45 days both give 1
        // month.
        QTest::newRow("30 days") << "2024-05-11 12:00:00" << afterMidnight << "1 month ago";
        QTest::newRow("45 days") << "2024-04-26 09:00:00" << afterMidnight << "1 month ago";
        // 364 days hold twelve times 30 days with 4 left over, so the text says 12 months and not
        // yet 1 year.
        QTest::newRow("364 days") << "2023-06-12" << afterMidnight << "12 months ago";
        QTest::newRow("400 days") << "2023-05-07 09:00:00" << afterMidnight << "1 year ago";
        // The night of 30 to 31 March 2024 has 23 hours in Paris.
        QTest::newRow("across spring forward") << "2024-03-29 12:00:00" << paris(2024, 3, 31, 12, 0) << "2 days ago";
        // Text that is no date gives an empty string here, whereas fmtDate hands it back as it
        // came.
        QTest::newRow("not a date") << "soon" << afterMidnight << "";
        QTest::newRow("empty") << "" << afterMidnight << "";
    }

    void ago()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(tw::fmtAgo(text, now), expected);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << "2024-03-05 14:07:00" << true << "Mar 5, 2024 at 14:07";
        QTest::newRow("fr") << "fr" << "2024-03-05 14:07:00" << true << u"5 mars 2024 \u00E0 14:07"_qs;
        QTest::newRow("de") << "de" << "2024-03-05 14:07:00" << true << u"5. M\u00E4rz 2024 um 14:07"_qs;
        QTest::newRow("pt date only") << "pt" << "2024-03-05 14:07:00" << false << "5 de mar. de 2024";
        // Paris is one hour ahead of UTC in early March, so 23:30 becomes 00:30 and the day moves
        // on to the 6th.
        QTest::newRow("utc to local") << "en" << "2024-03-05T23:30:00Z" << true << "Mar 6, 2024 at 00:30";
        // 10:00 at +05:30 is 04:30 UTC and so 05:30 in Paris; the six digits of the fraction must
        // not stop the parsing.
        QTest::newRow("fraction and offset") << "en" << "2024-03-05T10:00:00.123456+05:30" << true
                                             << "Mar 5, 2024 at 05:30";
        QTest::newRow("not a date") << "en" << "yesterday-ish" << true << "yesterday-ish";
        QTest::newRow("empty") << "en" << "" << true << "";
    }

    void dates()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(bool, withTime);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(tw::fmtDate(text, withTime), expected);
    }

    void daysAndTimesKeepTheirOwnZone()
    {
        // 23:30 UTC is already the next day in Paris; these formatters do not convert.
        const QDateTime utc(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(tw::fmtDayShort(utc), QStringLiteral("3/5/2024"));
        QCOMPARE(tw::fmtDayLong(utc), QStringLiteral("Tuesday, March 5, 2024"));
        QCOMPARE(tw::fmtTime(utc), QStringLiteral("23:30"));
        useLanguage(QStringLiteral("fr"));
        QCOMPARE(tw::fmtDayShort(utc), QStringLiteral("05/03/2024"));
        QCOMPARE(tw::fmtDayLong(utc), QStringLiteral("mardi 5 mars 2024"));
    }

    void counts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << qint64(1234567) << "1,234,567";
        // French groups digits with U+202F, a narrow no-break space, written as an escape because
        // it looks like a plain space.
        QTest::newRow("fr") << "fr" << qint64(1234567) << u"1\u202F234\u202F567"_qs;
        QTest::newRow("de") << "de" << qint64(1234567) << "1.234.567";
        // Spanish leaves a four-digit number ungrouped, so the separator does not simply appear
        // from 1000 on.
        QTest::newRow("es four digits") << "es" << qint64(1234) << "1234";
    }

    void counts()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(tw::fmtCount(value), expected);
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
