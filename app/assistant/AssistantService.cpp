#include "assistant/AssistantService.h"

#include "assistant/AiExchange.h"
#include "assistant/Excerpt.h"
#include "platform/Preferences.h"

namespace tw::assistant {

AiPayload AssistantService::prepare(const std::vector<ExcerptMessage>& messages, const QString& partnerKey,
                                    const QString& partnerName, const std::vector<ExcerptMessage>& participants,
                                    const KnownPersonRef& owner)
{
    return prepareExcerpt(messages, partnerKey, partnerName, participants, owner);
}

QString AssistantService::unmask(const QString& text, const QList<QPair<QString, QString>>& aliases)
{
    return assistant::unmask(text, aliases);
}

AssistantService::Limits AssistantService::limits()
{
    Limits l;
    l.ask.reply = kAskTimeout;
    l.evidence.reply = kEvidenceTimeout;
    return l;
}

AiCall AssistantService::ask(const QString& question, const AiPayload& payload, bool isWhatsApp, QObject* context,
                             std::function<void(const AiAnswer&)> done, const net::PostLimits& limits)
{
    return net::postJson(QStringLiteral("/api/ai"), askBody(question, payload, isWhatsApp), limits, context,
                         [aliases = payload.aliases, done = std::move(done)](const net::PostReply& reply) {
                             if (done)
                                 done(answerFromReply(reply, aliases));
                         });
}

AiCall AssistantService::evidence(const QString& goal, const QStringList& themes, const AiPayload& payload,
                                  bool isWhatsApp, QObject* context, std::function<void(const EvidenceAnswer&)> done,
                                  const net::PostLimits& limits)
{
    return net::postJson(QStringLiteral("/api/ai/evidence"), evidenceBody(goal, themes, payload, isWhatsApp),
                         limits, context,
                         [aliases = payload.aliases, done = std::move(done)](const net::PostReply& reply) {
                             if (done)
                                 done(evidenceFromReply(reply, aliases));
                         });
}

bool AssistantService::hasConsent()
{
    return Preferences::read(prefs::aiConsent);
}

bool AssistantService::giveConsent()
{
    return Preferences::write(prefs::aiConsent, true);
}

}
