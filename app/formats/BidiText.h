#pragma once

#include <QString>
#include <QStringView>

namespace tw {

// A text set into another (a name into a heading, a number into a cell, a label into a line), between
// U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE: it takes its own direction from its
// first strong character and neither moves its neighbours nor is moved by them. Controls that the
// text opens and leaves open (an override, an embedding, an isolate) end at the PDI.
QString isolated(QStringView text);

// Whether the text holds a right-to-left character (or Arabic digits) or a bidi control: only then
// can it reorder what it is set into, or be reordered by it.
bool holdsBidi(QStringView text);

// isolated(text) when the text or the text it is set into holds such a character; otherwise the
// text unchanged, so that texts of left-to-right scripts alone keep their characters.
QString isolatedIn(QStringView text, QStringView around = {});

// The text with every embedding and override it opens and leaves open closed at its end, and every
// unmatched U+2069 removed, so that none of its controls reaches past it into what follows.
QString bidiContained(QStringView text);

}
