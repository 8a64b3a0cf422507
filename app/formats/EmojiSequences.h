#pragma once

#include <QStringView>

#include <vector>

namespace tw {

// A piece of a text in UTF-16 units.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextSpan&) const = default;
};

// The emoji of a text drawn as pictures, each a whole sequence: a character of emoji presentation or
// one made so by U+FE0F, with its skin tone, tags and the emoji joined to it by U+200D; a pair of
// regional indicators (a flag); a keycap. Characters of text presentation (by default or with
// U+FE0E) are left out. Left to right, never overlapping.
std::vector<TextSpan> emojiSequences(QStringView text);

}
