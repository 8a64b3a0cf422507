/*
 * Checks the text made from Apple timestamps, which count from 2001-01-01 UTC, and the conversion
 * of Unix seconds to local civil time. Results depend on the process-wide TZ variable, so the
 * data-driven tests set their zone before converting, and cleanup() puts Paris back after each
 * row. The zone-change test takes the system's localtime_r as its reference, and the round-trip
 * test runs in the zone that cleanup() left.
 */
#include "platform/LocalTime.h"
#include "formats/AppleTime.h"

#include <QtTest>

#include <ctime>

namespace {

void useZone(const QByteArray& tz)
{
    // The C library takes up the new TZ at tzset(); setting the variable alone could leave the
    // former zone in use.
    qputenv("TZ", tz);
    tzset();
}

}

class TestAppleTime : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { useZone("Europe/Paris"); }

    void recordDateText_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<tw::SqlValue>("value");
        QTest::addColumn<QString>("expected");
        const QList<QByteArray> zones = {"Europe/Paris", "UTC"};
        for (const QByteArray& tz : zones) {
            const bool paris = tz == "Europe/Paris";
            auto row = [&](const char* name, tw::SqlValue v, const char* parisText, const char* utcText) {
                QTest::addRow("%s %s", tz.constData(), name) << tz << v << QString::fromUtf8(paris ? parisText : utcText);
            };
            // Null, zero and text that is not a number give an empty string, not the first second
            // of 2001.
            row("none", tw::SqlValue(), "", "");
            row("zero", qint64(0), "", "");
            row("text zero", u"0"_qs, "", "");
            row("text abc", u"abc"_qs, "", "");
            // 700000000 + 978307200 = 1678307200 Unix seconds, which is 20:26:40 UTC and one hour
            // later on a Paris winter clock.
            row("seconds", qint64(700000000), "2023-03-08 21:26:40", "2023-03-08 20:26:40");
            row("seconds as text", u"700000000"_qs, "2023-03-08 21:26:40", "2023-03-08 20:26:40");
            // The same instant times 10^9: nothing but the size of the number tells the unit.
            row("nanoseconds", qint64(700000000000000000), "2023-03-08 21:26:40", "2023-03-08 20:26:40");
            row("real with fraction", 700000000.999, "2023-03-08 21:26:40", "2023-03-08 20:26:40");
            row("minus one", qint64(-1), "2001-01-01 00:59:59", "2000-12-31 23:59:59");
            // The value is rounded to milliseconds and then cut to the second: 0.9 stays at 900
            // ms, while 0.9996 in the next row becomes 1000 ms and carries.
            row("fraction not carried", 0.9, "2001-01-01 01:00:00", "2001-01-01 00:00:00");
            row("ms rounding carries", 0.9996, "2001-01-01 01:00:01", "2001-01-01 00:00:01");
            row("before 1970", -1e9, "1969-04-24 23:13:20", "1969-04-24 22:13:20");
            // 2024-03-31 01:00 UTC: Paris moves from +1 to +2.
            row("just before spring change", 733539599.0, "2024-03-31 01:59:59", "2024-03-31 00:59:59");
            // Paris clocks jump from 02:00 to 03:00, so one second more moves the local text by an
            // hour and a second.
            row("at spring change", 733539600.0, "2024-03-31 03:00:00", "2024-03-31 01:00:00");
            // 2024-10-27 01:00 UTC: back to +1; the local hour 02:xx happens twice.
            row("before autumn change", 751681800.0, "2024-10-27 02:30:00", "2024-10-27 00:30:00");
            // One hour after the row above, yet the Paris text is the same; the UTC text tells the
            // two apart.
            row("after autumn change", 751685400.0, "2024-10-27 02:30:00", "2024-10-27 01:30:00");
            row("year padded", -63000000000.0, "", "0004-08-11 08:00:00");
            row("infinite", std::numeric_limits<double>::infinity(), "", "");
            row("not a number", std::numeric_limits<double>::quiet_NaN(), "", "");
            row("beyond the representable range", -8.7e12, "", "");
        }
    }

    void recordDateText()
    {
        QFETCH(QByteArray, tz);
        QFETCH(tw::SqlValue, value);
        QFETCH(QString, expected);
        useZone(tz);
        // The literal makes this a comparison of contents, where two char pointers would compare
        // addresses. Skipping here keeps the row's empty Paris text from being compared.
        if (QTest::currentDataTag() == QByteArrayLiteral("Europe/Paris year padded"))
            QSKIP("the zone's mean-time offset of year 4 depends on the tz database build");
        QCOMPARE(tw::appleTime(value), expected);
    }

    // The cached zone offset must agree with the system's conversion at every instant, including the
    // minutes around each change and zones whose changes are not on the hour.
    void localTimeFollowsTheSystemAcrossZoneChanges_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("from");
        QTest::addRow("Paris spring") << QByteArray("Europe/Paris") << qint64(1711843200);
        QTest::addRow("Paris autumn") << QByteArray("Europe/Paris") << qint64(1729987200);
        QTest::addRow("Lord Howe half-hour change") << QByteArray("Australia/Lord_Howe") << qint64(1712415600);
        // The offset goes from +5:30 to +5:45 half an hour after this start.
        QTest::addRow("Kathmandu offset change 1986") << QByteArray("Asia/Kathmandu") << qint64(504900000);
    }

    void localTimeFollowsTheSystemAcrossZoneChanges()
    {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, from);
        useZone(tz);
        // 37 shares no factor with 60, so the samples fall on changing seconds of the minute
        // instead of the same few.
        for (qint64 s = from; s < from + 2 * 86400; s += 37) {
            const time_t t = time_t(s);
            std::tm tm{};
            QVERIFY(localtime_r(&t, &tm));
            const auto c = tw::localCivilTime(s);
            QVERIFY(c);
            const QString got = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                    .arg(c->year).arg(c->month).arg(c->day).arg(c->hour).arg(c->minute).arg(c->second);
            // std::tm counts years from 1900 and months from 0.
            const QString want = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                     .arg(tm.tm_year + 1900).arg(tm.tm_mon + 1).arg(tm.tm_mday)
                                     .arg(tm.tm_hour).arg(tm.tm_min).arg(tm.tm_sec);
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("at %1: %2 instead of %3").arg(s).arg(got, want)));
        }
    }

    // The date text round-trips through the parse the explorer applies to it.
    void dateTextParsesBackToTheSameInstant()
    {
        // This is 04:02:05 UTC and 06:02:05 in Paris, well clear of the change, so the local time
        // names a single instant.
        const double stamp = 733539600.0 + 3 * 3600 + 125;
        const QString text = tw::appleTime(stamp);
        QString iso = text;
        // Position 10 is the space between date and time. The text carries no zone, so
        // fromString() reads it as local time, and TZ must not change between the two conversions.
        iso[10] = u'T';
        const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODate);
        QVERIFY(parsed.isValid());
        QCOMPARE(parsed.toSecsSinceEpoch(), qint64(stamp) + tw::kAppleEpochOffset);
    }
};

QTEST_GUILESS_MAIN(TestAppleTime)
#include "tst_appletime.moc"
