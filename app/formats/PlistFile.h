#pragma once

#include "formats/Plist.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tw {

// Property-list files larger than this are not read.
inline constexpr qint64 kMaxPlistFileSize = qint64(256) << 20;

// The bytes of a file; none when it is missing, cannot be read or is larger than kMaxPlistFileSize.
std::optional<QByteArray> readPlistBytes(const QString& path);

// The property list (binary or XML) the bytes hold; none when they hold none.
std::optional<PlistValue> tryParsePlist(const QByteArray& bytes);

}
