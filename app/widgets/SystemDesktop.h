#pragma once

#include "platform/Desktop.h"

namespace tw {

// The desktop of the running system: the default handlers, the clipboard and Qt's folder dialog.
class SystemDesktop : public Desktop {
public:
    bool openUrl(const QUrl& url) override;
    void copyText(const QString& text) override;
    void pickFolder(const QString& confirmText, const QString& initial,
                    std::function<void(std::optional<QString>)> done) override;

    // The one instance of the process.
    static SystemDesktop& instance();
};

}
