#include "screens/report/MarkedText.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tw::report {

namespace {

// The right edge of the unmarked text's clip: as far as QTextLayout puts it.
constexpr qreal kFarRight = qreal(INT_MAX / 256);

bool hasRightToLeft(const QString& text)
{
    for (QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The area of the marks, as QTextLayout finds it for each: on a line where a mark starts or ends, the
// span of its characters on whole pixels; on a line it covers from end to end, the line's rectangle.
QPainterPath markedArea(const QTextLayout& layout, const QPointF& at, const QList<QTextLayout::FormatRange>& marks)
{
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    const int lines = layout.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const int from = line.textStart();
        const int length = line.textLength() + (i == lines - 1 ? 1 : 0);
        QRectF lineRect = line.naturalTextRect().translated(at);
        lineRect.setBottom(std::ceil(lineRect.bottom()));
        for (const QTextLayout::FormatRange& mark : marks) {
            if (from > mark.start + mark.length || from + length <= mark.start)
                continue;
            const bool startsHere = from <= mark.start;
            const bool endsHere = mark.start + mark.length < from + length;
            if (line.textLength() && (startsHere || endsHere)) {
                const int a = std::max(mark.start, from);
                const int b = std::min(mark.start + mark.length, from + line.textLength());
                const qreal x1 = at.x() + line.cursorToX(a);
                const qreal x2 = at.x() + line.cursorToX(b);
                const QRectF span(std::min(x1, x2), at.y() + line.y(), std::abs(x2 - x1), line.height());
                const QRectF shown = lineRect & span;
                if (span.width() > 0 && !shown.isEmpty())
                    area.addRect(shown.toAlignedRect());
            } else {
                area.addRect(lineRect);
            }
        }
    }
    return area;
}

}

void drawMarkedText(QPainter& painter, const QTextLayout& layout, const QPointF& at,
                    const QList<QTextLayout::FormatRange>& marks)
{
    if (marks.isEmpty()) {
        layout.draw(&painter, at);
        return;
    }
    if (hasRightToLeft(layout.text())) {
        layout.draw(&painter, at, marks);
        return;
    }
    const QTextCharFormat& format = marks.front().format;
    const QPointF origin = at + layout.position();
    const QPainterPath area = markedArea(layout, origin, marks);

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(format.background());
    painter.drawPath(area);
    painter.restore();

    painter.save();
    painter.setClipPath(area, Qt::IntersectClip);
    painter.setPen(QPen(format.foreground(), 0));
    layout.draw(&painter, at);
    painter.restore();

    painter.save();
    QRectF box = layout.boundingRect().translated(origin);
    box.setRight(kFarRight);
    QPainterPath outside;
    outside.addRect(box);
    painter.setClipPath(outside - area, Qt::IntersectClip);
    layout.draw(&painter, at);
    painter.restore();
}

}
