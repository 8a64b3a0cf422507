#pragma once

#include "assistant/AiPayload.h"
#include "evidence/EvidencePeriod.h"
#include "evidence/EvidenceSource.h"

#include <map>
#include <vector>

namespace tw::evidence {

// A message sent to the server: its conversation and the conversation's own row.
struct EvidencePick {
    const EvidenceSource* source = nullptr;
    const report::MessageRow* record = nullptr;
};

// The excerpt of one run and the message behind each number it sent.
struct EvidenceExcerpt {
    assistant::AiPayload payload;
    std::map<int, EvidencePick> byNumber;
};

// The messages of the chosen sources inside the period, in date-text order (stable), prepared for
// the server. A message without a handle goes out as from or to the conversation's title (so a
// WhatsApp partner is masked like any other); the rows themselves are never changed. Every title
// and every other party of the chosen sources is known to the masking, also those that write
// nothing inside the period; so is the owner's card, `owner`, as "Moi".
EvidenceExcerpt prepareEvidence(const std::vector<const EvidenceSource*>& chosen, const EvidencePeriod& period,
                                const KnownPersonRef& owner = {});

// The fields of a row as an excerpt reads them.
assistant::ExcerptMessage excerptMessage(const report::MessageRow& row);

}
