#pragma once

#include <QString>

namespace tw::report {

// Lower-cases each character on its own (simple Unicode case mapping, no locale), keeping the
// length: a character whose lower case would take another number of UTF-16 units stays as it is.
// Positions in the result are positions in the text, so search marks line up with the original.
// Returns the text itself (shared) when nothing changes.
QString searchFold(const QString& text);
// Appends the folded text to `out`.
void appendSearchFold(QString& out, QStringView text);

}
