#pragma once

#include <QString>

#include <filesystem>

namespace tw::platform {

// A path by which Qt (and the programs we start) can open a folder found by a listing. Qt reads a
// name that is not valid UTF-8 with replacement characters, which name no file; such a folder is
// held open for the rest of the run and reached through this process's file-descriptor folder, so
// its own bytes are kept. Any other name comes back as Qt reads it.
QString openableFolderPath(const std::filesystem::path& folder);

// Whether the folder's own name, in the bytes the file system holds (also for a path that
// openableFolderPath gave), is valid UTF-8. True when the folder cannot be looked at.
bool folderNameIsUtf8(const QString& folder);

}
