#pragma once

#include <QUrl>

namespace tw {

// The maker's addresses as the settings screen offers them.
struct MakerContact {
    static QString site() { return QStringLiteral("https://tallywick.app"); }
    static QString siteDomain() { return QStringLiteral("tallywick.app"); }
    static QString email() { return QStringLiteral("contact@tallywick.app"); }

    // mailto:{email}?subject=Contact%20Tallywick
    static QUrl emailUrl();
    // A new message without address whose subject is "Tallywick" and whose body is `text`.
    static QUrl shareUrl(const QString& text);
};

}
