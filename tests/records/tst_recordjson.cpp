/*
 * Compares two ways to write a backup result as JSON: the streaming writer, which hands out
 * pieces, and the tree built by toJson and dumped with an indent of 2. written() joins the pieces
 * and notes the largest, so one test can compare whole texts and the other can bound the size of a
 * piece. awkward() makes texts that stress the edges of slices.
 */
#include "records/RecordJson.h"

#include <QtTest>

#include <string>

namespace {

struct Written {
    std::string text;
    std::size_t largestPiece = 0;
};

Written written(const tw::BackupResult& r)
{
    Written w;
    // The pieces are joined in the order of the calls, so the result is the whole document only if
    // the writer hands them out front to back.
    tw::writeJson(r, [&](std::string_view piece) {
        w.text += piece;
        w.largestPiece = std::max(w.largestPiece, piece.size());
    });
    return w;
}

// Texts that need escapes or cross the writer's slices: controls, quotes, a pair of surrogates and a
// lone one where a slice ends, and non-ASCII text of several slices.
QString awkward(qsizetype before)
{
    // With `before` at 16383 the emoji's two units lie at 16383 and 16384, on both sides of the
    // 16384 mark; with 16384 the pair starts right on it.
    return QString(before, u'x') + u"\U0001F600"_qs + u"\"\\/\b\f\n\r\t\u0001\u001f\u007f"_qs + QChar(0xD800) +
           u"é"_qs.repeated(40'000) + QChar(0xDC00);
}

}

class TestRecordJson : public QObject {
    Q_OBJECT
private slots:
    // The streamed form is the tree's dump(2), byte for byte, whatever the texts hold.
    void streamedIsTheDumpOfTheTree_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("nothing read") << 0;
        QTest::newRow("every category") << 1;
    }

    void streamedIsTheDumpOfTheTree()
    {
        QFETCH(int, shape);
        tw::BackupResult r;
        if (shape == 1) {
            tw::SmsRecord sms{u"2024-01-01 10:00:00"_qs, tw::MessageDirection::Sent, u"Zoé"_qs, u"+33 6"_qs, awkward(16383), {}, std::nullopt};
            sms.media.append({tw::MediaKind::Image, u"/b/ab/ab01"_qs, u"jpg"_qs, u"IMG \"1\".jpg"_qs, std::nullopt});
            // This item has an empty path and a number, the one above a path and no number, so
            // both forms of each field are written.
            sms.media.append({tw::MediaKind::Audio, QString(), u"caf"_qs, u"Audio.caf"_qs, 2.5});
            sms.name = u"Zoé Martin"_qs;
            r.sms.push_back(sms);
            r.sms.push_back({u"d"_qs, tw::MessageDirection::Received, u"?"_qs, QString(), awkward(16384), {}, std::nullopt});
            r.calls.push_back({u"d"_qs, tw::CallDirection::Missed, u"+33"_qs, u"0:00"_qs, u""_qs});
            r.contacts.push_back({u"Ana"_qs, u"+33 6, +33 7"_qs, u"a@b.fr"_qs});
            tw::WhatsappRecord wa{u"d"_qs, tw::MessageDirection::Sent, u"33612"_qs, u"+33612"_qs, u"salut\u2028"_qs, {}, std::nullopt};
            wa.media.append({tw::MediaKind::Video, u"p"_qs, u"mp4"_qs, u"v.mp4"_qs, 12.0});
            r.whatsapp.push_back(wa);
            r.notes.push_back({u"d"_qs, u"Titre"_qs, awkward(5)});
            r.calendar.push_back({u"d"_qs, u"t"_qs, u"l"_qs, u"c"_qs});
            r.safari.push_back({u"d"_qs, u"t"_qs, u"https://example.org/?a=1&b=\"2\""_qs});
            r.photos.push_back({u"d"_qs, u"f"_qs, u"p"_qs, u"heic"_qs, u"t"_qs, u"1x1"_qs, u"oui"_qs, u""_qs});
            r.device = tw::DeviceInfo{u"iPhone de Zoé"_qs, u"17.3"_qs, u"iPhone12,1"_qs, u"2024-05-01"_qs};
            r.errors.push_back({tw::Category::Calls, u"sqlite 26"_qs});
            r.errors.push_back({tw::Category::Notes, u"Exception"_qs});
            r.encrypted = true;
        }
        const Written w = written(r);
        QCOMPARE(w.text, tw::toJson(r).dump(2));
    }

    // A long text is handed on in bounded pieces, not as one copy of itself.
    void longTextsGoOutInBoundedPieces()
    {
        tw::BackupResult r;
        // Each repeat is two units and takes at least four bytes: a two-byte escape for the line
        // feed and two bytes of UTF-8. A million of them make 4,000,000 bytes, and the rest of the
        // document pushes the size past the limit checked below.
        r.notes.push_back({u"d"_qs, u"t"_qs, u"\n\u00e9"_qs.repeated(1'000'000)});
        const Written w = written(r);
        QVERIFY(w.text.size() > 4'000'000);
        QVERIFY2(w.largestPiece <= 128 * 1024, std::to_string(w.largestPiece).c_str());
    }
};

QTEST_GUILESS_MAIN(TestRecordJson)
#include "tst_recordjson.moc"
