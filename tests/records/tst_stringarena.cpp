/*
 * Checks strings that are cut from an arena's shared blocks. Such a string must equal what QString
 * would have made, end in a zero unit, stay readable after the arena is gone, and detach from its
 * neighbours when changed.
 */
#include "records/StringArena.h"

#include <QtTest>

#include <memory>
#include <vector>

class TestStringArena : public QObject {
    Q_OBJECT
private slots:
    void trimmedFromUtf8IsFromUtf8Trimmed_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("plain") << QByteArray("bonjour");
        QTest::newRow("ascii blanks") << QByteArray(" \t\r\n bonjour à tous \v\f ");
        QTest::newRow("only blanks") << QByteArray(" \t\n ");
        QTest::newRow("empty") << QByteArray("");
        // trimmed() also strips these Unicode spaces, which take two and three bytes here, so
        // blanks cannot be found by looking at ASCII bytes alone.
        QTest::newRow("no-break and ideographic spaces") << QByteArray("\xC2\xA0\xE3\x80\x80texte\xE3\x80\x80");
        QTest::newRow("emoji takes two units") << QByteArray("  \xF0\x9F\x98\x80 ok \xF0\x9F\x98\x80");
        QTest::newRow("invalid bytes") << QByteArray("\xFF\xFE a \xC3");
        QTest::newRow("truncated sequence at the end") << QByteArray("abc\xE2\x82");
        QTest::newRow("long text") << (QByteArray("   ") + QByteArray(3000, 'x') + QByteArray(" \n"));
        QTest::newRow("just under the long limit") << QByteArray(int(tw::StringArena::kLongText) - 1, 'y');
    }

    void trimmedFromUtf8IsFromUtf8Trimmed()
    {
        QFETCH(QByteArray, utf8);
        tw::StringArena arena;
        // The text under test lies between two others, so a wrong length kept for it could show in
        // `after`.
        arena.copy(u"before");
        const QString made = arena.trimmedFromUtf8(utf8);
        const QString after = arena.copy(u"after");
        QCOMPARE(made, QString::fromUtf8(utf8).trimmed());
        // Code that reads utf16() as a C string relies on this zero unit, which size() does not
        // count.
        QCOMPARE(made.utf16()[made.size()], u'\0');
        QCOMPARE(after, u"after"_qs);
    }

    // The texts, and copies of them, outlive the arena and stay apart when one is changed.
    void textsOutliveTheArenaAndDetach()
    {
        std::vector<QString> texts;
        std::vector<QString> expected;
        {
            tw::StringArena arena;
            for (int i = 0; i < 50'000; ++i) {  // spans many blocks
                expected.push_back(u"texte numéro %1"_qs.arg(i));
                texts.push_back(arena.copy(expected.back()));
            }
            // Room is asked for 32 units but only 4 are filled: the length given to commit, not
            // the one asked for, is the length of the string.
            char16_t* out = arena.room(32);
            for (int i = 0; i < 4; ++i)
                out[i] = u'a' + i;
            expected.push_back(u"abcd"_qs);
            texts.push_back(arena.commit(out, 4));
        }
        QCOMPARE(texts, expected);

        QString changed = texts[1];
        changed.append(u" modifié");
        changed[0] = u'T';
        QCOMPARE(texts[1], u"texte numéro 1"_qs);
        QCOMPARE(texts[2], u"texte numéro 2"_qs);
        QCOMPARE(changed, u"Texte numéro 1 modifié"_qs);

        // The last text of a block, once alone, may grow in place without touching anything.
        QString last = texts.back();
        // Drops the other strings first, so that no neighbour is left when `last` grows;
        // `expected` was compared before this.
        texts.clear();
        last.append(QString(100, u'z'));
        QCOMPARE(last, u"abcd"_qs + QString(100, u'z'));
    }
};

QTEST_GUILESS_MAIN(TestStringArena)
#include "tst_stringarena.moc"
