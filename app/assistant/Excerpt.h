#pragma once

#include "assistant/AiPayload.h"

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace tw::assistant {

// Texts of at most this many UTF-16 units (each message counting 40 more) are sent.
inline constexpr qint64 kExcerptBudget = 3'500'000;

// The excerpt of messages given oldest first: the newest that fit the budget, numbered by their
// position in the list, dated, attributed to aliases and masked. The partner always gets
// "Personne A". Every author is known before any text is masked, so a person is masked also in the
// messages before their own first one. Aliases go to the authors in the order they write, then to
// the other parties of the other messages and to `participants` (people of the conversation that
// the given messages may not show), each with the names and addresses the backup knows of them.
// Keys that share a number or an e-mail address (the handle of an SMS conversation and the number of
// a WhatsApp chat, a card's numbers) are one person with one alias. The names and addresses of the
// owner's card, `owner`, become "Moi" where they are nobody else's.
AiPayload prepareExcerpt(const std::vector<ExcerptMessage>& messages, const QString& partnerKey,
                         const QString& partnerName, const std::vector<ExcerptMessage>& participants = {},
                         const KnownPersonRef& owner = {});

// The display names put back in place of the aliases (longest alias first, case-sensitive).
QString unmask(const QString& text, const QList<QPair<QString, QString>>& aliases);

}
