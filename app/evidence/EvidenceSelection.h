#pragma once

#include "assistant/AiAnswer.h"
#include "evidence/EvidenceExcerpt.h"
#include "net/JsonText.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace tw::evidence {

// A selection saved earlier, matched against the excerpt's messages without asking the server.
struct SelectionResult {
    std::vector<assistant::EvidenceItem> items;  // ordered by the records' date texts
    json::Ordered missing = json::Ordered::array();  // the entries that found nothing, as they stood
};

// Reads a selection file: a JSON array of objects, each with "at" (ISO date-time, compared to the
// minute in local time; a zoned time is converted to local time first), "cat" ("sms" or
// "whatsapp"), and optional "match", "theme", "why" and "keep". Each entry takes the first message,
// in number order, not taken yet, of that kind and minute whose folded text contains the folded
// match. None when the file is not such an array or an entry's "at" is missing or not a date.
std::optional<SelectionResult> matchSelection(const QByteArray& file,
                                              const std::map<int, EvidencePick>& byNumber);

// The summary beside the selection file: {"trouves": found, "introuvables": [...]}, two-blank indent.
QByteArray selectionSummaryJson(const SelectionResult& result);

}
