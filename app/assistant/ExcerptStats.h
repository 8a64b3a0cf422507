#pragma once

#include "assistant/AiPayload.h"

#include <QString>

#include <vector>

namespace tw::assistant {

// "2024-03-05 14:22:09" → "2024-03-05 mar. 14:22"; a text that does not parse, or is shorter than 16
// characters, comes back cut to 16 characters at most.
QString withDay(const QString& datetime);

// The French statistics text of the rows (empty for none): period, counts per author, median reply
// delays, night messages, media-only messages and counts per month.
QString excerptStats(const std::vector<ExcerptRow>& rows);

}
