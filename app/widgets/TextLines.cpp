/*
 * Prepares text for QTextLayout and stacks its lines at a fixed distance. layoutLines() first
 * replaces the line breaks through withLineSeparators(), then places the lines.
 */
#include "widgets/TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace tw {

QString withLineSeparators(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\r')) {
            // CR LF is one break: the CR becomes a zero-width space.
            const bool pair = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n');
            // Replacing one character by one keeps the length: "a", CR, LF, "b" stays four long,
            // with U+200B and U+2028 in the middle.
            text[i] = pair ? QChar(0x200B) : QChar(QChar::LineSeparator);
        } else if (ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator) {
            text[i] = QChar(QChar::LineSeparator);
        }
    }
    return text;
}

int layoutLines(QTextLayout& layout, qreal width, qreal step)
{
    const QString text = layout.text();
    const QString broken = withLineSeparators(text);
    if (broken != text)
        layout.setText(broken);
    // With a step of 20 and a font height of 16 the lead is 2, so the third line sits at y 42. It
    // turns negative when the step is smaller than the font.
    const qreal lead = (step - QFontMetricsF(layout.font()).height()) / 2;
    int lines = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line ends, and so where the next createLine() begins.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * step + lead));
        ++lines;
    }
    layout.endLayout();
    return qMax(1, lines);
}

}
