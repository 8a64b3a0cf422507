/*
 * Sends the assistant's two kinds of request and turns each raw reply into an answer. Both go
 * through the post template: net::postJson brings the reply, a worker of the background pool
 * parses it and puts the names back, and whenDoneOnUi returns the result to the caller's callback.
 * The returned AiCall shares one state object with these steps, which is how a cancelled call
 * keeps its callback from running. The remaining methods are thin: they forward to the excerpt
 * functions, fill in time limits, and read or write the consent preference.
 */
#include "assistant/AssistantService.h"

#include "assistant/AiExchange.h"
#include "assistant/Excerpt.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "platform/BackgroundPool.h"
#include "platform/Preferences.h"
#include "platform/UiContext.h"

#include <QPointer>
#include <QtConcurrent>

namespace tw::assistant {

namespace {

// Overloaded on the answer type so that the post template can mark either kind as failed with one
// call; the two keep their error code in different places.
void unreadable(AiAnswer& answer)
{
    answer.error = QStringLiteral("unreadable");
}

void unreadable(EvidenceAnswer& answer)
{
    answer.info.error = QStringLiteral("unreadable");
}

// Posts the body; the reply is read by `read` on a worker and `done` gets the result back on the
// interface's thread, unless the call was cancelled or its context went meanwhile.
template <class Answer, class Read>
AiCall post(const QString& path, const QByteArray& body, const net::PostLimits& limits, QObject* context, Read read,
            std::function<void(const Answer&)> done)
{
    auto state = std::make_shared<AiCall::State>();
    // A null QPointer alone can't tell "no context was given" from "the context was destroyed", so
    // guarded records which of the two applies.
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    net::PostHandle handle = net::postJson(
        path, body, limits, context, [state, guard, guarded, read = std::move(read), done = std::move(done)](const net::PostReply& reply) {
            // True from the arrival of the reply until the worker's result is back on this thread.
            state->reading = true;
            whenDoneOnUi(QtConcurrent::run(&platform::backgroundPool(), read, reply),
                         [state, guard, guarded, done](QFuture<Answer> read) {
                             state->reading = false;
                             // Stopping the call doesn't interrupt a worker that is already
                             // parsing; its result is dropped here instead.
                             if (state->stopped || (guarded && !guard) || !done)
                                 return;
                             Answer answer;
                             // An exception thrown by read on the worker is stored in the future
                             // and thrown again by result().
                             try {
                                 answer = read.result();
                             } catch (...) {
                                 // Out of memory for a huge reply, say: it is one that cannot be read.
                                 Failure::caught(lcAssistant(), "reading a reply");
                                 unreadable(answer);
                             }
                             // Called outside the try block, so an exception from the callback
                             // isn't taken for an unreadable reply.
                             done(answer);
                         });
        });
    return AiCall(handle, state);
}

}

AiPayload AssistantService::prepare(const std::vector<ExcerptMessage>& messages, const QString& partnerKey,
                                    const QString& partnerName, const std::vector<ExcerptMessage>& participants,
                                    const KnownPersonRef& owner)
{
    return prepareExcerpt(messages, partnerKey, partnerName, participants, owner);
}

QString AssistantService::unmask(const QString& text, const QList<QPair<QString, QString>>& aliases)
{
    // The namespace is needed: the member hides the free function of the same name, and an
    // unqualified call would recurse without end.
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
    // The aliases are copied into the reader because it runs after this method has returned, when
    // the caller's payload may be gone.
    return post<AiAnswer>(QStringLiteral("/api/ai"), askBody(question, payload, isWhatsApp), limits, context,
                          [aliases = payload.aliases](const net::PostReply& reply) { return answerFromReply(reply, aliases); },
                          std::move(done));
}

AiCall AssistantService::evidence(const QString& goal, const QStringList& themes, const AiPayload& payload,
                                  bool isWhatsApp, QObject* context, std::function<void(const EvidenceAnswer&)> done,
                                  const net::PostLimits& limits)
{
    return post<EvidenceAnswer>(QStringLiteral("/api/ai/evidence"), evidenceBody(goal, themes, payload, isWhatsApp),
                                limits, context,
                                [aliases = payload.aliases](const net::PostReply& reply) {
                                    return evidenceFromReply(reply, aliases);
                                },
                                std::move(done));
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
