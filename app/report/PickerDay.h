#pragma once

#include "report/RecordDate.h"

#include <QDate>

#include <optional>

namespace tw::report {

// The day a date picker opens on: the bound it edits, else the period's end, else its start, else the
// newest record's day (packed, kNoDate for none), else today.
inline QDate pickerDay(const std::optional<QDate>& edited, const std::optional<QDate>& from,
                       const std::optional<QDate>& to, qint64 newestCivil)
{
    if (edited)
        return *edited;
    if (to)
        return *to;
    if (from)
        return *from;
    if (const auto at = civilDateTime(newestCivil))
        return at->date();
    return QDate::currentDate();
}

}
