#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tw {

// The system's folder picker and save dialog, asked without blocking: `done` runs once with the
// chosen path, or with none when the user cancels. Tests replace them.
class FileDialogs {
public:
    using Done = std::function<void(std::optional<QString>)>;
    // One group of the save dialog's type filter, as "label (*.extension)".
    struct FileType {
        QString label;
        QString extension;
    };
    virtual ~FileDialogs() = default;

    // A folder, with `confirm` on the accept button; new folders may be created.
    virtual void pickFolder(QWidget* parent, const QString& confirm, Done done) = 0;
    // A file to write, proposing `suggestedName`, with `confirm` on the accept button (the system's
    // text when empty) and the type filter when one is given.
    virtual void saveFile(QWidget* parent, const QString& suggestedName, const QString& confirm, Done done,
                          const std::optional<FileType>& type = std::nullopt) = 0;

    // The dialogs in use: the system's unless a test replaced them.
    static FileDialogs& current();
    // Replaces the dialogs (null restores the system's); the caller keeps ownership.
    static void setCurrent(FileDialogs* dialogs);
};

}
