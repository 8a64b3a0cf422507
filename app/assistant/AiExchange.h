#pragma once

#include "assistant/AiAnswer.h"
#include "assistant/AiPayload.h"
#include "net/ServerPost.h"

#include <QByteArray>
#include <QStringList>

namespace tw::assistant {

// The bodies of the two requests and the reading of their replies: pure functions of their input.

// {"question","kind","stats","truncated","messages"}, compact, the question masked with the payload.
QByteArray askBody(const QString& question, const AiPayload& payload, bool isWhatsApp);
// {"goal","themes","kind","stats","truncated","messages"}, the goal masked, the themes unchanged.
QByteArray evidenceBody(const QString& goal, const QStringList& themes, const AiPayload& payload, bool isWhatsApp);

AiAnswer answerFromReply(const net::PostReply& reply, const QList<QPair<QString, QString>>& aliases);
EvidenceAnswer evidenceFromReply(const net::PostReply& reply, const QList<QPair<QString, QString>>& aliases);

}
