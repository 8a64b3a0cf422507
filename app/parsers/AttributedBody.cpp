/*
 * Pulls a message's text out of an archive's bytes by scanning them in up to two stages. The first
 * tries a "+" as the start of a length-prefixed string and keeps the longest one that is strict
 * UTF-8 and passes looksLikeText. The second collects runs of readable bytes, and is used only if
 * no "+" was followed by a length that fits the data.
 */
#include "parsers/AttributedBody.h"

#include "formats/Utf8.h"

#include <optional>

namespace tw {

namespace {

struct Reader {
    QByteArrayView bytes;
    qsizetype pos;

    // A length prefix: a byte below 0x80, or 0x81 / 0x82 and a 16 / 32-bit little-endian length.
    std::optional<quint64> readLength()
    {
        if (pos >= bytes.size())
            return std::nullopt;
        const uchar first = uchar(bytes[pos]);
        if (first < 0x80) {
            ++pos;
            return first;
        }
        // Bytes 0x81, 0x2C, 0x01 give width 2 and, read from the last byte back, 0x012C = 300. Any
        // other first byte from 0x80 up is no length, and pos then stays where it was.
        const int width = first == 0x81 ? 2 : first == 0x82 ? 4 : 0;
        if (width == 0 || bytes.size() - pos - 1 < width)
            return std::nullopt;
        quint64 v = 0;
        for (int k = width; k >= 1; --k)
            v = (v << 8) | uchar(bytes[pos + k]);
        pos += 1 + width;
        return v;
    }
};

bool isAsciiAlnum(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Bytes 0x80 to 0xBF only continue a UTF-8 character, so they can extend a run but not start one.
// Control characters, line breaks included, end it.
bool readable(uchar b, bool inRun) { return (b >= 0x20 && b <= 0x7E) || b >= 0xC0 || (inRun && b >= 0x80 && b <= 0xBF); }

void offerRunText(QByteArrayView run, QString& best)
{
    const QString text = QString::fromUtf8(run).trimmed();
    if (text.size() < 2 || text.size() <= best.size() || !looksLikeText(text))
        return;
    // Without at least one ASCII letter or digit the stretch is dropped, however long it is.
    for (QChar c : text)
        if (isAsciiAlnum(c)) {
            best = text;
            return;
        }
}

// A run's text. A run that is not valid UTF-8 as a whole (text followed by the archive's marker
// bytes, which fall in the same byte ranges) keeps its valid stretches instead of being dropped.
void offerRun(QByteArrayView run, QString& best)
{
    while (!run.isEmpty()) {
        const qsizetype valid = validUtf8Prefix(run);
        offerRunText(run.first(valid), best);
        run = run.sliced(valid);
        // Stepping over the byte that stopped the valid stretch guarantees progress even when that
        // stretch was empty.
        if (!run.isEmpty())
            run = run.sliced(1);
    }
}

QString fallbackLongestRun(QByteArrayView bytes)
{
    QString best;
    qsizetype start = -1;
    // The index goes one past the last byte so that a run reaching the end of the data is still
    // closed and offered.
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const bool inRun = start >= 0;
        if (i < bytes.size() && readable(uchar(bytes[i]), inRun)) {
            if (!inRun)
                start = i;
            continue;
        }
        if (inRun)
            offerRun(bytes.sliced(start, i - start), best);
        start = -1;
    }
    return best.trimmed();
}

}

bool looksLikeText(const QString& text)
{
    static const QString never[] = {u"NSString"_qs, u"NSMutableString"_qs, u"NSObject"_qs, u"NSDictionary"_qs,
                                    u"NSMutableDictionary"_qs, u"NSAttributedString"_qs,
                                    u"NSMutableAttributedString"_qs, u"NSNumber"_qs, u"NSValue"_qs, u"NSData"_qs,
                                    u"streamtyped"_qs, u"__kIM"_qs};
    if (text.isEmpty())
        return false;
    for (const QString& w : never)
        if (text == w)
            return false;
    // "NS" followed by a capital is taken for a class name, so "NSURL" is refused while "NSx" and
    // "NS1" pass.
    if (text.size() >= 3 && text.startsWith(u"NS")) {
        const QChar third = text[2];
        if (third.toLower() != third && third.toUpper() == third)
            return false;
    }
    return !text.startsWith(u"__kIM") && !text.startsWith(u"kIM");
}

QString decodeAttributedBody(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    QString best;
    bool found = false, seen = false;
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (bytes[i++] != '+')
            continue;
        Reader r{bytes, i};
        const auto length = r.readLength();
        if (!length || *length > quint64(bytes.size() - r.pos))
            continue;
        // Set before the content is judged: one fitting length, even of an empty or refused
        // string, is enough to rule out the fallback.
        seen = true;
        if (*length == 0)
            continue;
        const QByteArrayView content = bytes.sliced(r.pos, qsizetype(*length));
        if (!isStrictUtf8(content))
            continue;
        const QString text = QString::fromUtf8(content);
        if (!looksLikeText(text))
            continue;
        if (!found || text.size() > best.size())
            best = text;
        found = true;
        // Continue behind the accepted string, so that a "+" within its text is not tried as
        // another start. After a refusal the scan goes on right behind the "+".
        i = r.pos + qsizetype(*length);
    }
    if (found)
        return best.trimmed();
    return seen ? QString() : fallbackLongestRun(bytes);
}

}
