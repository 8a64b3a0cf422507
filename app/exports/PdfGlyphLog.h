#pragma once

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <vector>

class QGlyphRun;
class QPainter;
class QTextLayout;
class QTextLine;

namespace tw::exports {

class PdfUpdate;

// Qt 6.4's PDF writer names the character of a glyph in the font's ToUnicode map by looking the
// glyph up among U+0000 to U+FFFF only, so a character beyond the Basic Multilingual Plane (most
// emoji) is drawn but cannot be copied or searched. Text drawn through the log is drawn one glyph
// run at a time and noted: per font, the glyphs in the order of their first use, which are the
// numbers the writer gives them in the font it embeds, and the character beyond the plane that
// each one draws. addToUnicode then completes the document's ToUnicode maps with those characters.
// A glyph that draws a whole emoji sequence (a flag, a family joined by U+200D) is named by the
// sequence. A colour font's glyphs, which the writer embeds without outlines, are drawn as they
// stand plus their pictures over them, so that the page shows them and the text keeps them.
class PdfGlyphLog {
public:
    // Draws the lines of a laid-out text at origin, as QTextLayout::draw would.
    void draw(QPainter& painter, const QTextLayout& layout, const QPointF& origin);
    void draw(QPainter& painter, const QTextLayout& layout, const QTextLine& line, const QPointF& origin);

    // Whether any glyph was drawn that the writer cannot name (a character beyond the plane, a
    // sequence drawn as one glyph).
    bool beyondThePlane() const;

    // Adds the missing characters to the ToUnicode maps of the document drawn with this log alone.
    // Changes nothing and throws PdfUpdate::Failure when the document's fonts are not the ones the
    // log saw in the same order of glyphs.
    void addToUnicode(PdfUpdate& update) const;

private:
    struct Face {
        QRawFont font;
        QString key;
        std::vector<quint32> glyphs;       // by number in the embedded font
        QHash<quint32, qsizetype> number;  // glyph -> its number
        QHash<qsizetype, QString> beyond;  // number -> what the glyph draws, when the writer cannot name it
        bool colour = false;               // glyphs as pictures (no outlines for the writer)
        QHash<quint64, QImage> pictures;   // by glyph and size
    };
    Face& faceOf(const QRawFont& font);
    void drawPictures(QPainter& painter, const QPointF& origin, const QGlyphRun& run, Face& face);

    std::vector<Face> _faces;  // in the order of their first use
    QHash<QString, size_t> _byKey;
};

}
