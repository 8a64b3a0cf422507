/*
 * Checks how tw::decodeAttributedBody picks the message text out of a binary archive. The first
 * table builds small byte strings by hand, one rule per row; the second decodes archives made by
 * typedstreamBody and expects the text back. The last test damages such an archive at random and
 * asks only that decoding returns a result of plausible size.
 */
#include "parsers/AttributedBody.h"
#include "support/BackupSmsDb.h"

#include <QtTest>

#include <random>

namespace {

// Writes a plus sign, one length byte and the text. The length counts UTF-8 bytes and must stay
// below 0x81, as 0x81 and 0x82 introduce the wider lengths used further down.
QByteArray plusString(const QByteArray& utf8)
{
    return QByteArray("+") + char(utf8.size()) + utf8;
}

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

}

class TestAttributedBody : public QObject {
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("class name is no text")
            << (hex("0401") + plusString("NSString") + hex("8484") + plusString("Hello") + hex("86")) << u"Hello"_qs;
        QTest::newRow("longest wins") << (plusString("Hi") + hex("00") + plusString("Hello there")) << u"Hello there"_qs;
        QTest::newRow("first of equal length") << (plusString("abc") + plusString("xyz")) << u"abc"_qs;
        // With its spaces the first string has 10 characters and beats the 7 of the other, though
        // only 6 remain after trimming.
        QTest::newRow("trimmed after choosing") << (plusString("  padded  ") + plusString("longer1")) << u"padded"_qs;
        // The length is little-endian: 2c 01 is 0x012c, or 300.
        QTest::newRow("16-bit length")
            << (QByteArray("+\x81\x2c\x01", 4) + QByteArray(300, 'a') + plusString("short")) << QString(300, u'a');
        // The explicit size of 6 keeps the zero bytes, at which a plain C string would end.
        QTest::newRow("32-bit length") << (QByteArray("+\x82\x03\x00\x00\x00", 6) + "abc") << u"abc"_qs;
        QTest::newRow("cut 16-bit prefix keeps earlier candidates") << (plusString("kept") + "+\x81\x05") << u"kept"_qs;
        // The length reads as 0x00ffffff, about 16 million, far more than the data holds. Only
        // this candidate is dropped and the search goes on behind it.
        QTest::newRow("oversized 32-bit length is skipped")
            << (QByteArray("+\x82\xff\xff\xff\x00", 6) + plusString("after")) << u"after"_qs;
        QTest::newRow("length beyond the end is skipped") << (plusString("ok") + "+\x30" + "abc") << u"ok"_qs;
        // Two characters, but four UTF-16 units, so they beat the three units of the other string.
        QTest::newRow("surrogate pair counts two units")
            << (plusString("abc") + plusString(u"𝖍𝖊"_qs.toUtf8())) << u"𝖍𝖊"_qs;
        QTest::newRow("NSFont rejected") << (plusString("NSFont") + plusString("ok")) << u"ok"_qs;
        QTest::newRow("NSfoo accepted") << (plusString("NSfoo") + plusString("ok")) << u"NSfoo"_qs;
        QTest::newRow("kIM rejected") << (plusString("kIMMessagePartAttributeName") + plusString("ok")) << u"ok"_qs;
        QTest::newRow("__kIM rejected") << (plusString("__kIMFileTransferGUID") + plusString("ok")) << u"ok"_qs;
        // The byte c3 needs a continuation byte and 28 is none. A marked string was seen all the
        // same, so the search for readable runs, used when there is no plus, does not start.
        QTest::newRow("invalid utf-8 only, no fallback") << (hex("2b02c328") + QByteArray("Readable text here")) << QString();
        QTest::newRow("zero length counts as seen") << (hex("2b00") + QByteArray("Readable text here")) << QString();
        QTest::newRow("no plus: longest readable run")
            << (hex("0102") + u"Bonjour à tous"_qs.toUtf8() + hex("0003") + "ab" + hex("05")) << u"Bonjour à tous"_qs;
        // The nine exclamation marks are longer but hold no letter or digit, so the shorter run
        // wins.
        QTest::newRow("run needs a letter or digit") << (hex("01") + "!!!!!!!!!" + hex("01") + "a1" + hex("01")) << u"a1"_qs;
        QTest::newRow("run of class names only") << (hex("01") + "NSDictionary" + hex("01") + "NSNumber") << QString();
        QTest::newRow("continuation byte cannot start a run") << (hex("01") + hex("a9") + "xy" + hex("01")) << u"xy"_qs;
        // Marker bytes right after the text fall in the run's byte ranges; the text before them stays.
        QTest::newRow("run followed by marker bytes")
            << (hex("04") + u"Ça marche très bien"_qs.toUtf8() + hex("8684") + "iI" + hex("0192")) << u"Ça marche très bien"_qs;
        QTest::newRow("run with a bad lead byte inside")
            << (hex("01") + "abcdef" + hex("ff") + "gh" + hex("01")) << u"abcdef"_qs;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // QString equality treats null and empty as the same, so rows expecting QString() accept
        // either.
        QCOMPARE(tw::decodeAttributedBody(bytes), text);
    }

    // The archive the phone writes, for texts of several lengths and scripts.
    void phoneArchives_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("accents") << u"On se voit à la crêperie ?"_qs;
        QTest::newRow("emoji") << u"Bravo 🎉🎉"_qs;
        // Trimmed because the decoder trims too. The 799 UTF-8 bytes do not fit a one-byte length.
        QTest::newRow("long") << QString(u"Très long message. "_qs).repeated(40).trimmed();
        QTest::newRow("one letter") << u"k"_qs;
    }

    void phoneArchives()
    {
        QFETCH(QString, text);
        QCOMPARE(tw::decodeAttributedBody(tw::test::typedstreamBody(text)), text);
    }

    void arbitraryBytesNeverFail()
    {
        // The fixed seed makes every run use the same inputs, so a failure can be repeated.
        std::mt19937 rng(7);
        const QByteArray base = tw::test::typedstreamBody(u"Salut, ça va ?"_qs);
        for (int i = 0; i < 20000; ++i) {
            QByteArray b = base;
            for (int f = 0; f < 3; ++f)
                b[qsizetype(rng() % quint32(b.size()))] = char(rng());
            // The new length runs from zero up to the full size, so empty and uncut archives can
            // both occur.
            b.truncate(qsizetype(rng() % quint32(b.size() + 1)));
            const QString t = tw::decodeAttributedBody(b);
            // A UTF-16 unit takes at least one byte of UTF-8, so the text can never have more
            // units than the input has bytes.
            QVERIFY(t.size() <= b.size());
        }
    }
};

QTEST_GUILESS_MAIN(TestAttributedBody)
#include "tst_attributedbody.moc"
