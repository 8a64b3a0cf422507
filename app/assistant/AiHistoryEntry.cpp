/*
 * Converts an entry of the answer history between its form in memory and its stored JSON. Both
 * ways of reading a file, the tree through fromJson() and the event reader directly, end in
 * fromStored(), so the defaults and the test of the time are the same for both. The time is held
 * in microseconds while QDateTime holds milliseconds, so atText() and extraMicros() carry the last
 * three digits separately and must stay each other's inverse.
 */
#include "assistant/AiHistoryEntry.h"

#include "platform/IsoDateTime.h"

#include <QRegularExpression>

#include <chrono>

namespace tw::assistant {

namespace {

using json::Ordered;
using json::utf8;

Ordered optionalText(const std::optional<QString>& value)
{
    return value ? Ordered(utf8(*value)) : Ordered(nullptr);
}

std::optional<QString> optionalMember(const Ordered& object, const char* name)
{
    // An absent member and a null one read the same, so what optionalText() writes as null comes
    // back as no value.
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return json::memberText(object, name);
}

std::optional<int> decimalKey(const std::string& name)
{
    bool ok = false;
    // A name such as "abc", or "99999999999", which is too large for an int, gives no number, and
    // fromStored() leaves that message out.
    const int value = QString::fromStdString(name).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The digits of the fraction beyond milliseconds, as microseconds (0 to 999).
int extraMicros(const QString& text)
{
    static const QRegularExpression fraction(QStringLiteral("T\\d\\d:\\d\\d:\\d\\d[.,](\\d+)"));
    const auto match = fraction.match(text);
    if (!match.hasMatch())
        return 0;
    const QString digits = match.captured(1);
    // From ".1234" the digits past the third are "4", padded to "400", so 400 µs; ".123456789"
    // gives 456 and drops the rest.
    return digits.size() > 3 ? digits.mid(3, 3).leftJustified(3, QLatin1Char('0')).toInt() : 0;
}

}

AiHistoryEntry AiHistoryEntry::stampedNow()
{
    AiHistoryEntry entry;
    entry.atUs = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    entry.id = QString::number(entry.atUs);
    return entry;
}

QDateTime AiHistoryEntry::at() const
{
    // Division rounds towards zero, so a time before 1970 needs one step down: -1 µs gives 0, then
    // -1 ms, to which atText() appends 999 µs.
    qint64 ms = atUs / 1000;
    if (atUs % 1000 < 0)
        --ms;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString AiHistoryEntry::atText() const
{
    QString text = at().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    const int micros = int(((atUs % 1000) + 1000) % 1000);
    // The three further digits are zero-padded, so 45 µs after .123 is written .123045; whole
    // milliseconds stay at three digits.
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

Ordered AiHistoryEntry::toJson() const
{
    Ordered object = Ordered::object();
    object["id"] = utf8(id);
    object["at"] = utf8(atText());
    object["cat"] = utf8(cat);
    object["convoKey"] = utf8(convoKey);
    object["convoTitle"] = utf8(convoTitle);
    object["question"] = utf8(question);
    object["answer"] = utf8(answer);
    object["scope"] = utf8(scope);
    Ordered messages = Ordered::object();
    for (const auto& [number, message] : cited) {
        Ordered m = Ordered::object();
        m["datetime"] = optionalText(message.datetime);
        m["text"] = optionalText(message.text);
        m["direction"] = optionalText(message.direction);
        // A number cited twice ends as one member holding the later message.
        messages[std::to_string(number)] = std::move(m);
    }
    object["cited"] = std::move(messages);
    return object;
}

std::optional<AiHistoryEntry> AiHistoryEntry::fromJson(const Ordered& object)
{
    const auto text = [&object](const char* name) -> std::optional<QString> {
        const auto it = object.find(name);
        if (it == object.end() || it->is_null())
            return std::nullopt;
        return json::memberText(object, name);
    };
    Stored stored;
    stored.id = text("id");
    stored.at = text("at");
    stored.cat = text("cat");
    stored.convoKey = text("convoKey");
    stored.convoTitle = text("convoTitle");
    stored.question = text("question");
    stored.answer = text("answer");
    stored.scope = text("scope");
    const auto cited = object.find("cited");
    if (cited != object.end()) {
        // A malformed "cited", null included, throws and makes the reader give up the whole file,
        // whereas an unreadable time costs only this entry.
        if (!cited->is_object())
            throw MalformedHistoryEntry();
        for (const auto& [name, value] : cited->items()) {
            if (!value.is_object())
                throw MalformedHistoryEntry();
            stored.cited.push_back({name, optionalMember(value, "datetime"), optionalMember(value, "text"),
                                    optionalMember(value, "direction")});
        }
    }
    return fromStored(std::move(stored));
}

std::optional<AiHistoryEntry> AiHistoryEntry::fromStored(Stored stored)
{
    const QString atText = stored.at.value_or(QString());
    const std::optional<QDateTime> at = parseIsoDateTime(atText);
    if (!at)
        return std::nullopt;
    AiHistoryEntry entry;
    // Counts on the parsed time being cut, not rounded, to milliseconds: the digits beyond them
    // are added here.
    entry.atUs = at->toMSecsSinceEpoch() * 1000 + extraMicros(atText);
    entry.id = std::move(stored.id).value_or(QString());
    entry.cat = std::move(stored.cat).value_or(QStringLiteral("sms"));
    entry.convoKey = std::move(stored.convoKey).value_or(QString());
    entry.convoTitle = std::move(stored.convoTitle).value_or(QString());
    entry.question = std::move(stored.question).value_or(QString());
    entry.answer = std::move(stored.answer).value_or(QString());
    entry.scope = std::move(stored.scope).value_or(QString());
    for (Stored::Cited& c : stored.cited) {
        const std::optional<int> number = decimalKey(c.name);
        if (number)
            entry.cited.push_back({*number, {std::move(c.datetime), std::move(c.text), std::move(c.direction)}});
    }
    return entry;
}

}
