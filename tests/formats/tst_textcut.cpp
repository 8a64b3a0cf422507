/*
 * Checks that a text cut to a maximum number of UTF-16 units ends in an ellipsis that counts
 * toward that maximum, and that the cut does not split what a reader sees as one character.
 */
#include "formats/TextCut.h"

#include <QtTest>

class TestTextCut : public QObject {
    Q_OBJECT
private slots:
    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << u"abcdef"_qs << 6 << u"abcdef"_qs;
        QTest::newRow("plain") << u"abcdefgh"_qs << 6 << u"abcde…"_qs;
        // Five units are left beside the ellipsis, and stopping after the fifth would part the e
        // from its accent, so the e goes too.
        QTest::newRow("accent kept with its letter") << u"abcde\u0301fg"_qs << 6 << u"abcd…"_qs;
        QTest::newRow("surrogate pair kept whole") << u"abcd😀efg"_qs << 6 << u"abcd…"_qs;
        // The joined emoji takes units 2 to 9 and only 7 are free beside the ellipsis, so just the
        // "a" stays.
        QTest::newRow("joined emoji kept whole") << u"a👩\u200D👩\u200D👧xyz"_qs << 8 << u"a…"_qs;
        QTest::newRow("nothing fits but the ellipsis") << u"abc"_qs << 1 << u"…"_qs;
    }

    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(tw::cutAtGrapheme(text, max), expected);
    }

    // The cut of a huge text costs what it keeps: it is bounded and a prefix of the text.
    void hugeTextIsCutToTheBound()
    {
        const QString huge = u"mot "_qs.repeated(5 << 20);
        const QString shown = tw::cutAtGrapheme(huge, tw::kShownTextUnits);
        QVERIFY(shown.size() <= tw::kShownTextUnits);
        QVERIFY(shown.size() >= tw::kShownTextUnits - 2);
        QVERIFY(huge.startsWith(shown.chopped(1)));
    }
};

QTEST_GUILESS_MAIN(TestTextCut)
#include "tst_textcut.moc"
