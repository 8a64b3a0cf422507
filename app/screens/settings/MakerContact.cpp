/*
 * Builds mailto links whose variable text is percent-encoded, so no character in it can end a
 * query field early.
 */
#include "screens/settings/MakerContact.h"

namespace tw {

namespace {

QString encoded(const QString& text)
{
    // For example, "a & b" becomes "a%20%26%20b".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}

QUrl MakerContact::emailUrl()
{
    return QUrl(QStringLiteral("mailto:") + email() + QStringLiteral("?subject=") + encoded(QStringLiteral("Contact Tallywick")),
                QUrl::StrictMode);
}

QUrl MakerContact::shareUrl(const QString& text)
{
    return QUrl(QStringLiteral("mailto:?subject=") + encoded(QStringLiteral("Tallywick")) + QStringLiteral("&body=")
                    + encoded(text),
                QUrl::StrictMode);
}

}
