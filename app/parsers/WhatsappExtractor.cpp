#include "parsers/WhatsappExtractor.h"

#include "services/Manifest.h"

namespace tw {

std::vector<WhatsappRecord> parseWhatsapp(Manifest& manifest)
{
    return {};
}

}
