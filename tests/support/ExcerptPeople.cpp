/*
 * Makes one fixed received message per person from the bar-separated fields, so "+33|Zoé|Zo|Z"
 * yields handle "+33", name "Zoé" and known names "Zo" and "Z".
 */
#include "support/ExcerptPeople.h"

namespace tw::test {

std::vector<assistant::ExcerptMessage> peopleWriting(const QStringList& people)
{
    std::vector<assistant::ExcerptMessage> messages;
    for (const QString& person : people) {
        const QStringList f = person.split(u'|');
        // Missing fields are harmless: value() gives an empty string and mid(2) an empty list.
        messages.push_back({QStringLiteral("2024-03-05 14:22:00"), MessageDirection::Received, f.value(0), f.value(1),
                            QStringLiteral("salut"), f.mid(2), {}});
    }
    return messages;
}

}
