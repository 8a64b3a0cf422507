/*
 * Checks a time that is held either as one packed number or as the text it came with. Whatever the
 * form, text() must give back exactly what went in, and order and equality must be those of the
 * texts. digits() tells the forms apart: it is negative when the text was not packed.
 */
#include "records/MessageTime.h"

#include <QtTest>

using tw::MessageTime;

class TestMessageTime : public QObject {
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("packed");
        QTest::newRow("reader form") << "2024-03-01 10:05:09" << true;
        QTest::newRow("year 0") << "0000-01-01 00:00:00" << true;
        // Packing asks only for digits in the right places, not for a date that exists, and the
        // text still comes back unchanged.
        QTest::newRow("digits out of range") << "9999-99-99 99:99:99" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("T as separator") << "2024-03-01T10:05:09" << false;
        QTest::newRow("with a zone") << "2024-03-01 10:05:09Z" << false;
        QTest::newRow("five-digit year") << "12024-03-01 10:05:09" << false;
        QTest::newRow("negative year") << "-0005-03-01 10:05:09" << false;
        QTest::newRow("no seconds") << "2024-03-01 10:05" << false;
        QTest::newRow("letter among digits") << "2024-03-0x 10:05:09" << false;
        // U+0669 is a digit to Unicode, but packed as a 9 it would come back as ASCII and change
        // the text.
        QTest::newRow("non-ASCII digit") << u"2024-03-01 10:05:0\u0669"_qs << false;
    }
    void text()
    {
        QFETCH(QString, text);
        QFETCH(bool, packed);
        const MessageTime t(text);
        QCOMPARE(t.text(), text);
        QCOMPARE(t.isEmpty(), text.isEmpty());
        QCOMPARE(t.digits() >= 0, packed);
        // Copies and moves keep the text, and leave the source as it was or empty.
        MessageTime copy(t);
        QCOMPARE(copy.text(), text);
        MessageTime assigned;
        assigned = copy;
        QCOMPARE(assigned.text(), text);
        MessageTime moved(std::move(copy));
        QCOMPARE(moved.text(), text);
        QVERIFY(copy.isEmpty());
        QVERIFY(moved == t);
        QVERIFY(moved == text);
    }

    void digits()
    {
        // The fields follow one another, year first: 2024, 03, 01, 10, 05, 09. Comparing two such
        // numbers thus compares the times.
        QCOMPARE(MessageTime(u"2024-03-01 10:05:09"_qs).digits(), 20240301100509LL);
    }

    void order()
    {
        // Times order as their texts do, whatever form each is held in.
        const QStringList texts = {u""_qs, u"2023-12-31 23:59:59"_qs, u"2024-03-01 10:05:09"_qs,
                                   u"2024-03-01T10:05:08"_qs, u"2024-03-01 10:05:10"_qs, u"2024-03-01T10:05:09Z"_qs,
                                   u"-0001-01-01 00:00:00"_qs, u"9999-12-31 23:59:59"_qs};
        for (const QString& a : texts)
            for (const QString& b : texts) {
                // Mixed forms are the hard pairs: `2024-03-01T10:05:08` comes after `2024-03-01
                // 10:05:10`, because `T` sorts after a space, though its seconds are fewer.
                const int expected = QString::compare(a, b);
                const auto got = MessageTime(a) <=> MessageTime(b);
                QVERIFY2((got < 0) == (expected < 0) && (got == 0) == (expected == 0),
                         qPrintable(a + u" vs "_qs + b));
                QCOMPARE(MessageTime(a) == MessageTime(b), a == b);
            }
    }
};

QTEST_APPLESS_MAIN(TestMessageTime)
#include "tst_messagetime.moc"
