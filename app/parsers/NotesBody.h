#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tw {

// Largest inflated note data kept; a note's readable text is far smaller, and a hostile backup must
// not make a small blob fill the memory.
inline constexpr qsizetype noteInflateCap = 4 * 1024 * 1024;
// Longest body kept, in UTF-16 code units.
inline constexpr qsizetype noteBodyMax = 2000;

// Inflates one gzip member. None when the bytes are not a complete, valid gzip stream. Output beyond
// `cap` bytes is dropped (the stream is not read further).
std::optional<QByteArray> gunzip(const QByteArray& data, qsizetype cap = noteInflateCap);

// The readable text of a note's stored data: inflated when it carries the gzip magic (the stored
// bytes when that fails), control characters blanked, whitespace runs folded, at most 2000 units.
QString noteBodyText(const QByteArray& data);

}
