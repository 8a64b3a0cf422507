/*
 * Prepares text for two purposes: the folds give strings a form in which they can be compared,
 * while clean and excerpt make a message fit for display. Both sides of a comparison must pass
 * through the same fold. Folding can lengthen a text, as œ becomes two letters, so positions in
 * the result do not carry over to the original.
 */
#include "evidence/EvidenceText.h"

#include <QRegularExpression>

namespace tw::evidence {

namespace {

// Knows lower-case letters only, so the caller lowers the text first. Null means the character
// stays.
const char16_t* replacementOf(char16_t c)
{
    switch (c) {
    case u'à': case u'á': case u'â': case u'ã': case u'ä': case u'å': return u"a";
    case u'ç': return u"c";
    case u'è': case u'é': case u'ê': case u'ë': return u"e";
    case u'ì': case u'í': case u'î': case u'ï': return u"i";
    case u'ñ': return u"n";
    case u'ò': case u'ó': case u'ô': case u'õ': case u'ö': return u"o";
    case u'ù': case u'ú': case u'û': case u'ü': return u"u";
    case u'ý': case u'ÿ': return u"y";
    case u'œ': return u"oe";
    case u'æ': return u"ae";
    case u'ß': return u"ss";
    case u'’': case u'‘': case u'`': return u"'";
    default: return nullptr;
    }
}

}

QString fold(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower) {
        if (const char16_t* r = replacementOf(c.unicode()))
            out += QString::fromUtf16(r);
        else
            out += c;
    }
    return out;
}

QString foldForMatch(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("[\\s\\x{00A0}]+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    // " L’Été\n 2024 " becomes "l'ete 2024".
    return fold(text).replace(space, QStringLiteral(" ")).trimmed();
}

QString clean(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair takes two units, so the index also steps over the low half. An unpaired
        // surrogate is kept.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        if ((u >= 0x2600 && u <= 0x27BF) || u == 0xFE0F)
            continue;
        out += c;
    }
    return out.trimmed();
}

QString excerpt(const QString& text)
{
    static const QRegularExpression tail(QStringLiteral("\\s+\\S*$"), QRegularExpression::UseUnicodePropertiesOption);
    QString line = clean(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line.size() <= 70)
        return line;
    line.truncate(70);
    // Removes the last white space and what follows it, even if the cut happened to fall at a
    // word's end. A line without white space keeps its 70 characters.
    line.remove(tail);
    return line + QStringLiteral("…");
}

}
