#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw::media {

// The folder a copy goes into. One that may hold what killed writes left is tidied first
// (removeStaleReplacements), which reads the whole folder; a folder this run made holds nothing
// of theirs, and a run writing thousands of files into it would read it again for each.
// The media cache is tidied as the program starts.
enum class TargetFolder { Shared, MadeByThisRun, MediaCache };

// Copies `source` byte for byte to `target` through a temporary file beside it, sets the copy's
// last-modified time when `modified` is given, and renames it into place, replacing any file
// there. Throws FileSystemError when the source cannot be read, FileWriteError with the system's
// reason when the copy cannot be written whole; the target is never left half-written.
void copyFileTo(const QString& source, const QString& target, const std::optional<QDateTime>& modified,
                TargetFolder folder = TargetFolder::Shared);

}
