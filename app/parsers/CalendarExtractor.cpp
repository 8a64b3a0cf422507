#include "parsers/CalendarExtractor.h"

#include "services/Manifest.h"

namespace tw {

std::vector<CalendarRecord> parseCalendar(Manifest& manifest)
{
    return {};
}

}
