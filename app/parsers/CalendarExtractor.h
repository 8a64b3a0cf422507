#pragma once

#include "records/Records.h"

#include <vector>

namespace tw {

class Manifest;

// The calendar's events, latest start first. Locating or opening the database may throw; a failing
// query gives an empty list.
std::vector<CalendarRecord> parseCalendar(Manifest& manifest);

}
