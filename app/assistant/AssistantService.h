#pragma once

#include "assistant/AiAnswer.h"
#include "assistant/AiCall.h"
#include "assistant/AiPayload.h"
#include "net/ServerPost.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace tw::assistant {

// The assistant's and the evidence builder's exchange with the maker's server. Calls run on the UI
// thread and never block it: a reply is parsed and its names put back on a worker (one may be
// many megabytes). Every failure becomes an error code, nothing throws. Request bodies and excerpts
// are never logged.
class AssistantService {
public:
    static constexpr std::chrono::seconds kAskTimeout{120};
    static constexpr std::chrono::seconds kEvidenceTimeout{900};

    static AiPayload prepare(const std::vector<ExcerptMessage>& messages, const QString& partnerKey,
                             const QString& partnerName, const std::vector<ExcerptMessage>& participants = {},
                             const KnownPersonRef& owner = {});
    static QString unmask(const QString& text, const QList<QPair<QString, QString>>& aliases);

    // The limits of the two calls.
    struct Limits {
        net::PostLimits ask;
        net::PostLimits evidence;
    };
    static Limits limits();

    // POST /api/ai. `done` runs once with the answer on the calling thread, unless the call is
    // cancelled or `context` (when given) is destroyed first.
    static AiCall ask(const QString& question, const AiPayload& payload, bool isWhatsApp, QObject* context,
                      std::function<void(const AiAnswer&)> done, const net::PostLimits& limits = AssistantService::limits().ask);
    // POST /api/ai/evidence.
    static AiCall evidence(const QString& goal, const QStringList& themes, const AiPayload& payload, bool isWhatsApp,
                           QObject* context, std::function<void(const EvidenceAnswer&)> done,
                           const net::PostLimits& limits = AssistantService::limits().evidence);

    // The preference ai.consent (false when absent). giveConsent is false when it could not be saved.
    static bool hasConsent();
    [[nodiscard]] static bool giveConsent();
};

}
