/*
 * Checks that directional controls left open in a text are closed within it, and that a text is
 * wrapped in an isolate when it or its surroundings call for one. The first test fixes the exact
 * output of bidiContained() and of isolated(), which puts a first-strong isolate pair around that
 * output. The second can then use isolated() itself to build its expected value.
 */
#include "formats/BidiText.h"

#include <QtTest>

using namespace tw;

class TestBidiText : public QObject {
    Q_OBJECT
private slots:
    void contained_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("contained");
        QTest::newRow("plain") << QStringLiteral("20/08/2024 17:01") << QStringLiteral("20/08/2024 17:01");
        QTest::newRow("closed override") << QStringLiteral("a\u202Eb\u202Cc") << QStringLiteral("a\u202Eb\u202Cc");
        QTest::newRow("open override") << QStringLiteral("a\u202Eb") << QStringLiteral("a\u202Eb\u202C");
        // Closers are added innermost first: U+202C for the embedding, then U+2069 for the
        // isolate.
        QTest::newRow("open isolate and embedding") << QStringLiteral("\u2067a\u202Bb") << QStringLiteral("\u2067a\u202Bb\u202C\u2069");
        // Closers without an opener are dropped, since they could close something in the
        // surrounding text.
        QTest::newRow("stray closers") << QStringLiteral("\u202Ca\u2069b") << QStringLiteral("ab");
        QTest::newRow("isolate ends its embeddings") << QStringLiteral("\u2068\u202Ea\u2069b") << QStringLiteral("\u2068\u202Ea\u202C\u2069b");
        // The given U+202C cannot reach past the open isolate, so it is dropped; at the end the
        // isolate and then the override get closers of their own.
        QTest::newRow("pdf stops at an isolate") << QStringLiteral("\u202E\u2066a\u202C") << QStringLiteral("\u202E\u2066a\u2069\u202C");
        // The closer goes before the line feed, which ends the override's reach; by U+2028 nothing
        // is open any more.
        QTest::newRow("line break ends them") << QStringLiteral("\u202Ea\nb\u2028c") << QStringLiteral("\u202Ea\u202C\nb\u2028c");
    }
    void contained()
    {
        QFETCH(QString, text);
        QFETCH(QString, contained);
        QCOMPARE(bidiContained(text), contained);
        QCOMPARE(isolated(text), QChar(0x2068) + contained + QChar(0x2069));
    }

    void isolatedOnlyWhereItMatters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("around");
        QTest::addColumn<bool>("isolates");
        QTest::newRow("latin") << QStringLiteral("Élise Martin") << QString() << false;
        QTest::newRow("number in latin") << QStringLiteral("+33612345678") << QStringLiteral("Élise") << false;
        QTest::newRow("arabic") << QStringLiteral("محمد العلي") << QString() << true;
        QTest::newRow("hebrew") << QStringLiteral("מוכן!") << QString() << true;
        // Digits have no strong direction, so a number that stays bare next to Latin text is
        // isolated next to Arabic.
        QTest::newRow("number in arabic") << QStringLiteral("+971501234567") << QStringLiteral("محمد العلي") << true;
        QTest::newRow("arabic digits") << QStringLiteral("١٢٣") << QString() << true;
        QTest::newRow("control") << QStringLiteral("a\u202Eb") << QString() << true;
        QTest::newRow("emoji beyond the plane") << QStringLiteral("Zoé 🏳️‍🌈") << QString() << false;
        // These letters take two UTF-16 units each, so their direction has to be looked up by code
        // point.
        QTest::newRow("right to left beyond the plane") << QStringLiteral("Zoé \U0001E900\U0001E922") << QString() << true;
    }
    void isolatedOnlyWhereItMatters()
    {
        QFETCH(QString, text);
        QFETCH(QString, around);
        QFETCH(bool, isolates);
        QCOMPARE(isolatedIn(text, around), isolates ? isolated(text) : text);
    }
};

QTEST_MAIN(TestBidiText)
#include "tst_bidi_text.moc"
