#pragma once

#include "records/Records.h"

#include <optional>
#include <vector>

namespace tw {

class Manifest;

// The Safari history visits, latest first. Locating or opening the database may throw; a failing
// query gives an empty list.
std::vector<SafariRecord> parseSafari(Manifest& manifest);

// A readable path of the history database, or none: in the Safari app group, else in the home
// domain under Library/Safari, else under that relative path in any domain.
std::optional<QString> safariHistoryPath(Manifest& manifest);

}
