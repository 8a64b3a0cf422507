/*
 * Turns one record of a backup into the texts and leading icon of a card. `itemCard` picks the
 * record by the row's category and index, fills the card in that category's case, then cuts long
 * texts and supplies a dash for an empty title. `plainText` joins a card's texts into lines,
 * skipping empty ones apart from the title.
 */
#include "screens/report/ItemCard.h"
#include "formats/BidiText.h"

#include "report/RecordDate.h"
#include "formats/TextCut.h"
#include "screens/report/ReportTexts.h"
#include "records/RecordWords.h"

namespace tw::report {

namespace {

// Drops empty parts before joining, so callers can pass absent values as empty strings without
// leaving stray separators.
QString joinParts(const QStringList& parts)
{
    QStringList kept;
    // Each part a name, number or value of its own, in its own direction.
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << isolatedIn(p);
    return kept.join(QStringLiteral(" · "));
}

QString capitalised(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

}

QString ItemCard::plainText() const
{
    QStringList lines{title};
    if (!detail.isEmpty())
        lines << detail;
    if (!body.isEmpty())
        lines << body;
    if (!trailing.isEmpty())
        lines << trailing;
    return lines.join(QLatin1Char('\n'));
}

ItemCard itemCard(const BackupResult& r, const ItemRow& row)
{
    ItemCard card;
    // The index counts within the record list of the row's own category and is not checked, so
    // rows must come from this same result.
    const size_t i = size_t(row.index);
    const QString when = whenText(civilFields(row.civil));
    switch (row.category) {
    case Category::Calls: {
        const CallRecord& c = r.calls[i];
        card.leading = c.direction == CallDirection::Missed     ? ItemCard::Leading::MissedCall
                       : c.direction == CallDirection::Outgoing ? ItemCard::Leading::OutgoingCall
                                                        : ItemCard::Leading::IncomingCall;
        const QString name = c.name.value_or(QString());
        card.title = name.isEmpty() ? c.number : name;
        // The number appears here only when a name took the title; a call without a name has its
        // number as the title and does not repeat it.
        card.detail = joinParts({name.isEmpty() ? QString() : c.number, capitalised(directionLabel(c.direction)), when});
        card.trailing = c.duration;
        break;
    }
    case Category::Contacts: {
        const ContactRecord& c = r.contacts[i];
        card.leading = ItemCard::Leading::Avatar;
        // The reader's no-name word is no name: the avatar shows the person icon.
        card.avatarName = c.name == words::noName ? QString() : cutAtGrapheme(c.name, kLineTextUnits);
        card.title = valueLabel(c.name);
        card.detail = joinParts({c.phones, c.emails});
        break;
    }
    case Category::Notes: {
        const NoteRecord& n = r.notes[i];
        card.leading = ItemCard::Leading::Notes;
        card.title = valueLabel(n.title);
        card.detail = when;
        card.body = n.body;
        break;
    }
    case Category::Calendar: {
        const CalendarRecord& e = r.calendar[i];
        card.leading = ItemCard::Leading::Calendar;
        // The day is set only when the date parses; otherwise the card keeps its default.
        if (const auto d = civilFields(row.civil))
            card.day = d->date();
        card.title = e.title;
        card.detail = joinParts({when, e.location, e.calendar});
        break;
    }
    case Category::Safari: {
        const SafariRecord& s = r.safari[i];
        card.leading = ItemCard::Leading::Safari;
        // The address stands in for a missing title, and is then left out of the detail line.
        card.title = s.title.isEmpty() ? s.url : s.title;
        card.detail = joinParts({when, s.title.isEmpty() ? QString() : s.url});
        break;
    }
    case Category::Photos: {
        const PhotoRecord& p = r.photos[i];
        card.title = p.filename;
        card.detail = joinParts({when, p.type});
        break;
    }
    case Category::Sms:
    // Messages get no content here, so such a row ends up with just the dash as its title.
    case Category::Whatsapp:
        break;
    }
    // Lines are laid out whole: a huge title or address is cut first (a note's body is short already).
    for (QString* text : {&card.title, &card.detail, &card.body, &card.trailing})
        if (text->size() > kPreviewTextUnits)
            *text = cutAtGrapheme(*text, kPreviewTextUnits);
    // Comes after the switch so that it covers all categories, including events and photos, whose
    // titles are taken as they are.
    if (card.title.isEmpty())
        card.title = QStringLiteral("—");
    return card;
}

}
