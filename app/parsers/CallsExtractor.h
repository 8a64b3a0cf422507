#pragma once

#include "records/Records.h"
#include "formats/SqlValue.h"

#include <vector>

namespace tw {

class Manifest;

// The call history as records, oldest first. Locating the database may throw; opening it and
// querying are guarded and give an empty list on failure.
std::vector<CallRecord> parseCalls(Manifest& manifest);

// Whole minutes, ":" and two-digit seconds ("1:15"); "0:00" for none, "" for a value that is no number.
QString fmtDuration(const SqlValue& value);

}
