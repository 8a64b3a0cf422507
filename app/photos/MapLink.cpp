/*
 * Strips the spaces from a place's text and puts it, with a fixed label, into an Apple Maps query.
 */
#include "photos/MapLink.h"

#include <QUrlQuery>

namespace tw::photos {

QUrl mapLink(const QString& geo)
{
    QString ll = geo;
    ll.remove(u' ');
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ll"), ll);
    query.addQueryItem(QStringLiteral("q"), QStringLiteral("Photo"));
    QUrl url(QStringLiteral("https://maps.apple.com/"));
    url.setQuery(query);
    return url;
}

}
