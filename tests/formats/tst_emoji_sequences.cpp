/*
 * Checks which stretches of a text are taken as emoji, and that a sequence of several code points
 * comes out as one span. The spans are turned back into the texts they cover before the
 * comparison, so their order and their exact ends both count.
 */
#include "formats/EmojiSequences.h"

#include <QtTest>

using namespace tw;

namespace {

// The spans as the texts they cover, for readable failures.
QStringList pieces(const QString& text, const std::vector<TextSpan>& spans)
{
    QStringList out;
    // mid() counts UTF-16 units, so a single emoji beyond U+FFFF needs a span of length 2.
    for (const TextSpan& s : spans)
        out << text.mid(s.start, s.length);
    return out;
}

}

class TestEmojiSequences : public QObject {
    Q_OBJECT
private slots:
    void sequences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("emoji");
        const auto row = [](const char* name, const char* text, QStringList emoji) {
            QTest::newRow(name) << QString::fromUtf8(text) << emoji;
        };
        // Digits, # and * can start a keycap but are plain text on their own.
        row("plain text", "une heure de sommeil en plus, 1 2 3 # *", {});
        row("emoji after text", "une heure de sommeil en plus 😴", {QString::fromUtf8("😴")});
        row("two single emoji", "⏰😴", {QString::fromUtf8("⏰"), QString::fromUtf8("😴")});
        row("kiss: joined with selectors", "a 👩‍❤️‍💋‍👨 b", {QString::fromUtf8("👩‍❤️‍💋‍👨")});
        row("rainbow flag", "🏳️‍🌈!", {QString::fromUtf8("🏳️‍🌈")});
        row("pirate flag", "🏴‍☠️", {QString::fromUtf8("🏴‍☠️")});
        row("family", "👨‍👩‍👧‍👦", {QString::fromUtf8("👨‍👩‍👧‍👦")});
        row("keycaps", "1️⃣ #⃣ and 2", {QString::fromUtf8("1️⃣"), QString::fromUtf8("#⃣")});
        // Regional indicators pair up from the left: four in a row make two flags, not one span.
        row("flags side by side", "🇫🇷🇩🇪", {QString::fromUtf8("🇫🇷"), QString::fromUtf8("🇩🇪")});
        row("skin tone", "👍🏽👍", {QString::fromUtf8("👍🏽"), QString::fromUtf8("👍")});
        row("tag sequence", "🏴󠁧󠁢󠁳󠁣󠁴󠁿", {QString::fromUtf8("🏴󠁧󠁢󠁳󠁣󠁴󠁿")});
        row("text heart and copyright", "❤ © ™", {});
        row("heart made emoji", "❤️ ok", {QString::fromUtf8("❤️")});
        // U+FE0E asks for the text form and wins even over the watch, which is an emoji by
        // default.
        row("emoji made text", "☎︎ ⌚︎", {});
        row("lone selector and joiner", "a\u200Db\uFE0F", {});
    }
    void sequences()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, emoji);
        QCOMPARE(pieces(text, emojiSequences(text)), emoji);
    }
};

QTEST_MAIN(TestEmojiSequences)
#include "tst_emoji_sequences.moc"
