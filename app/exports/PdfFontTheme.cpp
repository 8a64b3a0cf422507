/*
 * Loads the fonts of a PDF and prepares text for them. load() registers the font files and keeps
 * raw faces to ask which characters they have. Text goes first through covered(), which replaces
 * what no font can draw, and then through emojiFormats(), whose ranges are positions in the text
 * it is given, so it must get the same covered text that is laid out. Both ask colourDraws() about
 * an emoji sequence and so agree on which font draws it. The free functions at the end take a null
 * theme and then leave the text unchanged.
 */
#include "exports/PdfFontTheme.h"

#include "formats/EmojiSequences.h"

#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QFontDatabase>

#include <unicode/uchar.h>

#include <algorithm>

namespace tw::exports {

namespace {

// An id of -1 means that no font was loaded; any other id is registered and must be removed by
// whoever takes it.
struct LoadedFont {
    int id = -1;
    QString family;
    QRawFont face;
};

LoadedFont loadFont(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        // The registration is undone here, as the caller gets an empty result and has no id to
        // remove.
        QFontDatabase::removeApplicationFont(id);
        return {};
    }
    // The raw face is parsed from the same bytes and is only asked which characters it has, for
    // which its size of 12 does not matter.
    return {id, families.first(), QRawFont(data, 12)};
}

}

std::unique_ptr<PdfFontTheme> PdfFontTheme::load(const PdfFontFiles& files)
{
    LoadedFont regular = loadFont(files.regular);
    if (regular.id < 0)
        return nullptr;
    // From here on the theme owns the ids: its destructor removes each one put in _ids.
    std::unique_ptr<PdfFontTheme> theme(new PdfFontTheme);
    theme->_ids << regular.id;
    theme->_regular = regular.family;
    theme->_faces.push_back(regular.face);
    // The emoji font comes last, so that the other fallbacks stand before it. A font that cannot
    // be loaded is left out and the rest still serve.
    for (const QString& path : files.fallbacks + QStringList{files.emoji}) {
        LoadedFont f = loadFont(path);
        if (f.id < 0)
            continue;
        theme->_ids << f.id;
        theme->_fallbacks << f.family;
        theme->_faces.push_back(f.face);
        if (path == files.emoji)
            theme->_emoji = f.family;
    }
    // Kept out of _fallbacks and _faces: a character only this font has does not count as covered,
    // except within a sequence that colourDraws() accepts.
    LoadedFont colour = loadFont(files.colourEmoji);
    if (colour.id >= 0) {
        theme->_ids << colour.id;
        theme->_colour = colour.family;
        theme->_colourFace = colour.face;
    }
    const LoadedFont bold = loadFont(files.bold);
    if (bold.id >= 0)
        theme->_ids << bold.id;
    // Without a bold file the regular family stands in; font() still asks for bold.
    theme->_bold = bold.id >= 0 ? bold.family : regular.family;
    return theme;
}

PdfFontTheme::~PdfFontTheme()
{
    for (int id : _ids)
        QFontDatabase::removeApplicationFont(id);
}

QStringList PdfFontTheme::families(bool bold) const
{
    return QStringList{bold ? _bold : _regular} + _fallbacks;
}

QFont PdfFontTheme::font(qreal pointSize, bool bold) const
{
    QFont f;
    f.setFamilies(families(bold));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

bool PdfFontTheme::covers(char32_t c) const
{
    const auto known = _coverage.constFind(c);
    if (known != _coverage.constEnd())
        return *known;
    bool found = false;
    for (const QRawFont& face : _faces)
        if ((found = face.supportsCharacter(uint(c))))
            break;
    // The faces do not change after load(), so an answer stays right for the theme's life.
    _coverage.insert(c, found);
    return found;
}

QString PdfFontTheme::covered(const QString& text) const
{
    qsizetype i = 0;
    // Text wholly below U+0250, such as "Zoë", is returned as it is, without a font being asked.
    while (i < text.size() && text[i].unicode() < 0x250)
        ++i;
    if (i == text.size())
        return text;
    // The result can be shorter than the text: U+FFFD takes one unit where a surrogate pair took
    // two, and a skin tone may be dropped. Positions in the text do not carry over to it.
    QString out = text.left(i);
    out.reserve(text.size());
    char32_t previous = 0;
    // Inside an emoji sequence the colour font, when there is one, draws every character.
    const std::vector<TextSpan> spans = _colour.isEmpty() ? std::vector<TextSpan>{} : emojiSequences(text);
    auto span = spans.begin();
    while (i < text.size()) {
        while (span != spans.end() && span->start + span->length <= i)
            ++span;
        if (span != spans.end() && span->start <= i) {
            const QStringView sequence = QStringView(text).mid(span->start, span->length);
            if (colourDraws(sequence)) {
                // i can already lie inside the sequence: in a keycap of "1", U+FE0F and U+20E3 the
                // scan above passed the "1" and left() copied it, so only the two units from
                // offset 1 are added.
                out += sequence.mid(i - span->start);
                i = span->start + span->length;
                previous = 0;
                continue;
            }
        }
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const auto cat = QChar::category(c);
        const bool kept = c < 0x250 || cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
                          || cat == QChar::Mark_Enclosing || cat == QChar::Other_Format || cat == QChar::Other_Control
                          || cat == QChar::Separator_Space || covers(c);
        // Dropped only right after a character it can colour: U+1F44D U+1F3FD keeps the first
        // alone, while a skin tone standing by itself is kept or replaced like any other
        // character.
        const bool skinTone = u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_MODIFIER) &&
                              u_hasBinaryProperty(UChar32(previous), UCHAR_EMOJI_MODIFIER_BASE);
        if (skinTone)
            ;
        else if (kept)
            out += QStringView(text).mid(i, units);
        else
            out += QChar(0xFFFD);
        previous = c;
        i += units;
    }
    return out;
}

