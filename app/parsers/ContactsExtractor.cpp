#include "parsers/ContactsExtractor.h"

#include "services/Manifest.h"

namespace tw {

std::vector<ContactRecord> parseContacts(Manifest& manifest)
{
    return {};
}

}
