#pragma once

#include <QString>

namespace tw {

// The form in which a batch task's `match` and a message's text are compared: lower case, typographic
// single quotes and the grave accent as an apostrophe, every run of white space (no-break spaces
// included) as one blank, both ends trimmed.
QString normaliseMatch(const QString& text);

}
