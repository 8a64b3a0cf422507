/*
 * Scans a text once from left to right and collects the spans to draw as pictures, in UTF-16
 * units. The code point at the current position selects the branch: keycap, regional indicators or
 * a general emoji. For the last, elementEnd measures one emoji with its modifiers, and the main
 * loop chains further ones over U+200D. Each branch moves the position forward, so spans cannot
 * overlap.
 */
#include "formats/EmojiSequences.h"

#include <unicode/uchar.h>

namespace tw {

namespace {

constexpr char32_t kZwj = 0x200D;
constexpr char32_t kTextStyle = 0xFE0E;
constexpr char32_t kEmojiStyle = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;
constexpr char32_t kCancelTag = 0xE007F;

class CodePoints {
public:
    explicit CodePoints(QStringView text) : _text(text) {}
    qsizetype size() const { return _text.size(); }
    // The code point at i (0 past the end) and the units it takes.
    char32_t at(qsizetype i, qsizetype* units = nullptr) const
    {
        // Past the end both results stay 0, so callers can look ahead without bounds checks. An
        // unpaired surrogate is returned as it is, taking one unit.
        qsizetype n = 0;
        char32_t c = 0;
        if (i < _text.size()) {
            n = 1;
            c = _text[i].unicode();
            if (_text[i].isHighSurrogate() && i + 1 < _text.size() && _text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(_text[i], _text[i + 1]);
                n = 2;
            }
        }
        if (units)
            *units = n;
        return c;
    }

private:
    QStringView _text;
};

bool has(char32_t c, UProperty property)
{
    return u_hasBinaryProperty(UChar32(c), property);
}

bool isKeycapBase(char32_t c)
{
    return (c >= '0' && c <= '9') || c == '#' || c == '*';
}

bool isTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007E;
}

// One emoji with what modifies it: its presentation selector, skin tone or tag run. Returns where it
// ends; `picture` says whether it is drawn as an emoji rather than as text.
qsizetype elementEnd(const CodePoints& text, qsizetype i, bool* picture)
{
    qsizetype units = 0;
    const char32_t c = text.at(i, &units);
    qsizetype j = i + units;
    *picture = has(c, UCHAR_EMOJI_PRESENTATION);
    const char32_t next = text.at(j, &units);
    // The text selector ends the element at once, so a skin tone or tag after it is not taken in.
    if (next == kTextStyle) {
        *picture = false;
        return j + units;
    }
    if (next == kEmojiStyle) {
        *picture = true;
        j += units;
    } else if (has(next, UCHAR_EMOJI_MODIFIER) && has(c, UCHAR_EMOJI_MODIFIER_BASE)) {
        *picture = true;
        j += units;
    }
    // A flag with five tags and the cancel tag takes 7 surrogate pairs, 14 units. The run is
    // consumed even when no cancel tag closes it.
    if (isTag(text.at(j))) {
        while (isTag(text.at(j, &units)))
            j += units;
        if (text.at(j, &units) == kCancelTag)
            j += units;
        *picture = true;
    }
    return j;
}

bool startsEmoji(char32_t c)
{
    // Neither property covers the other: skin tones, for instance, are Emoji but not
    // Extended_Pictographic.
    return has(c, UCHAR_EMOJI) || has(c, UCHAR_EXTENDED_PICTOGRAPHIC);
}

}

std::vector<TextSpan> emojiSequences(QStringView text)
{
    std::vector<TextSpan> spans;
    // Below U+00A9 only keycaps can start a sequence, and they need U+20E3 or U+FE0F.
    qsizetype first = 0;
    while (first < text.size() && text[first].unicode() < 0xA9)
        ++first;
    if (first == text.size())
        return spans;
    const CodePoints points(text);
    // Steps back one unit because the first character found may be the U+FE0F or U+20E3 of a
    // keycap whose base lies just before it. For "1", U+FE0F, U+20E3, the scan starts at 0 and
    // yields {0, 3}.
    qsizetype i = qMax<qsizetype>(0, first - 1);
    while (i < points.size()) {
        qsizetype units = 0;
        const char32_t c = points.at(i, &units);
        if (isKeycapBase(c)) {
            qsizetype j = i + 1;
            if (points.at(j) == kEmojiStyle)
                ++j;
            if (points.at(j) == kKeycap) {
                spans.push_back({i, j + 1 - i});
                i = j + 1;
            } else {
                i = j;
            }
            continue;
        }
        if (c < 0xA9) {
            i += units;
            continue;
        }
        if (has(c, UCHAR_REGIONAL_INDICATOR)) {
            qsizetype second = 0;
            // Indicators pair up from the left, so three in a row give a span of 4 units and then
            // one of 2.
            const bool pair = has(points.at(i + units, &second), UCHAR_REGIONAL_INDICATOR);
            const qsizetype length = units + (pair ? second : 0);
            spans.push_back({i, length});
            i += length;
            continue;
        }
        if (!startsEmoji(c)) {
            i += units;
            continue;
        }
        bool picture = false;
        qsizetype j = elementEnd(points, i, &picture);
        // Joined emoji make one picture, whatever the presentation of each.
        while (points.at(j) == kZwj && startsEmoji(points.at(j + 1))) {
            bool joined = false;
            // The joiner takes one unit, so the next emoji starts at j + 1: two emoji of 2 units
            // each, joined, give a length of 5. A joiner with no emoji after it stays outside the
            // span.
            j = elementEnd(points, j + 1, &joined);
            picture = true;
        }
        // A bare U+00A9 is passed over without a span, while U+00A9 with U+FE0F gives one of
        // length 2.
        if (picture)
            spans.push_back({i, j - i});
        i = j;
    }
    return spans;
}

}
