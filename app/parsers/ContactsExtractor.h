#pragma once

#include "records/Records.h"
#include "formats/SqlValue.h"

#include <vector>

namespace tw {

class Manifest;

// The address book as one record per person, by last name, then first name. Locating or opening
// the database may throw; a failing query gives an empty list.
std::vector<ContactRecord> parseContacts(Manifest& manifest);

// The display name: first and last name, else the organisation, else "(sans nom)".
QString fullName(const SqlValue& first, const SqlValue& last, const SqlValue& organisation);

}
