#pragma once

#include "services/Records.h"

#include <vector>

namespace tw {

class Manifest;

std::vector<CallRecord> parseCalls(Manifest& manifest);

}
