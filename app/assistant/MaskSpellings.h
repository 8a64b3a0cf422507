#pragma once

#include <QString>
#include <QStringList>

namespace tw::assistant {

// The spellings of a name piece in the other alphabets people write it in: a Cyrillic or Greek
// piece in Latin letters (ICU's transliterators, also the BGN/PCGN romanisations, so "Дмитрий" as
// "Dmitrij" and "Dmitriy"), a Latin piece in Cyrillic and Greek letters ("Anna" as "Анна"). Empty
// for a piece of any other script, or of several.
QStringList otherAlphabetSpellings(const QString& piece);

// A Latin letter with no decomposition written plain in lower-case ASCII letters, as ICU's
// Latin-ASCII writes it (ł l, đ and ð d, þ th, ħ h, ø o, æ ae, œ oe, ı i, small capitals as
// letters); empty for any other character.
QString plainLatin(char32_t c);

// The lower-case ASCII letter that `c`, a letter of another script, looks like (Cyrillic е as e,
// Greek Ι as i), by the confusable skeletons of Unicode's security mechanisms; 0 when none.
char16_t latinLookalike(char32_t c);

}
