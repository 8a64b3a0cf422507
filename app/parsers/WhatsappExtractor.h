#pragma once

#include "records/Records.h"

#include <optional>
#include <vector>

namespace tw {

class Manifest;

// The chat storage as read: its records, oldest first, and the number of the phone's owner, when
// every message sent from the phone that names its sender names the same single user.
struct WhatsappRead {
    std::vector<WhatsappRecord> records;
    std::optional<QString> ownNumber;
};

// The WhatsApp chat storage as records, oldest first. Locating or opening the database may throw;
// a failing query gives an empty list.
WhatsappRead readWhatsapp(Manifest& manifest);
inline std::vector<WhatsappRecord> parseWhatsapp(Manifest& manifest) { return readWhatsapp(manifest).records; }

}
