#include "evidence/EvidencePeriod.h"

#include "report/RecordDate.h"

namespace tw::evidence {

bool EvidencePeriod::contains(qint64 civil) const
{
    if (!isSet())
        return true;
    if (civil == report::kNoDate)
        return false;
    if (from && civil < report::civilDayStart(*from))
        return false;
    // Compared as local wall-clock values, so the bound is the next day's midnight on any day.
    if (to && civil >= report::civilDayStart(to->addDays(1)))
        return false;
    return true;
}

}
