/*
 * Turns a saved JSON selection back into evidence items without a server. All objects of the array
 * are first read into entries, then matched one after another against the numbered messages of the
 * excerpt. A message can be taken once, so when two entries fit the same one the earlier entry
 * gets it and the later one moves on to the next fit. One unreadable entry rejects the whole file
 * before matching starts, while an entry that merely finds no message is kept for the summary.
 */
#include "evidence/EvidenceSelection.h"

#include "evidence/EvidenceText.h"
#include "platform/IsoDateTime.h"

#include <algorithm>
#include <set>

namespace tw::evidence {

namespace {

struct Entry {
    qint64 minute;  // yyyymmddhhmm, local
    std::optional<QString> cat;
    QString match;
    QString theme;
    QString why;
    bool keep = true;
};

std::optional<Entry> readEntry(const json::Ordered& o)
{
    const auto at = o.find("at");
    if (at == o.end() || at->is_null())
        return std::nullopt;
    const QString atText = json::memberText(o, "at");
    const std::optional<QDateTime> when = parseIsoDateTime(atText);
    if (!when)
        return std::nullopt;
    // parseIsoDateTime gives the moment in local time, so a zoned "at" is compared as local time.
    const QDateTime local = when->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    Entry e;
    // 2024-03-05 14:07 becomes 202403051407. The year is widened first because twelve digits do
    // not fit in 32 bits.
    e.minute = ((qint64(d.year()) * 100 + d.month()) * 100 + d.day()) * 10000 + t.hour() * 100 + t.minute();
    const auto cat = o.find("cat");
    if (cat != o.end() && cat->is_string())
        e.cat = json::text(cat->get<std::string>());
    e.match = foldForMatch(json::memberText(o, "match"));
    e.theme = json::memberText(o, "theme");
    e.why = json::memberText(o, "why");
    const auto keep = o.find("keep");
    // Only a JSON false clears keep; a missing key, a string or a number leaves it true.
    e.keep = !(keep != o.end() && keep->is_boolean() && !keep->get<bool>());
    return e;
}

}

std::optional<SelectionResult> matchSelection(const QByteArray& file, const std::map<int, EvidencePick>& byNumber)
{
    const std::optional<json::Ordered> doc = json::parse(file);
    if (!doc || !doc->is_array())
        return std::nullopt;
    std::vector<Entry> entries;
    for (const json::Ordered& o : *doc) {
        if (!o.is_object())
            return std::nullopt;
        std::optional<Entry> e = readEntry(o);
        if (!e)
            return std::nullopt;
        entries.push_back(std::move(*e));
    }

    SelectionResult result;
    std::set<int> taken;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        std::optional<int> found;
        // An entry without a textual "cat" is not searched for and ends up in missing.
        if (e.cat)
            for (const auto& [number, pick] : byNumber) {
                const qint64 civil = pick.record->civil;
                // Dividing by 100 drops the seconds: 20240305140752 gives 202403051407, the form
                // of Entry::minute. Negative values are skipped.
                if (taken.count(number) || pick.source->kind != *e.cat || civil < 0 || civil / 100 != e.minute)
                    continue;
                if (!e.match.isEmpty() && !foldForMatch(pick.record->text()).contains(e.match))
                    continue;
                found = number;
                break;
            }
        if (!found) {
            // One entry was pushed per array element, so index i still leads to the original
            // object.
            result.missing.push_back((*doc)[i]);
            continue;
        }
        taken.insert(*found);
        assistant::EvidenceItem item;
        item.id = *found;
        item.theme = e.theme;
        item.why = e.why;
        item.force = e.keep ? 3 : 2;
        item.keep = e.keep;
        result.items.push_back(std::move(item));
    }
    // Entries come in file order; the stable sort keeps that order between equal date texts. The
    // ids are keys of byNumber, so at() finds each of them.
    std::stable_sort(result.items.begin(), result.items.end(),
                     [&](const assistant::EvidenceItem& a, const assistant::EvidenceItem& b) {
                         return byNumber.at(a.id).record->datetime() < byNumber.at(b.id).record->datetime();
                     });
    return result;
}

QByteArray selectionSummaryJson(const SelectionResult& result)
{
    json::Ordered o = json::Ordered::object();
    o["trouves"] = result.items.size();
    o["introuvables"] = result.missing;
    // With the replace handler, invalid UTF-8 is written as a replacement character; the default
    // handler would throw.
    return QByteArray::fromStdString(o.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

}
