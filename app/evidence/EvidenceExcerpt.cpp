/*
 * Gathers the chosen conversations' messages into one dated list and hands it to the assistant
 * service, keeping a way back from each number in the payload to its row. The picks and the
 * messages are built in parallel, so an index means the same message in both.
 */
#include "evidence/EvidenceExcerpt.h"

#include "assistant/AssistantService.h"

#include <algorithm>

namespace tw::evidence {

assistant::ExcerptMessage excerptMessage(const report::MessageRow& row)
{
    // A row that is not an SMS is read as WhatsApp unchecked, so it must hold one of the two.
    return row.sms() ? assistant::ExcerptMessage::of(*row.sms()) : assistant::ExcerptMessage::of(*row.whatsapp());
}

namespace {

// A message of a source as the excerpt sees it: without a handle, its other party is the source.
assistant::ExcerptMessage sourceMessage(const EvidencePick& pick)
{
    assistant::ExcerptMessage m = excerptMessage(*pick.record);
    if (m.handle.isEmpty()) {
        m.handle = pick.source->title;
        m.name = pick.source->title;
    }
    return m;
}

}

EvidenceExcerpt prepareEvidence(const std::vector<const EvidenceSource*>& chosen, const EvidencePeriod& period,
                                const KnownPersonRef& owner)
{
    std::vector<EvidencePick> picks;
    for (const EvidenceSource* source : chosen)
        for (const report::MessageRow* row : source->messages)
            if (period.contains(row->civil))
                picks.push_back({source, row});
    // Rows with equal date texts keep the order of the chosen sources, then their order within the
    // source.
    std::stable_sort(picks.begin(), picks.end(), [](const EvidencePick& a, const EvidencePick& b) {
        return a.record->datetime() < b.record->datetime();
    });

    std::vector<assistant::ExcerptMessage> messages;
    messages.reserve(picks.size());
    for (const EvidencePick& pick : picks)
        messages.push_back(sourceMessage(pick));
    // Everyone of every chosen source, also outside the period.
    std::vector<assistant::ExcerptMessage> participants;
    for (const EvidenceSource* source : chosen) {
        for (const report::MessageRow* row : source->messages) {
            participants.push_back(sourceMessage({source, row}));
            // Only the identity matters for masking, so the text is dropped.
            participants.back().text.clear();
        }
        // The rows bring in the title only where a handle is missing, so it is added here by
        // itself.
        if (source->whatsapp() || source->messages.empty())
            participants.push_back({{}, MessageDirection::Received, source->title, source->title, {}, {}, {}});
    }

    EvidenceExcerpt excerpt;
    const QString partner = chosen.empty() ? QString() : chosen.front()->title;
    excerpt.payload = assistant::AssistantService::prepare(messages, partner, partner, participants, owner);
    // Numbers start at 1: number 3 is picks[2]. Testing for at least 1 first keeps a negative
    // number from wrapping in the cast to size_t.
    for (const auto& [number, message] : excerpt.payload.numbered)
        if (number >= 1 && size_t(number) <= picks.size())
            excerpt.byNumber[number] = picks[size_t(number - 1)];
    return excerpt;
}

}
