/*
 * Filters and orders the server's picks before they are reviewed.
 */
#include "evidence/EvidenceItems.h"

#include <algorithm>
#include <set>

namespace tw::evidence {

std::vector<assistant::EvidenceItem> acceptedItems(std::vector<assistant::EvidenceItem> items,
                                                   const std::function<bool(int)>& wasSent)
{
    std::vector<assistant::EvidenceItem> kept;
    std::set<int> seen;
    // The sent test runs first, so an unsent number never enters `seen`. With 9 unsent, 3, 1, 3, 9
    // becomes 1, 3.
    for (assistant::EvidenceItem& item : items)
        if (wasSent(item.id) && seen.insert(item.id).second)
            kept.push_back(std::move(item));
    std::stable_sort(kept.begin(), kept.end(),
                     [](const assistant::EvidenceItem& a, const assistant::EvidenceItem& b) { return a.id < b.id; });
    return kept;
}

}
