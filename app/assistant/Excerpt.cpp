#include "assistant/Excerpt.h"

#include "assistant/ExcerptStats.h"

#include <QHash>
#include <QSet>

namespace tw::assistant {

namespace {

const QString kMe = QStringLiteral("Moi");

// The key and display name of a message's other party: its handle or name, else the partner.
QPair<QString, QString> personOf(const ExcerptMessage& m, const QString& partnerKey, const QString& partnerName)
{
    if (!m.handle.isEmpty() || !m.name.isEmpty())
        return {m.handle.isEmpty() ? m.name : m.handle, m.name.isEmpty() ? m.handle : m.name};
    return {partnerKey, partnerName};
}

QString authorOf(MaskTables& tables, const ExcerptMessage& m, const QString& partnerKey, const QString& partnerName)
{
    if (m.direction == MessageDirection::Sent)
        return kMe;
    const auto [key, name] = personOf(m, partnerKey, partnerName);
    return tables.alias(key, name, m.knownAddresses);
}

}

AiPayload prepareExcerpt(const std::vector<ExcerptMessage>& messages, const QString& partnerKey,
                         const QString& partnerName, const std::vector<ExcerptMessage>& participants,
                         const KnownPersonRef& owner)
{
    auto tables = std::make_shared<MaskTables>();
    // The partner is also whoever writes under another key with one of the numbers or addresses the
    // partner's received messages are known by (a WhatsApp chat and the SMS conversation of the same
    // person).
    QStringList partnerAddresses;
    for (const auto* list : {&messages, &participants})
        for (const ExcerptMessage& m : *list)
            if (m.direction == MessageDirection::Received && !m.knownAddresses.isEmpty()
                && (!m.handle.isEmpty() ? m.handle : !m.name.isEmpty() ? m.name : partnerKey) == partnerKey)
                for (const QString& address : m.knownAddresses)
                    if (!partnerAddresses.contains(address))
                        partnerAddresses.append(address);
    tables->alias(partnerKey, partnerName, partnerAddresses);

    qint64 sum = 0;
    std::size_t first = messages.size();
    while (first > 0) {
        const qint64 next = sum + messages[first - 1].text.size() + 40;
        if (next > kExcerptBudget)
            break;
        sum = next;
        --first;
    }

    AiPayload payload;
    payload.truncated = int(first);
    // Authors first, in message order, so aliases come out as the messages meet them.
    for (std::size_t i = first; i < messages.size(); ++i) {
        const int number = int(i) + 1;
        payload.numbered.emplace(number, messages[i]);
        payload.messages.push_back({number, withDay(messages[i].datetime),
                                    authorOf(*tables, messages[i], partnerKey, partnerName), QString()});
    }
    // Then everyone else: the other party of every given message (also of those the budget leaves
    // out) and of every participant given, with the names and addresses the backup knows of them.
    QSet<QString> known;
    auto know = [&](const ExcerptMessage& m) {
        const auto [key, name] = personOf(m, partnerKey, partnerName);
        if (known.contains(key))
            return;
        known.insert(key);
        // What a received message's party is known by tells who they are; a sent one may stand for
        // anyone of a group.
        const QStringList& addresses = m.direction == MessageDirection::Received ? m.knownAddresses : QStringList();
        tables->addKnown(tables->alias(key, name, addresses), m.knownNames, m.knownAddresses);
    };
    for (const ExcerptMessage& m : messages)
        know(m);
    for (const ExcerptMessage& m : participants)
        know(m);
    // Then the owner, under the name of the sent messages.
    if (owner)
        tables->addKnown(kMe, owner->names, owner->addresses);
    // Then every text, with the final tables.
    for (ExcerptRow& row : payload.messages)
        row.text = tables->mask(messages[std::size_t(row.number - 1)].text);
    payload.stats = excerptStats(payload.messages);
    payload.aliases = tables->aliases();
    tables->freeze();
    payload.tables = std::move(tables);
    return payload;
}

QString unmask(const QString& text, const QList<QPair<QString, QString>>& aliases)
{
    // Every alias is "Personne " and a letter, with digits after "A" from the 27th on; the longest
    // alias that stands at a place wins ("Personne A1" over "Personne A").
    static const QString prefix = QStringLiteral("Personne ");
    QHash<QString, QString> names;
    qsizetype longest = 0;
    for (const auto& [alias, name] : aliases) {
        if (!names.contains(alias))
            names.insert(alias, name);
        longest = std::max(longest, alias.size());
    }
    if (names.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype found = text.indexOf(prefix, at);
        if (found < 0)
            break;
        out += QStringView(text).mid(at, found - at);
        qsizetype length = std::min(longest, text.size() - found);
        bool replaced = false;
        for (; length > prefix.size(); --length) {
            const auto it = names.constFind(text.mid(found, length));
            if (it != names.constEnd()) {
                out += *it;
                at = found + length;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += prefix;
            at = found + prefix.size();
        }
    }
    out += QStringView(text).mid(at);
    return out;
}

}
