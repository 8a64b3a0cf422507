#pragma once

#include "photos/PhotoItems.h"

#include <functional>
#include <vector>

namespace tw::photos {

// A run of items with the same month label, in list order.
struct MonthGroup {
    QString heading;   // the label with its first character in upper case
    qsizetype first = 0;
    qsizetype count = 0;
};

// The month of a packed date as yyyymm; -1 without a date.
inline qint64 monthKey(qint64 civil)
{
    return civil < 0 ? -1 : civil / 100000000;
}

// Groups consecutive items whose label is the same. `label` gives the label of a month key (-1: no
// date); it is asked once per run of one month, so callers can format lazily.
std::vector<MonthGroup> monthGroups(const PhotoItems& items, const std::function<QString(qint64 month)>& label);

}
