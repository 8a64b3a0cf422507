#pragma once

#include "records/Records.h"

#include <QHash>

#include <vector>

namespace tw {

class Manifest;

// The SMS and iMessage records of the backup's messages database, oldest first. Without the
// database: an empty list. Failures locating or opening it escape; a failing query gives an
// empty list.
std::vector<SmsRecord> parseSms(Manifest& manifest);

}
