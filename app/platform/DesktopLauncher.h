#pragma once

#include <QString>
#include <QUrl>

namespace tw::platform {

// Hands files and folders to the desktop: the default application of a file, the file manager.
// Nothing waits for the launched program and the outcome is not looked at.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;

    // Opens a URL (a file: URL opens the file in its default application).
    virtual void openUrl(const QUrl& url) = 0;
    // Opens a folder in the file manager.
    virtual void openFolder(const QString& folder) = 0;
    // Shows a file selected in the file manager (on Linux, through the file manager's D-Bus
    // interface when one answers, else its folder).
    virtual void reveal(const QString& file) = 0;

    // The launcher in use; the system's unless a test replaced it.
    static DesktopLauncher& current();
    // Replaces the launcher (null restores the system's); the caller keeps ownership.
    static void setCurrent(DesktopLauncher* launcher);
};

}
