#pragma once

#include <QString>

namespace tw::evidence {

// Lower case, then the accented Latin letters of French and its neighbours without their accents
// (œ → oe, æ → ae, ß → ss) and typographic single quotes and the grave accent as "'". Unit by unit;
// other characters pass unchanged.
QString fold(const QString& text);

// The fold with every run of white space (no-break spaces included) as one blank, trimmed.
QString foldForMatch(const QString& text);

// The text without emoji and pictographs (U+10000 to U+10FFFF, U+2600 to U+27BF, U+FE0F), trimmed.
QString clean(const QString& text);

// A message as one index line: cleaned, line feeds as blanks, and when longer than 70 characters
// cut to 70, back to the last white space (no word cut in two), with "…".
QString excerpt(const QString& text);

}
