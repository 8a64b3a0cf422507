#pragma once

#include <QString>

class QTextLayout;

namespace tw {

// The text with its line feeds (LF, CR LF, CR) as the line separators QTextLayout breaks on. The
// length and every position stay the same, so format ranges found on the original text still fit.
QString withLineSeparators(QString text);

// Lays the layout's text out in lines of a fixed step, wrapped at the width, each line's own box
// centred in its step. Plain line feeds break lines. Returns the number of lines (at least 1).
int layoutLines(QTextLayout& layout, qreal width, qreal step);

}
