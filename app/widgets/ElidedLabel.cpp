/*
 * Breaks plain text into lines and paints them, wrapped or cut with an ellipsis. layoutLines() is
 * the one place that decides the lines: painting, heightForWidth() and shownText() all ask it, so
 * they agree for the same width. Nothing is cached, and each call lays the text out again from the
 * current text, font and line limit. Setters that can alter the size go through changed(), while
 * colour and alignment only repaint.
 */
#include "widgets/ElidedLabel.h"

#include "theme/EmojiText.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tw {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , _text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Clicks and hovering pass through to what lies under the label, so it does not block a
    // clickable parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    changed();
}

void ElidedLabel::setTextFont(const QFont& font)
{
    setFont(font);
    changed();
}

void ElidedLabel::setColor(ColorRef color)
{
    _color = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

void ElidedLabel::setMaxLines(int lines)
{
    _maxLines = qMax(0, lines);
    QSizePolicy policy = sizePolicy();
    // Must stay in step with hasHeightForWidth(): only with a limit of one line is the height
    // independent of the width.
    policy.setHeightForWidth(_maxLines != 1);
    setSizePolicy(policy);
    changed();
}

void ElidedLabel::setLineHeight(qreal factor)
{
    _lineHeight = factor;
    changed();
}

void ElidedLabel::changed()
{
    updateGeometry();
    update();
}

qreal ElidedLabel::lineStep() const
{
    const QFontMetricsF fm(font());
    if (_lineHeight <= 0)
        return fm.lineSpacing();
    // pixelSize() is -1 for a font set in points. Those are converted at 0.75 points to the pixel,
    // so 12 points count as 16 pixels.
    const qreal px = font().pixelSize() > 0 ? font().pixelSize() : font().pointSizeF() / 0.75;
    // The font's own height is the floor, so a small factor cannot make lines overlap.
    return qMax(fm.height(), px * _lineHeight);
}

QList<ElidedLabel::Line> ElidedLabel::layoutLines(qreal width) const
{
    QList<Line> lines;
    const QStringList paragraphs = _text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font());
        layout.setFormats(emojiFormats(paragraph, font()));
        QTextOption option;
        option.setWrapMode(_maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // True on the last line the limit permits; with no limit it stays false and the text
            // runs to its end.
            const bool lastAllowed = _maxLines > 0 && lines.size() == _maxLines - 1;
            QString text = paragraph.mid(line.textStart(), line.textLength());
            const bool moreFollows = line.textStart() + line.textLength() < paragraph.size() ||
                                     p + 1 < paragraphs.size();
            if (lastAllowed && moreFollows) {
                // The cut starts from all that remains of the paragraph, not from the wrapped
                // line, so the ellipsis falls where the width ends and not at the last word break.
                const QString rest = paragraph.mid(line.textStart());
                // If the rest fits but another paragraph follows, nothing would show that text is
                // missing, so an ellipsis is added: "a\nb" limited to one line becomes "a…".
                QString elided = elideLine(rest, font(), width);
                if (elided == rest && p + 1 < paragraphs.size())
                    elided = elideLine(rest + QChar(0x2026), font(), width);
                lines.append({elided, lineWidth(elided, font())});
                layout.endLayout();
                return lines;
            }
            // Without wrapping, the layout puts the whole paragraph on one line however wide it
            // is, so a last paragraph that is too long is cut here.
            if (_maxLines == 1 && lineWidth(text, font()) > width)
                text = elideLine(text, font(), width);
            // The spaces at a wrap are dropped before measuring, otherwise they would push centred
            // and right-aligned lines to the left.
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            lines.append({text, lineWidth(text, font())});
        }
        layout.endLayout();
        if (paragraph.isEmpty() && lines.size() < _maxLines)
            lines.append({QString(), 0});
    }
    return lines;
}

QString ElidedLabel::shownText() const
{
    QStringList parts;
    for (const Line& line : layoutLines(width()))
        parts.append(line.text);
    return parts.join(QLatin1Char('\n'));
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal widest = 0;
    for (const QString& paragraph : _text.split(QLatin1Char('\n')))
        widest = qMax(widest, lineWidth(paragraph, font()));
    // Counts paragraphs, as if each fitted on one line; the lines added by wrapping are known only
    // to heightForWidth().
    const int lines = _maxLines == 1 ? 1 : qMax<qsizetype>(1, _text.count(QLatin1Char('\n')) + 1);
    return QSize(static_cast<int>(std::ceil(widest)) + 1, static_cast<int>(std::ceil(lines * lineStep())));
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    // Room for a lone ellipsis on one line, so a layout may squeeze the label far below its text's
    // width.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("\u2026")))),
                 static_cast<int>(std::ceil(lineStep())));
}

bool ElidedLabel::hasHeightForWidth() const
{
    return _maxLines != 1;
}

int ElidedLabel::heightForWidth(int width) const
{
    const qsizetype lines = qMax<qsizetype>(1, layoutLines(width).size());
    return static_cast<int>(std::ceil(lines * lineStep()));
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(_color.resolve());
    const QFontMetricsF fm(font());
    const qreal step = lineStep();
    const QList<Line> lines = layoutLines(width());
    qreal y = 0;
    if (_alignment & Qt::AlignVCenter)
        y = (height() - lines.size() * step) / 2;
    // Extra line height is split evenly above and below the glyphs. With a step of 20, a font
    // height of 16 and an ascent of 12, the baseline lies 2 + 12 = 14 below the line's top.
    const qreal ascentOffset = (step - fm.height()) / 2 + fm.ascent();
    for (const Line& line : lines) {
        qreal x = 0;
        if (_alignment & Qt::AlignRight)
            x = width() - line.width;
        else if (_alignment & Qt::AlignHCenter)
            x = (width() - line.width) / 2;
        drawLine(painter, QPointF(x, y + ascentOffset), line.text, font());
        y += step;
    }
}

}
