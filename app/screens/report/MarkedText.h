#pragma once

#include <QList>
#include <QPointF>
#include <QTextLayout>

class QPainter;

namespace tw::report {

// Draws a laid-out text at `at` with search marks: ranges that share one format (a background and a
// text colour). The result is what QTextLayout::draw gives for them, but with two passes over the
// lines whatever the number of marks, where QTextLayout draws every line again for each mark. Texts
// written right to left in part go to QTextLayout::draw.
void drawMarkedText(QPainter& painter, const QTextLayout& layout, const QPointF& at,
                    const QList<QTextLayout::FormatRange>& marks);

}
