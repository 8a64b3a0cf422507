#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw::media {

// Copies `source` byte for byte to `target` through a temporary file beside it, sets the copy's
// last-modified time when `modified` is given, and renames it into place, replacing any file
// there. Throws FileSystemError; the target is never left half-written.
void copyFileTo(const QString& source, const QString& target, const std::optional<QDateTime>& modified);

}
