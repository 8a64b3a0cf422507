/*
 * Checks the binary and XML property list readers on values, containers, cycles, depth and damaged
 * input. Binary inputs are built with a writer that hands out an object index for each object
 * added; write() is then given the index of the top one. Damaged files start from such an output
 * and have marker, offset or trailer bytes changed. Malformed input must end in a
 * PlistFormatError, and the binary cases also compare its message.
 */
#include "formats/Plist.h"
#include "formats/PlistFormatError.h"
#include "support/BackupPlist.h"

#include <QtTest>

#include <random>

using tw::PlistValue;
using tw::test::BplistWriter;
using Type = PlistValue::Type;

namespace {

QByteArray single(const QByteArray& object)
{
    // The given bytes, marker included, become the one object of the file and also its top, so a
    // test can spell out an encoding by hand.
    BplistWriter w;
    return w.write(w.raw(object));
}

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

QString failure(const QByteArray& bytes)
{
    // Other exception types pass through and fail the test. Input that is accepted yields a text
    // that matches none of the expected messages.
    try {
        tw::parseBplist(bytes);
    } catch (const tw::PlistFormatError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// The offset of the 8-byte big-endian trailer field at `back` bytes from the end.
void setTrailer(QByteArray& b, int back, quint64 v)
{
    // The lowest byte goes last: with back 16 and v 1, the byte 9 from the end becomes 1 and the
    // seven before it 0.
    for (int i = 7; i >= 0; --i, v >>= 8)
        b[b.size() - back + i] = char(v & 0xFF);
}

// A chain of `depth` one-element arrays below the top array, ending in an integer.
QByteArray nested(int depth)
{
    BplistWriter w;
    // Built from the inside out, because an array can refer only to indexes already handed out:
    // nested(2) gives [[7]].
    int inner = w.integer(7);
    for (int i = 0; i < depth; ++i)
        inner = w.array({inner});
    return w.write(inner);
}

}

class TestPlist : public QObject {
    Q_OBJECT
private slots:
    void scalars_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, const QByteArray& o, Type t, const QString& text) {
            QTest::newRow(name) << o << int(t) << text;
        };
        row("false", hex("08"), Type::Bool, u"false"_qs);
        row("true", hex("09"), Type::Bool, u"true"_qs);
        row("null", hex("00"), Type::None, u"null"_qs);
        row("fill", hex("0f"), Type::None, u"null"_qs);
        // The low half of an integer marker is the power of two of its width, so 0x10 has one byte
        // and 0x13 has eight. Widths below eight are read unsigned, hence 255 and not -1.
        row("int 1 byte", hex("10ff"), Type::Integer, u"255"_qs);
        row("int 2 bytes", hex("11ffff"), Type::Integer, u"65535"_qs);
        row("int 4 bytes unsigned", hex("12ffffffff"), Type::Integer, u"4294967295"_qs);
        row("int 8 bytes signed", hex("13ffffffffffffffff"), Type::Integer, u"-1"_qs);
        // The upper eight bytes, 0xff here, are ignored, and 0x0102 gives 258.
        row("int 16 bytes keeps the last 8", hex("14" "00000000000000ff" "0000000000000102"), Type::Integer, u"258"_qs);
        row("real 32", hex("223fc00000"), Type::Real, u"1.5"_qs);
        row("real 64", hex("23400921fb54442d18"), Type::Real, u"3.141592653589793"_qs);
        // Marker 0x21 would mean two bytes, but any width other than four is read as a double:
        // 0xc000000000000000 is -2.
        row("real other width reads 8 bytes", hex("21c000000000000000"), Type::Real, u"-2"_qs);
        // The double is 2^30, so the date lies 1073741824 seconds after the start of 2001.
        row("date", hex("3341d0000000000000"), Type::Date, u"2035-01-10T13:37:04Z"_qs);
        row("date to the microsecond", hex("333ff000010c6f7a0b"), Type::Date, u"2001-01-01T00:00:01.000001Z"_qs);
        // A low half of f means that the count follows as an integer object: 0x10 0x14 is 20.
        row("data with int count", hex("4f1014") + QByteArray(20, 'x'), Type::Bytes, QString::fromLatin1(QByteArray(20, 'x').toBase64()));
        row("ascii", hex("5548656c6c6f"), Type::Text, u"Hello"_qs);
        row("ascii high bytes", hex("5341e942"), Type::Text, u"A\uFFFDB"_qs);
        // The count is in UTF-16 units, so 2 covers four bytes. The unpaired surrogate is kept as
        // it is.
        row("utf16", hex("6200e9d83d"), Type::Text, QString(QChar(0xE9)) + QChar(0xD83D));
        // For a uid the low half is the width minus one: 0x81 has two bytes, and 0x0102 is 258.
        row("uid two bytes", hex("810102"), Type::Uid, u"PlistUid(258)"_qs);
        row("uid one byte", hex("8005"), Type::Uid, u"PlistUid(5)"_qs);
    }

