#include "exports/PdfFontTheme.h"

#include "formats/EmojiSequences.h"

#include <QFile>
#include <QFontDatabase>

#include <unicode/uchar.h>

namespace tw::exports {

namespace {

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
        QFontDatabase::removeApplicationFont(id);
        return {};
    }
    return {id, families.first(), QRawFont(data, 12)};
}

}

std::unique_ptr<PdfFontTheme> PdfFontTheme::load(const PdfFontFiles& files)
{
    LoadedFont regular = loadFont(files.regular);
    if (regular.id < 0)
        return nullptr;
    std::unique_ptr<PdfFontTheme> theme(new PdfFontTheme);
    theme->_ids << regular.id;
    theme->_regular = regular.family;
    theme->_faces.push_back(regular.face);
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
    const LoadedFont bold = loadFont(files.bold);
    if (bold.id >= 0)
        theme->_ids << bold.id;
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
    _coverage.insert(c, found);
    return found;
}

QString PdfFontTheme::covered(const QString& text) const
{
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() < 0x250)
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    out.reserve(text.size());
    char32_t previous = 0;
    while (i < text.size()) {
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

QList<QTextLayout::FormatRange> PdfFontTheme::emojiFormats(const QString& text, const QFont& font) const
{
    QList<QTextLayout::FormatRange> formats;
    if (_emoji.isEmpty())
        return formats;
    const std::vector<TextSpan> spans = emojiSequences(text);
    if (spans.empty())
        return formats;
    QFont emoji = font;
    emoji.setFamilies(QStringList{_emoji} + font.families());
    QTextCharFormat format;
    format.setFont(emoji, QTextCharFormat::FontPropertiesAll);
    for (const TextSpan& span : spans)
        formats.append({int(span.start), int(span.length), format});
    return formats;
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