PdfFontTheme::Overhang PdfFontTheme::overhang(QStringView sequence, const QFont& emoji) const
{
    const QString key = sequence.toString() + QLatin1Char('|') + QString::number(emoji.pointSizeF());
    const auto known = _overhangs.constFind(key);
    if (known != _overhangs.constEnd())
        return *known;
    // Laid out alone: how far its ink reaches beyond its own advance on either side.
    QImage device(1, 1, QImage::Format_RGB32);
    QTextLayout layout(key.left(sequence.size()), emoji, &device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    QRectF ink;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (qsizetype g = 0; g < run.glyphIndexes().size(); ++g)
            ink |= run.rawFont().boundingRect(run.glyphIndexes()[g]).translated(run.positions()[g]);
    // The advance is where the cursor after it stands (the line's width takes in its ink).
    const qreal advance = line.cursorToX(int(sequence.size()));
    // Ink from -1.5 to 14 with an advance of 12 gives 1.5 on the left and 2 on the right; ink
    // within the advance gives 0 on both sides.
    const Overhang o{std::max<qreal>(0, -ink.left()), std::max<qreal>(0, ink.right() - advance)};
    _overhangs.insert(key, o);
    return o;
}

QList<QTextLayout::FormatRange> PdfFontTheme::emojiFormats(const QString& text, const QFont& font) const
{
    QList<QTextLayout::FormatRange> formats;
    if (_emoji.isEmpty() && _colour.isEmpty())
        return formats;
    const std::vector<TextSpan> spans = emojiSequences(text);
    if (spans.empty())
        return formats;
    QFont emoji = font;
    if (_colour.isEmpty()) {
        emoji.setFamilies(QStringList{_emoji} + font.families());
    } else {
        // Every character of a sequence from the colour font alone (covered checked it has them),
        // at its own weight, as the window draws them: the sequence is shaped as one picture.
        emoji.setFamilies({_colour});
        emoji.setStyleStrategy(QFont::StyleStrategy(emoji.styleStrategy() | QFont::NoFontMerging));
        emoji.setBold(false);
        emoji.setWeight(QFont::Normal);
    }
    // Some of the emoji font's pictures (a keycap's box, a sleeper's letters) reach beyond their
    // advance: room is added after the blank before a sequence and after the sequence itself, so
    // that they cover no blank or letter beside them.
    auto spaced = [](QTextCharFormat format, qreal extra) {
        if (extra > 0) {
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(format.fontLetterSpacing() + extra);
        }
        return format;
    };
    QTextCharFormat format;
    format.setFont(emoji, QTextCharFormat::FontPropertiesAll);
    QTextCharFormat monochrome;
    if (!_colour.isEmpty() && !_emoji.isEmpty()) {
        QFont f = font;
        f.setFamilies(QStringList{_emoji} + font.families());
        monochrome.setFont(f, QTextCharFormat::FontPropertiesAll);
    }
    qsizetype end = 0;  // where the last range ends
    for (const TextSpan& span : spans) {
        const Overhang o = overhang(QStringView(text).mid(span.start, span.length), emoji);
        // The test against end below rules out index -1, for a sequence that opens the text, and a
        // unit the last range already holds, so that the ranges do not overlap.
        const qsizetype blank = span.start - 1;
        if (o.left > 0 && blank >= end && text[blank].isSpace())
            formats.append({int(blank), 1, spaced(QTextCharFormat(), o.left)});
        const bool colour = !_colour.isEmpty() && colourDraws(QStringView(text).mid(span.start, span.length));
        // The colour font lacks a character and there is no monochrome font to turn to, so the
        // sequence keeps the font of the text around it.
        if (!_colour.isEmpty() && !colour && _emoji.isEmpty())
            continue;
        formats.append({int(span.start), int(span.length), spaced(colour || _colour.isEmpty() ? format : monochrome, o.right)});
        end = span.start + span.length;
    }
    return formats;
}

bool PdfFontTheme::colourDraws(QStringView sequence) const
{
    if (_colour.isEmpty())
        return false;
    // Joiners, tags and variation selectors select a picture; the font need not map them.
    for (char32_t c : sequence.toUcs4())
        if (QChar::category(c) != QChar::Other_Format && !(c >= 0xFE00 && c <= 0xFE0F) &&
            !_colourFace.supportsCharacter(uint(c)))
            return false;
    // U+2764 U+FE0F passes when the font has U+2764 alone, while a keycap also needs U+20E3, a
    // mark that is not exempt.
    return true;
}

QFont pdfFont(const PdfFontTheme* theme, qreal pointSize, bool bold)
{
    if (theme)
        return theme->font(pointSize, bold);
    QFont f;
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

QString pdfText(const PdfFontTheme* theme, const QString& text)
{
    return theme ? theme->covered(text) : text;
}

QList<QTextLayout::FormatRange> pdfEmojiFormats(const PdfFontTheme* theme, const QString& text, const QFont& font)
{
    return theme ? theme->emojiFormats(text, font) : QList<QTextLayout::FormatRange>{};
}

}