    void scalars()
    {
        QFETCH(QByteArray, object);
        QFETCH(int, type);
        QFETCH(QString, text);
        const PlistValue v = tw::parseBplist(single(object));
        QCOMPARE(int(v.type()), type);
        QCOMPARE(v.textForm(), text);
    }

    void dataIsAViewIntoTheInput()
    {
        const QByteArray bytes = single(hex("4f1014") + QByteArray(20, 'x'));
        const PlistValue v = tw::parseBplist(bytes);
        QCOMPARE(v.bytesView().size(), 20);
        // The pointer must fall inside the caller's buffer, which shows that the data was not
        // copied out.
        QVERIFY(v.bytesView().data() >= bytes.constData() && v.bytesView().data() < bytes.constData() + bytes.size());
    }

    void containers()
    {
        BplistWriter w;
        const int text = w.ascii("shared");
        const int list = w.array({text, w.integer(2), text});
        // Four pairs but three distinct keys: the second "k" collides with the first, and the
        // integer key 5 has to be looked up as text.
        const int top = w.dict({{w.ascii("k"), list}, {w.integer(5), w.boolean(true)}, {w.ascii("k"), w.integer(9)},
                                {w.ascii("z"), text}});
        const PlistValue v = tw::parseBplist(w.write(top));
        QVERIFY(v.isMap());
        // A later equal key replaces the value and keeps the first position; other keys become text.
        QCOMPARE(v.size(), 3);
        QCOMPARE(v.keyAt(0), u"k"_qs);
        QCOMPARE(v.value(u"k"_qs)->toInteger(), 9);
        QCOMPARE(v.keyAt(1), u"5"_qs);
        QVERIFY(v.value(u"5"_qs)->toBool());
        QVERIFY(!v.value(u"missing"_qs));
        // The same object referenced twice is read once.
        const PlistValue z = *v.value(u"z"_qs);
        QVERIFY(z.isSameAs(*v.value(u"z"_qs)));
    }

    void setIsReadAsAList()
    {
        BplistWriter w;
        const int a = w.integer(1), b = w.integer(2);
        // 0xC2 marks a set of two. The references are written by hand as one byte each, so the
        // file has to use one-byte references too.
        const int top = w.raw(QByteArray(1, char(0xC2)) + char(a) + char(b));
        const PlistValue v = tw::parseBplist(w.write(top, 0, 1));
        QVERIFY(v.isList());
        QCOMPARE(v.size(), 2);
        QCOMPARE(v.at(1).toInteger(), 2);
    }

    void selfReferenceGivesTheContainerItself()
    {
        BplistWriter w;
        // The dictionary is added empty to get its index first; its content can then refer to that
        // index.
        const int top = w.dict({});
        w.setDict(top, {{w.ascii("self"), top}, {w.ascii("n"), w.integer(1)}});
        const PlistValue v = tw::parseBplist(w.write(top));
        // Identity is compared, not content: a reader that expanded the reference into a new copy
        // would go on without end.
        QVERIFY(v.value(u"self"_qs)->isSameAs(v));
        QVERIFY(v.value(u"self"_qs)->value(u"self"_qs)->isSameAs(v));
        QCOMPARE(v.value(u"self"_qs)->value(u"n"_qs)->toInteger(), 1);
    }

