#include "assistant/AssistantService.h"

#include "assistant/AiExchange.h"
#include "assistant/Excerpt.h"
#include "platform/PreferenceStore.h"

namespace tw::assistant {

namespace {

const QString kConsentKey = QStringLiteral("ai.consent");

std::optional<AssistantService::Limits>& limitsOverride()
{
    static std::optional<AssistantService::Limits> value;
    return value;
}

}

AiPayload AssistantService::prepare(const std::vector<ExcerptMessage>& messages, const QString& partnerKey,
                                    const QString& partnerName, const std::vector<ExcerptMessage>& participants)
{
    return prepareExcerpt(messages, partnerKey, partnerName, participants);
}

QString AssistantService::unmask(const QString& text, const QList<QPair<QString, QString>>& aliases)
{
    return assistant::unmask(text, aliases);
}

AssistantService::Limits AssistantService::limits()
{
    if (limitsOverride())
        return *limitsOverride();
    Limits l;
    l.ask.reply = kAskTimeout;
    l.evidence.reply = kEvidenceTimeout;
    return l;
}

void AssistantService::setLimitsForTesting(std::optional<Limits> limits)
{
    limitsOverride() = std::move(limits);
}

AiCall AssistantService::ask(const QString& question, const AiPayload& payload, bool isWhatsApp, QObject* context,
                             std::function<void(const AiAnswer&)> done)
{
    return net::postJson(QStringLiteral("/api/ai"), askBody(question, payload, isWhatsApp), limits().ask, context,
                         [aliases = payload.aliases, done = std::move(done)](const net::PostReply& reply) {
                             if (done)
                                 done(answerFromReply(reply, aliases));
                         });
}

AiCall AssistantService::evidence(const QString& goal, const QStringList& themes, const AiPayload& payload,
                                  bool isWhatsApp, QObject* context, std::function<void(const EvidenceAnswer&)> done)
{
    return net::postJson(QStringLiteral("/api/ai/evidence"), evidenceBody(goal, themes, payload, isWhatsApp),
                         limits().evidence, context,
                         [aliases = payload.aliases, done = std::move(done)](const net::PostReply& reply) {
                             if (done)
                                 done(evidenceFromReply(reply, aliases));
                         });
}

bool AssistantService::hasConsent()
{
    return PreferenceStore::boolean(kConsentKey, false);
}

bool AssistantService::giveConsent()
{
    try {
        PreferenceStore::setBoolean(kConsentKey, true);
        return true;
    } catch (const PreferenceStoreError&) {
        return false;
    }
}

}
