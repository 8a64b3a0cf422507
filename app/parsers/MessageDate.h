#pragma once

#include "formats/AppleTime.h"
#include "records/MessageTime.h"

#include <optional>

namespace tw {

// A message's `datetime` from its instant in milliseconds, written straight into its compact form.
inline MessageTime messageDate(const std::optional<qint64>& ms)
{
    if (!ms)
        return {};
    char16_t out[kRecordDateUnits];
    return MessageTime(QStringView(out, writeRecordDate(*ms, out)));
}

}
