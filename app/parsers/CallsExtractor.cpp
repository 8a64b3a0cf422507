#include "parsers/CallsExtractor.h"

#include "services/Manifest.h"

namespace tw {

std::vector<CallRecord> parseCalls(Manifest& manifest)
{
    return {};
}

}
