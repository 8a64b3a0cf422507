#pragma once

#include <QString>

namespace tw {

// Compares two dotted version texts piece by piece ("17.5" against "17.5.1"); a piece that is not a
// number and a missing piece count 0. Negative when the first is older, 0 when equal.
int cmpIos(const QString& a, const QString& b);

// Whether a device on `deviceIos` is older than a backup made on `backupIos`. An empty or unknown
// ("?") version on either side is never older.
bool iosOlderThanBackup(const QString& deviceIos, const QString& backupIos);

}
