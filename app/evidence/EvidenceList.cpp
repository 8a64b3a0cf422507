/*
 * Writes the reviewed items as JSON, taking the decisions from the state's items and the message
 * fields from the row behind each item's number. Dates are cut from the row's packed decimal time,
 * not converted through a time zone.
 */
#include "evidence/EvidenceList.h"

#include "report/RecordDate.h"
#include "net/JsonText.h"

namespace tw::evidence {

QString listDate(const report::MessageRow& row)
{
    const qint64 c = row.civil;
    if (c == report::kNoDate)
        return {};
    // The wall-clock parts as the record holds them (a time in a daylight-saving gap stays as written).
    const std::optional<QDateTime> parsed = report::recordDateTime(row.datetime());
    // The packed time ends at the seconds, so milliseconds come from the record's own text, or are
    // 0 when it cannot be parsed.
    const int ms = parsed ? parsed->time().msec() : 0;
    // Each division drops the lower digit pairs and % 100 keeps one: 20240305140709 gives
    // 2024-03-05T14:07:09.
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(c / 10000000000, 4, 10, QLatin1Char('0'))
        .arg(c / 100000000 % 100, 2, 10, QLatin1Char('0'))
        .arg(c / 1000000 % 100, 2, 10, QLatin1Char('0'))
        .arg(c / 10000 % 100, 2, 10, QLatin1Char('0'))
        .arg(c / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(c % 100, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

QByteArray itemListJson(const EvidenceState& state, const QString& me)
{
    using json::Ordered;
    using json::utf8;
    Ordered list = Ordered::array();
    for (const assistant::EvidenceItem& item : state.items()) {
        const EvidencePick* pick = state.pick(item.id);
        // An item whose number has no message behind it is left out of the list.
        if (!pick)
            continue;
        Ordered o = Ordered::object();
        o["keep"] = item.keep;
        o["force"] = item.force;
        const QString date = listDate(*pick->record);
        o["date"] = date.isEmpty() ? Ordered(nullptr) : Ordered(utf8(date));
        o["source"] = utf8(pick->source->sourceLabel());
        o["conversation"] = utf8(pick->source->title);
        o["author"] = utf8(EvidenceState::author(*pick, me));
        o["text"] = utf8(pick->record->text());
        o["theme"] = utf8(item.theme);
        o["why"] = utf8(item.why);
        list.push_back(std::move(o));
    }
    // Invalid UTF-8 is replaced in the output; the default handler would throw.
    return QByteArray::fromStdString(list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

}
