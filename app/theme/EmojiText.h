#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>

class QPainter;
class QPointF;
class QRectF;

namespace tw {

// The fonts after the interface font (withEmojiFallback, theme/Theme.h), those installed: the colour
// emoji font first, so that an emoji the interface font lacks never comes from a symbol font, then a
// font for each script people write in.
const QStringList& fallbackFamilies();

// The colour emoji font at the size of `base`, without fallbacks, so that every character of an emoji
// sequence comes from it and the sequence is shaped as one picture. Empty family when not installed.
QFont emojiFont(const QFont& base);

// Formats that draw each emoji sequence of the text in the colour emoji font (none without it).
QList<QTextLayout::FormatRange> emojiFormats(const QString& text, const QFont& base);

// One line of text as drawn with its emoji: its width, the text cut with "…" to fit a width (at a
// character boundary, so a sequence is never split), and the line drawn with its baseline at a point.
qreal lineWidth(const QString& text, const QFont& font);
QString elideLine(const QString& text, const QFont& font, qreal width);
void drawLine(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font);
// The line cut to the box's width and drawn in it, centred on its height, at the box's left, right
// or centre as `alignment` says: what QPainter::drawText does for one line, with whole emoji.
void drawLineIn(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text, const QFont& font);

// One line laid out once, with its emoji, and drawn as drawLine draws it without being shaped again
// (in the painter's pen). Copies share the layout.
class PreparedLine {
public:
    PreparedLine() = default;
    PreparedLine(const QString& text, const QFont& font);
    void draw(QPainter& painter, const QPointF& baseline) const;

private:
    std::shared_ptr<QTextLayout> _layout;
};

}
