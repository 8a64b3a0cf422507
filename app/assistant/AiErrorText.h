#pragma once

#include "assistant/AiAnswer.h"

#include <QString>

#include <optional>

namespace tw::assistant {

// The user's text for the error of an answer: "too_long" gives `tooLong` when given (else the
// catalog's text), "network" its own text, every other code the text for "unavailable".
QString aiErrorText(const AiAnswer& answer, const std::optional<QString>& tooLong = std::nullopt);

}
