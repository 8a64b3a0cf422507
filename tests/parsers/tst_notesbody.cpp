/*
 * Checks how noteBodyText turns the stored bytes of a note, gzipped or not, into short readable
 * text, and how tw::gunzip beneath it treats size caps and damaged streams. Data that cannot be
 * inflated is filtered as it stands, so several cases expect text from bytes that are not valid
 * gzip.
 */
#include "parsers/NotesBody.h"
#include "support/CategoryFixtures.h"

#include <QtTest>

using tw::noteBodyText;

class TestNotesBody : public QObject {
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("body");
        // The four leading control bytes vanish, \x01\x02 becomes the blank between the words, and
        // the run with two line breaks shrinks to one blank.
        QTest::newRow("gzip, control bytes and blank runs")
            << tw::test::gzipBytes("\x08\x10\x12\x1a Hello\x01\x02world \n\n  again\r\n")
            << u"Hello world again"_qs;
        QTest::newRow("stored bytes without magic") << QByteArray("plain  text") << u"plain text"_qs;
        QTest::newRow("magic but not gzip") << QByteArray("\x1f\x8bHello  world") << u"\uFFFDHello world"_qs;
        // The literals are split because b and c are hex digits and would otherwise be read as
        // part of the escapes before them.
        QTest::newRow("C1 controls become blanks") << QByteArray("a\xc2\x85" "b\x7f" "c") << u"a b c"_qs;
        QTest::newRow("one line break stays") << QByteArray("a\nb") << u"a\nb"_qs;
        QTest::newRow("outside the basic plane") << QByteArray("ok \xf0\x9f\x98\x8a") << u"ok 😊"_qs;
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("only control bytes") << QByteArray("\x01\x02\x03") << QString();
    }
    void text()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, body);
        QCOMPARE(noteBodyText(data), body);
    }

    void longBodiesAreCutTo2000Units_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        QTest::newRow("5000 letters") << QString(5000, u'x') << QString(2000, u'x');
        // The three blanks shrink to one, which is unit 2000 after 1999 letters. The b falls past
        // the cut, and the result is not trimmed again afterwards.
        QTest::newRow("blank at the cut is kept")
            << QString(1999, u'a') + u"   b"_qs + QString(3000, u'c') << QString(1999, u'a') + u" "_qs;
        QTest::newRow("leading blanks do not count")
            << u"  \n\n"_qs + QString(2500, u'z') << QString(2000, u'z');
        QTest::newRow("exactly 2000 then blanks") << QString(2000, u'q') + u"    "_qs << QString(2000, u'q');
    }
    void longBodiesAreCutTo2000Units()
    {
        QFETCH(QString, text);
        QFETCH(QString, body);
        QCOMPARE(noteBodyText(tw::test::gzipBytes(text.toUtf8())), body);
        // The same text without gzip must give the same body, so the limit cannot depend on
        // inflating.
        QCOMPARE(noteBodyText(text.toUtf8()), body);
    }

    void inflatingStopsAtTheCap()
    {
        // 64 MiB of blanks followed by a word: compresses to a few dozen KiB.
        QByteArray bomb(64 * 1024 * 1024, ' ');
        bomb += "hidden";
        const QByteArray packed = tw::test::gzipBytes(bomb);
        // Releases the 64 MiB before the stream is inflated.
        bomb = {};
        QVERIFY(packed.size() < 1024 * 1024);

        const auto inflated = tw::gunzip(packed, 1024 * 1024);
        QVERIFY(inflated);
        // Reaching the cap returns exactly the capped bytes and is no failure.
        QCOMPARE(inflated->size(), 1024 * 1024);
        // The word lies past the cap: the body is what the capped data holds, not the stored bytes.
        QCOMPARE(noteBodyText(packed), QString());
    }

    void gunzipRejectsBrokenStreams()
    {
        const QByteArray good = tw::test::gzipBytes("some note text");
        QCOMPARE(tw::gunzip(good), std::optional<QByteArray>("some note text"));
        // A gzip stream ends in eight bytes of checksum and length; dropping six leaves that
        // trailer incomplete.
        QVERIFY(!tw::gunzip(good.left(good.size() - 6)));
        // The explicit length of 11, four bytes plus the seven of garbage, keeps the zero byte
        // from ending the array.
        QVERIFY(!tw::gunzip(QByteArray("\x1f\x8b\x08\x00garbage", 11)));
        // One bit changes in the trailer while the compressed data stays whole, so the rejection
        // has to come from the trailer check.
        QByteArray flipped = good;
        flipped[flipped.size() - 5] = char(flipped[flipped.size() - 5] ^ 0x40); // the length trailer
        QVERIFY(!tw::gunzip(flipped));

        // A cut stream is not half-read: the stored bytes are filtered instead.
        const QByteArray text = QByteArray("Here is my first note. ").repeated(200);
        // Forty bytes hold the start of the compressed data, enough to yield some filtered
        // characters but not the sentence itself.
        const QByteArray cut = tw::test::gzipBytes(text).left(40);
        const QString body = noteBodyText(cut);
        QVERIFY(!body.isEmpty());
        QVERIFY(!body.contains(u"Here is"_qs));
    }
};

QTEST_GUILESS_MAIN(TestNotesBody)
#include "tst_notesbody.moc"
