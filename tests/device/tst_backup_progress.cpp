/*
 * Feeds raw tool output, chunk by chunk, into a fresh BackupProgress for each row and compares the
 * percentages returned by feed, joined in order, with the expected list. The rows fix how lines
 * are assembled across chunks, which lines count as overall progress and which values are dropped
 * or clamped.
 */
#include "device/BackupProgress.h"

#include <QtTest>

using tw::device::BackupProgress;

class TestBackupProgress : public QObject {
    Q_OBJECT
private slots:
    void reportsRisingOverallPercentages_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<int>>("reported");
        const QByteArray bar = "[==================================================]";
        QTest::newRow("bar, blanks, percent, word") << QList<QByteArray>{bar + "  45% Finished\n"} << QList<int>{45};
        QTest::newRow("repeat and lower ignored")
            << QList<QByteArray>{bar + "  45% Finished\n" + bar + "  45% Finished\n" + bar + "  44% Finished\n"}
            << QList<int>{45};
        QTest::newRow("bracket right before 100") << QList<QByteArray>{"]100%\n"} << QList<int>{100};
        QTest::newRow("clamped at 100") << QList<QByteArray>{"]999%\n"} << QList<int>{100};
        QTest::newRow("no bracket") << QList<QByteArray>{"45%\n"} << QList<int>{};
        // 0 counts as a first value, so it must not be mistaken for one already reported.
        QTest::newRow("zero is reported") << QList<QByteArray>{"[] 0% Finished\n"} << QList<int>{0};
        QTest::newRow("line split over chunks")
            << QList<QByteArray>{"[==]  4", "5% Fin", "ished\n"} << QList<int>{45};
        QTest::newRow("carriage return alone ends a line") << QList<QByteArray>{"\r[=] 10% Finished\r"} << QList<int>{10};
        QTest::newRow("mixed separators") << QList<QByteArray>{"\r[=] 5% Finished\r\n[=] 7% Finished\n\r"} << QList<int>{5, 7};
        QTest::newRow("last piece without separator never examined")
            << QList<QByteArray>{"[=] 10% Finished\n[=] 20% Finished"} << QList<int>{10};
        // The 40 and 100 come with sizes in parentheses and belong to one batch. Had that 100 been
        // taken, the later 12 would be dropped as lower than the highest value so far.
        QTest::newRow("per-batch lines ignored")
            << QList<QByteArray>{"[=]   8% Finished\n",
                                 "\r[==]  40% (20.0 MB/49.9 MB)     \r[=====] 100% (49.9 MB/49.9 MB)     ",
                                 "\r[=]  12% Finished\n"}
            << QList<int>{8, 12};
        QTest::newRow("file names in any encoding")
            << QList<QByteArray>{"Sending '\xe9t\xe9.jpg' ...\n[=] 30% Finished\n"} << QList<int>{30};
    }
    void reportsRisingOverallPercentages()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, reported);
        // One parser serves all chunks of a row, because the unfinished line and the last reported
        // value carry over from call to call.
        BackupProgress progress;
        QList<int> seen;
        for (const QByteArray& chunk : chunks)
            seen += progress.feed(chunk);
        QCOMPARE(seen, reported);
    }
};

QTEST_GUILESS_MAIN(TestBackupProgress)
#include "tst_backup_progress.moc"