    void depth()
    {
        // 64 nested arrays are the deepest accepted, and one more is refused.
        QCOMPARE(tw::parseBplist(nested(64)).size(), 1);
        QCOMPARE(failure(nested(65)), u"plist trop imbriqué"_qs);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The header is right, but 39 bytes is one short of the 8-byte header plus the 32-byte
        // trailer.
        QTest::newRow("39 bytes") << (QByteArray("bplist00") + QByteArray(31, '\0')) << u"pas un plist binaire"_qs;
        QTest::newRow("xml") << tw::test::xmlPlist({{u"a"_qs, u"b"_qs}}) << u"pas un plist binaire"_qs;
        QTest::newRow("marker 0x70") << single(hex("70")) << u"type de plist inconnu 0x70"_qs;
        QTest::newRow("marker 0xf3") << single(hex("f3")) << u"type de plist inconnu 0xf3"_qs;
        // The count says 255 characters, and three follow before the offset table and trailer.
        QTest::newRow("string past the end") << single(hex("5f10ff") + "abc") << u"plist binaire tronqué"_qs;
        // 0x7fff units need 65534 bytes, so the check has to count bytes and not units.
        QTest::newRow("utf16 past the end") << single(hex("6f117fff0041")) << u"plist binaire tronqué"_qs;
        // A low half of f asks for an integer of 2^15 = 32768 bytes.
        QTest::newRow("int width past the end") << single(hex("1f01")) << u"plist binaire tronqué"_qs;
        QTest::newRow("count wider than 8 bytes") << single(hex("4f14") + QByteArray(16, '\xff')) << u"plist binaire tronqué"_qs;

        // The array's one reference is 1, while the file's single object has index 0: valid
        // references stop at the count minus one.
        QByteArray refIsCount = single(hex("a1") + char(1));
        refIsCount[refIsCount.size() - 25] = 1;  // one-byte references
        QTest::newRow("reference equal to the count") << refIsCount << u"référence hors table"_qs;

        QByteArray topOutside = single(hex("09"));
        // The field 16 bytes from the end is the index of the top object; the table holds just
        // index 0.
        setTrailer(topOutside, 16, 1);
        QTest::newRow("top outside the table") << topOutside << u"référence hors table"_qs;

        QByteArray tableOutside = single(hex("09"));
        // Eight entries of at least one byte each, starting three bytes before the end, cannot
        // fit.
        setTrailer(tableOutside, 8, quint64(tableOutside.size()) - 3);
        setTrailer(tableOutside, 24, 8);
        QTest::newRow("offset table past the end") << tableOutside << u"plist binaire tronqué"_qs;

        QByteArray hugeCount = single(hex("09"));
        // 2^40 entries would need at least as many bytes, so the count must be checked against the
        // file size.
        setTrailer(hugeCount, 24, quint64(1) << 40);
        QTest::newRow("object count beyond the bytes") << hugeCount << u"plist binaire tronqué"_qs;

        QByteArray offsetOutside = single(hex("09"));
        offsetOutside[offsetOutside.size() - 33] = char(0xF0);  // the only offset entry
        QTest::newRow("object offset past the end") << offsetOutside << u"plist binaire tronqué"_qs;

        QByteArray wrapping = single(hex("09"));
        // The start becomes 2^64 - 3. Adding three or more wraps round to a small number, which a
        // bounds check made on the sum would let through.
        setTrailer(wrapping, 8, ~quint64(0) - 2);
        QTest::newRow("table start that wraps") << wrapping << u"plist binaire tronqué"_qs;

        // References take no room at reference size 0, so a huge count must still be refused.
        BplistWriter zero;
        // The count is 2^44 elements, and 2^44 times a reference size of 0 is 0 bytes, which fits
        // in any file.
        const int list = zero.raw(hex("af13") + QByteArray::fromHex("0000100000000000"));
        QByteArray zeroRefs = zero.write(list);
        zeroRefs[zeroRefs.size() - 25] = 0;
        QTest::newRow("huge list with reference size 0") << zeroRefs << u"plist binaire tronqué"_qs;

        BplistWriter dict;
        // 2^62 pairs need 2^63 references, one more than the largest signed 64-bit number, so the
        // count has to be checked before it is multiplied.
        const int d = dict.raw(hex("df13") + QByteArray::fromHex("4000000000000000"));
        QTest::newRow("dictionary count that overflows") << dict.write(d) << u"plist binaire tronqué"_qs;
    }

    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failure(bytes), message);
    }

    // Every mutation of a valid list either reads or fails with a format error: nothing else
    // escapes, and under the sanitizers nothing reads out of bounds.
    void mutatedInputsFailCleanly()
    {
        BplistWriter w;
        // The dictionary holds the list and the list holds the dictionary, so the mutations start
        // from a cyclic file and textForm() has to cope with cycles as well.
        const int top = w.dict({});
        const int list = w.array({top, w.uid(3), w.date(1.5e8), w.real(2.5)});
        w.setDict(top, {{w.ascii("$objects"), list}, {w.ascii("data"), w.data("0123456789abcdef0123")},
                        {w.ascii("name"), w.utf16(u"Zoé"_qs)}, {w.ascii("n"), w.integer(-5)}});
        const QByteArray valid = w.write(top);
        // The fixed seed gives the same inputs at each run, so a failure can be reproduced.
        std::mt19937 rng(42);
        int read = 0, refused = 0;
        for (int i = 0; i < 20000; ++i) {
            QByteArray b = valid;
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f)
                b[qsizetype(rng() % quint32(b.size()))] = char(rng());
            // About one input in eight is also cut, down to an empty one at the extreme.
            if (rng() % 8 == 0)
                b.truncate(qsizetype(rng() % quint32(b.size())));
            try {
                const PlistValue v = tw::parseBplist(b);
                (void)v.textForm();
                ++read;
            } catch (const tw::PlistFormatError&) {
                ++refused;
            }
        }
        // Shows that the loop reached both outcomes; if one were missing, it would have tested
        // half of its purpose.
        QVERIFY(read > 0 && refused > 0);
    }

    void xmlPropertyList()
    {
        const QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>Name</key><string>Tom &amp; Ana</string>"
            "<key>Count</key><integer>-42</integer>"
            "<key>Ratio</key><real>0.25</real>"
            "<key>On</key><true/>"
            "<key>When</key><date>2024-05-01T10:00:00Z</date>"
            "<key>Blob</key><data>\n\tAAEC\n\tAw==\n</data>"
            "<key>List</key><array><string>a</string><false/></array>"
            "</dict></plist>";
        // parsePlist() is not told the format and has to recognise the XML by itself.
        const PlistValue v = tw::parsePlist(xml);
        QCOMPARE(v.value(u"Name"_qs)->toText(), u"Tom & Ana"_qs);
        QCOMPARE(v.value(u"Count"_qs)->toInteger(), -42);
        QCOMPARE(v.value(u"Ratio"_qs)->toReal(), 0.25);
        QVERIFY(v.value(u"On"_qs)->toBool());
        QCOMPARE(v.value(u"When"_qs)->toDate().toIsoUtc(), u"2024-05-01T10:00:00Z"_qs);
        // The base64 text is broken by tabs and line feeds, which must be skipped. The explicit
        // length 4 is needed because the first byte is zero and would end a C string.
        QCOMPARE(v.value(u"Blob"_qs)->toBytes(), QByteArray("\x00\x01\x02\x03", 4));
        QCOMPARE(v.value(u"List"_qs)->size(), 2);
        QVERIFY(v.value(u"List"_qs)->at(1).isBool());
    }

    void malformedXmlIsAFormatError_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("not xml") << QByteArray("hello");
        QTest::newRow("unclosed") << QByteArray("<plist><dict><key>a</key><string>b</string>");
        // Digits followed by other characters are refused, not read as 12.
        QTest::newRow("bad integer") << QByteArray("<plist><integer>12x</integer></plist>");
        QTest::newRow("bad base64") << QByteArray("<plist><data>@@@</data></plist>");
        QTest::newRow("key without value") << QByteArray("<plist><dict><key>a</key></dict></plist>");
        QByteArray deep = "<plist>";
        for (int i = 0; i < 100; ++i)
            deep += "<array>";
        QTest::newRow("too deep") << deep;
    }

    void malformedXmlIsAFormatError()
    {
        QFETCH(QByteArray, xml);
        // The exact exception type matters: callers of either reader can then handle bad input
        // with one catch.
        QVERIFY_THROWS_EXCEPTION(tw::PlistFormatError, tw::parseXmlPlist(xml));
    }
};

QTEST_GUILESS_MAIN(TestPlist)
#include "tst_plist.moc"
