#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tw {

// What the application asks of the desktop: opening addresses with the system's handler, the
// clipboard and the folder picker. Screens take one by reference so tests never start a browser or
// a dialog.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens the address with the system's default handler; false when nothing handled it.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void copyText(const QString& text) = 0;
    // Asks for a folder, starting in `initial`, with `confirmText` on the confirm button; `done`
    // gets the folder, or none when the picker was cancelled.
    virtual void pickFolder(const QString& confirmText, const QString& initial,
                            std::function<void(std::optional<QString>)> done) = 0;
};

}
