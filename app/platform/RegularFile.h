#pragma once

#include <QHash>
#include <QString>

#include <filesystem>
#include <functional>

namespace tw::platform {

// Accepts a path when it is a regular file that is not a symbolic link (checked without following
// links) and lies inside the folder once every link of the folders above it is resolved. Never
// opens the file, so a named pipe or device in its place costs nothing and blocks nothing.
class RegularFilesInside {
public:
    explicit RegularFilesInside(const QString& folder);
    bool accepts(const QString& path);

    // accepts() for the files of one folder at once, from one listing instead of a check each: calls
    // `accepted` with the name of every entry it would accept. False when the folder could not be
    // listed to its end (it may still be searchable): the entries not seen need accepts().
    bool acceptedIn(const QString& folder, const std::function<void(const QString& name)>& accepted);

private:
    bool isInside(const QString& parent);

    std::filesystem::path _folder;  // resolved; empty when the folder cannot be resolved
    QHash<QString, bool> _parents;  // folders already checked
};

// The same for a single file.
bool isRegularFileInside(const QString& path, const QString& folder);

}
