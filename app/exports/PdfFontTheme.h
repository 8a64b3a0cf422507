#pragma once

#include "platform/PdfFontFiles.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace tw::exports {

// The fonts of one PDF build: read from their files, registered with the application while the
// theme lives and released with it. A theme is made, used and destroyed on one thread: its faces sit
// in that thread's font cache.
class PdfFontTheme {
public:
    // Null when the regular font cannot be read or parsed; then the writer's own fonts are used.
    static std::unique_ptr<PdfFontTheme> load(const PdfFontFiles& files = systemPdfFontFiles());
    ~PdfFontTheme();
    PdfFontTheme(const PdfFontTheme&) = delete;
    PdfFontTheme& operator=(const PdfFontTheme&) = delete;

    // The main (or bold) family with the fallbacks behind it.
    QFont font(qreal pointSize, bool bold = false) const;
    QStringList families(bool bold = false) const;

    // The text with every character that none of the theme's fonts has made U+FFFD, so that it
    // shows as a mark instead of vanishing. Marks, joiners and controls are kept; an emoji sequence
    // the colour emoji font draws is kept whole. Without that font, skin tones after the emoji they
    // colour are left out (a monochrome font draws them as a shaded square).
    QString covered(const QString& text) const;

    // Formats that draw each emoji sequence of a covered text with the colour emoji font first (the
    // monochrome one without it), so that a sequence is drawn in one style, its joiners and
    // selectors unseen.
    QList<QTextLayout::FormatRange> emojiFormats(const QString& text, const QFont& font) const;

private:
    PdfFontTheme() = default;
    bool covers(char32_t c) const;
    // Whether the colour emoji font has every character of an emoji sequence.
    bool colourDraws(QStringView sequence) const;
    // How far a sequence's ink reaches beyond its advance, to the left and to the right.
    struct Overhang {
        qreal left = 0, right = 0;
    };
    Overhang overhang(QStringView sequence, const QFont& emoji) const;

    QList<int> _ids;
    QString _regular;
    QString _bold;
    QStringList _fallbacks;
    QString _emoji;
    QString _colour;
    QRawFont _colourFace;
    std::vector<QRawFont> _faces;
    mutable QHash<char32_t, bool> _coverage;
    mutable QHash<QString, Overhang> _overhangs;
};

// The fonts a PDF draws with: the theme's, or the default font when there is none.
QFont pdfFont(const PdfFontTheme* theme, qreal pointSize, bool bold = false);
QString pdfText(const PdfFontTheme* theme, const QString& text);
QList<QTextLayout::FormatRange> pdfEmojiFormats(const PdfFontTheme* theme, const QString& text, const QFont& font);

}
