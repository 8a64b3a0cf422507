#pragma once

#include "records/Records.h"

#include <vector>

namespace tw {

class Manifest;

// The WhatsApp chat storage as records, oldest first. Locating or opening the database may throw;
// a failing query gives an empty list.
std::vector<WhatsappRecord> parseWhatsapp(Manifest& manifest);

}
