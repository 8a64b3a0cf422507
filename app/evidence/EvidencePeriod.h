#pragma once

#include <QDate>

#include <optional>

namespace tw::evidence {

// The builder's date range: whole local days, either end optional. The end runs to local midnight
// of the next day, whatever the length of the day (daylight-saving days have 23 or 25 hours).
struct EvidencePeriod {
    std::optional<QDate> from;
    std::optional<QDate> to;

    bool isSet() const { return from || to; }
    // A record by its packed local date (RecordDate); one without a date is in only while no end is set.
    bool contains(qint64 civil) const;
};

}
