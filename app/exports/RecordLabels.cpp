/*
 * Turns stored values, enums and column fields into text in the interface language. Each label is
 * asked of l10n::tr() at the time of the call, so none is kept here; the column functions read the
 * category table, which decides which fields are shown and in what order.
 */
#include "exports/RecordLabels.h"

#include "l10n/Catalog.h"
#include "records/RecordWords.h"

namespace tw::exports {

QString valueLabel(const QString& value)
{
    const auto& t = l10n::tr();
    if (value == words::photo)
        return t.reportMediaPhoto();
    if (value == words::video)
        return t.reportMediaVideo();
    if (value == words::noName)
        return t.reportNoName();
    if (value == words::noTitle)
        return t.reportUntitled();
    return value;
}

QString directionLabel(MessageDirection direction)
{
    const auto& t = l10n::tr();
    return direction == MessageDirection::Sent ? t.reportDirSent() : t.reportDirReceived();
}

QString directionLabel(CallDirection direction)
{
    const auto& t = l10n::tr();
    switch (direction) {
    case CallDirection::Outgoing: return t.reportCallOutgoing();
    case CallDirection::Incoming: return t.reportCallIncoming();
    // Missed leaves the switch, so its label is also the fallback for a value outside the enum.
    case CallDirection::Missed: break;
    }
    return t.reportCallMissed();
}

QString mediaLabel(MediaKind kind)
{
    const auto& t = l10n::tr();
    switch (kind) {
    case MediaKind::Audio: return t.reportMediaVoice();
    case MediaKind::Image: return t.reportMediaPhoto();
    case MediaKind::Video: return t.reportMediaVideo();
    case MediaKind::File: break;
    }
    return t.reportMediaFile();
}

const QStringList& columnFields(Category category)
{
    // Built once, at the first call, so the returned reference stays valid. Columns without a
    // field are left out, so an index here need not be the column's index in the table.
    static const auto fields = [] {
        std::array<QStringList, kCategories.size()> all;
        for (const CategoryTraits& row : categoryTable())
            for (const CategoryColumn& column : row.columns)
                if (column.field)
                    all[size_t(row.category)] << QString::fromLatin1(column.field);
        return all;
    }();
    return fields[size_t(category)];
}

QString columnLabel(Category category, const QString& field)
{
    const auto& t = l10n::tr();
    for (const CategoryColumn& column : traitsOf(category).columns)
        if (column.field && field == QLatin1String(column.field))
            return (t.*column.label)();
    return field;
}

}
