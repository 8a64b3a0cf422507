/*
 * Compares dotted version texts as numbers, so that 17.10 comes after 17.9, which plain text order
 * would reverse.
 */
#include "device/IosVersion.h"

#include <QStringList>

#include <algorithm>

namespace tw {

int cmpIos(const QString& a, const QString& b)
{
    const QStringList x = a.split(u'.');
    const QStringList y = b.split(u'.');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const int p = i < x.size() ? x[i].toInt() : 0;
        const int q = i < y.size() ? y[i].toInt() : 0;
        if (p != q)
            return p - q;
    }
    return 0;
}

bool iosOlderThanBackup(const QString& deviceIos, const QString& backupIos)
{
    auto known = [](const QString& v) { return !v.isEmpty() && v != QLatin1String("?"); };
    // Unknown versions are ruled out first, since cmpIos would read "?" as 0 and so as older than
    // 17.0.
    return known(deviceIos) && known(backupIos) && cmpIos(deviceIos, backupIos) < 0;
}

}
