/*
 * Builds the JSON bodies of the assistant's two requests and turns their replies into answers. On
 * the way out the question or goal is masked with the payload, and addExcerpt() appends the same
 * excerpt members to both bodies. On the way back readReply() settles transport, status and syntax
 * first, and only a reply without an error is searched for its content. The aliases given with a
 * reply must be those of the payload it was asked with, or the wrong names are put back.
 */
#include "assistant/AiExchange.h"

#include "assistant/Excerpt.h"
#include "net/JsonText.h"
#include "formats/Utf8.h"

#include <cmath>
#include <limits>

namespace tw::assistant {

namespace {

using json::Ordered;
using json::utf8;

void addExcerpt(Ordered& body, const AiPayload& payload, bool isWhatsApp)
{
    body["kind"] = isWhatsApp ? "whatsapp" : "sms";
    body["stats"] = utf8(payload.stats);
    body["truncated"] = payload.truncated;
    // Each row is an array of number, date, author and text, so the position alone gives the
    // meaning. Stats and rows go out as the payload holds them; no masking is applied here.
    Ordered rows = Ordered::array();
    for (const ExcerptRow& row : payload.messages)
        rows.push_back(Ordered::array({row.number, utf8(row.date), utf8(row.author), utf8(row.text)}));
    body["messages"] = std::move(rows);
}

// A reply read as far as its status and body allow: an error code, or the reply object (an empty
// object for a body that is no JSON object).
struct ReplyRead {
    std::optional<QString> error;
    Ordered object = Ordered::object();
};

QString errorCode(int status, const Ordered& reply)
{
    if (status == 413)
        return QStringLiteral("too_long");
    if (status == 429 || status == 502 || status == 503)
        return QStringLiteral("unavailable");
    // The server's own code counts only for the remaining statuses: 400 with {"error":"quota"}
    // gives "quota", while an empty one gives "unavailable".
    const QString own = json::memberText(reply, "error");
    return own.isEmpty() ? QStringLiteral("unavailable") : own;
}

// A failed post is "network". A reply that came but cannot be read is "unreadable": beyond the size
// cap, or at status 200 no JSON (cut short, ill-formed UTF-8, a lone surrogate escape). A body nested
// too deep to parse is a malformed reply, "server" (413 stays "too_long" whatever its body); any other
// status is its error code.
ReplyRead readReply(const net::PostReply& reply)
{
    ReplyRead read;
    if (!reply.ok()) {
        read.error = reply.failure == net::PostFailure::TooLarge ? QStringLiteral("unreadable") : QStringLiteral("network");
        return read;
    }
    const bool utf8 = isStrictUtf8(reply.body);
    if (reply.status != 413 && utf8 && !json::nestsWithin(reply.body)) {
        read.error = QStringLiteral("server");
        return read;
    }
    // At status 200 a body of [] is valid JSON but no object: no error is set, `object` stays
    // empty, and evidenceFromReply() then gives a success with no items.
    const std::optional<Ordered> value = utf8 ? json::parse(reply.body) : std::nullopt;
    if (value && value->is_object())
        read.object = *value;
    if (reply.status != 200)
        read.error = errorCode(reply.status, read.object);
    else if (!value)
        read.error = QStringLiteral("unreadable");
    return read;
}

// An integer within int range: 12 but not 12.0, "12" or 1e20.
std::optional<int> integerMember(const Ordered& value)
{
    if (value.is_number_integer()) {
        // Unsigned values are tested on their own: 18446744073709551615 read as a signed 64-bit
        // number would turn into -1 and pass the range check below.
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v <= std::uint64_t(std::numeric_limits<int>::max()))
                return int(v);
            return std::nullopt;
        }
        const auto v = value.get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
    }
    return std::nullopt;
}

// A number truncated towards zero and clamped to the int range.
int truncatedForce(const Ordered& value)
{
    const double v = std::trunc(value.get<double>());
    // The clamp comes before the cast, since converting a double outside the int range is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 1e20 the largest int.
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(v);
}

}

QByteArray askBody(const QString& question, const AiPayload& payload, bool isWhatsApp)
{
    Ordered body = Ordered::object();
    body["question"] = utf8(payload.mask(question));
    addExcerpt(body, payload, isWhatsApp);
    return json::compact(body);
}

QByteArray evidenceBody(const QString& goal, const QStringList& themes, const AiPayload& payload, bool isWhatsApp)
{
    Ordered body = Ordered::object();
    body["goal"] = utf8(payload.mask(goal));
    Ordered list = Ordered::array();
    for (const QString& theme : themes)
        list.push_back(utf8(theme));
    body["themes"] = std::move(list);
    addExcerpt(body, payload, isWhatsApp);
    return json::compact(body);
}

AiAnswer answerFromReply(const net::PostReply& reply, const QList<QPair<QString, QString>>& aliases)
{
    AiAnswer answer;
    const ReplyRead read = readReply(reply);
    if (read.error)
        answer.error = read.error;
    else
        answer.text = unmask(json::memberText(read.object, "answer"), aliases);
    return answer;
}

EvidenceAnswer evidenceFromReply(const net::PostReply& reply, const QList<QPair<QString, QString>>& aliases)
{
    EvidenceAnswer answer;
    const ReplyRead read = readReply(reply);
    if (read.error) {
        answer.info.error = read.error;
        return answer;
    }
    // Handed over only at the end, so one malformed element fails the whole run and the items read
    // before it are dropped.
    std::vector<EvidenceItem> items;
    const auto list = read.object.find("items");
    // A reply whose "items" is absent or null is a success with an empty list.
    if (list != read.object.end() && !list->is_null()) {
        if (!list->is_array()) {
            answer.info.error = QStringLiteral("network");
            return answer;
        }
        for (const Ordered& element : *list) {
            if (!element.is_object()) {
                answer.info.error = QStringLiteral("network");
                return answer;
            }
            const auto id = element.find("id");
            const std::optional<int> number = id == element.end() ? std::nullopt : integerMember(*id);
            const auto force = element.find("force");
            const bool noForce = force == element.end() || force->is_null();
            if (!number || (!noForce && !force->is_number())) {
                answer.info.error = QStringLiteral("network");
                return answer;
            }
            EvidenceItem item;
            item.id = *number;
            item.theme = unmask(json::memberText(element, "theme"), aliases);
            item.why = unmask(json::memberText(element, "why"), aliases);
            // A missing or null force counts as 3, the lowest that is kept. 2.9 is cut to 2, so
            // the item stays in the list with `keep` false.
            item.force = noForce ? 3 : truncatedForce(*force);
            item.keep = item.force >= 3;
            items.push_back(std::move(item));
        }
    }
    answer.items = std::move(items);
    return answer;
}

}
