#pragma once

#include "assistant/AiAnswer.h"

#include <functional>
#include <vector>

namespace tw::evidence {

// The server's picks as the review takes them: items whose number was not sent are dropped, a
// number that comes again is dropped (its first item stays), and the rest is ordered by number,
// which is the messages' date order.
std::vector<assistant::EvidenceItem> acceptedItems(std::vector<assistant::EvidenceItem> items,
                                                   const std::function<bool(int)>& wasSent);

}
