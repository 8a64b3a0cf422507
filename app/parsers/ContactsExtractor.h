#pragma once

#include "services/Records.h"

#include <vector>

namespace tw {

class Manifest;

std::vector<ContactRecord> parseContacts(Manifest& manifest);

}
