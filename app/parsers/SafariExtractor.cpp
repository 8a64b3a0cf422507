#include "parsers/SafariExtractor.h"

#include "services/Manifest.h"

namespace tw {

std::vector<SafariRecord> parseSafari(Manifest& manifest)
{
    return {};
}

}
