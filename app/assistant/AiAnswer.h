#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tw::assistant {

// The outcome of a question: the answer with the names put back, or an error code ("too_long",
// "unavailable", "network", "unreadable" for a reply that came but cannot be read, "server" for one
// nested too deep, or the server's own code). Exactly one of the two is set.
struct AiAnswer {
    std::optional<QString> text;
    std::optional<QString> error;
};

// One message the server picked for an evidence goal.
struct EvidenceItem {
    int id = 0;  // message number in the excerpt
    QString theme;
    QString why;
    int force = 3;
    bool keep = true;
};

// The outcome of an evidence run: items after a success, none after a failure (info.error set).
struct EvidenceAnswer {
    std::optional<std::vector<EvidenceItem>> items;
    AiAnswer info;  // text always empty
};

}
