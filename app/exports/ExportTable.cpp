/*
 * Turns backup records into rows of text, one row per selected index, with columns that depend on
 * the category. exportTable makes all rows at once, whereas exportRows returns a function that
 * makes a row when asked and shares ownership of the data it reads. Both rely on exportCells, so
 * they yield the same cells. Labels come from columnFields, so the cells of each category must
 * keep that same order and number.
 */
#include "exports/ExportTable.h"

#include "exports/RecordLabels.h"
#include "formats/BidiText.h"

#include <QRegularExpression>

namespace tw::exports {

namespace {

// With the name Anna and the cell 0612 the result is "Anna (0612)", when no isolation is asked
// for. A missing or empty name leaves the cell alone, without brackets.
QString withName(const QString& cell, const std::optional<QString>& name, CellBidi bidi)
{
    if (!name || name->isEmpty())
        return cell;
    // The name leads, so the cell takes its direction; the number is set into it.
    const QString set = bidi == CellBidi::Isolated ? isolatedIn(cell, *name) : cell;
    return *name + QStringLiteral(" (") + set + QLatin1Char(')');
}

QString messageText(const QString& text, const MediaList& media)
{
    // first() needs a non-empty list, so hasOwnText has to be true whenever there are no media.
    return hasOwnText(text, media) ? text : mediaLabel(media.first().kind);
}

}

QStringList exportCells(const BackupResult& r, Category category, qint32 index, CellBidi bidi)
{
    // The index is a position in the vector of this category and is not range-checked here. The
    // same number means a different record in another category.
    const size_t i = size_t(index);
    switch (category) {
    case Category::Sms: {
        const SmsRecord& m = r.sms[i];
        return {m.datetime, directionLabel(m.direction), withName(m.contact, m.name, bidi), messageText(m.text, m.media)};
    }
    case Category::Whatsapp: {
        const WhatsappRecord& m = r.whatsapp[i];
        return {m.datetime, directionLabel(m.direction), withName(m.chat, m.name, bidi), messageText(m.text, m.media)};
    }
    case Category::Calls: {
        const CallRecord& c = r.calls[i];
        return {c.datetime, directionLabel(c.direction), withName(c.number, c.name, bidi), c.duration};
    }
    // From here on no cell joins a name to a number, so bidi has no effect.
    case Category::Contacts: {
        const ContactRecord& c = r.contacts[i];
        return {valueLabel(c.name), c.phones, c.emails};
    }
    case Category::Notes: {
        const NoteRecord& n = r.notes[i];
        return {n.datetime, valueLabel(n.title), n.body};
    }
    case Category::Calendar: {
        const CalendarRecord& c = r.calendar[i];
        return {c.datetime, valueLabel(c.title), c.location};
    }
    case Category::Safari: {
        const SafariRecord& s = r.safari[i];
        return {s.datetime, valueLabel(s.title), s.url};
    }
    case Category::Photos: {
        const PhotoRecord& p = r.photos[i];
        return {p.datetime, p.filename, valueLabel(p.type), p.geo};
    }
    }
    // Reached only by a value outside the cases. Without a default label, compilers can warn when
    // a new category is not handled.
    return {};
}

QStringList exportLabels(Category category)
{
    QStringList labels;
    for (const QString& field : columnFields(category))
        labels << columnLabel(category, field);
    return labels;
}

ExportTable exportTable(const BackupResult& result, const ExportSelection& selection, CellBidi bidi)
{
    ExportTable table;
    table.labels = exportLabels(selection.category);
    table.rows.reserve(selection.records.size());
    for (qint32 index : selection.records)
        table.rows.push_back(exportCells(result, selection.category, index, bidi));
    return table;
}

ExportRows exportRows(std::shared_ptr<const BackupResult> result, ExportSelection selection, CellBidi bidi)
{
    ExportRows rows;
    rows.labels = exportLabels(selection.category);
    // Labels and count are read before the selection is moved from below.
    rows.count = qsizetype(selection.records.size());
    // Copies of the row function share this one selection instead of each copying the index list.
    auto chosen = std::make_shared<const ExportSelection>(std::move(selection));
    rows.row = [result = std::move(result), chosen, bidi](qsizetype i) {
        return exportCells(*result, chosen->category, chosen->records[size_t(i)], bidi);
    };
    return rows;
}

ExportRows tableRows(const ExportTable& table)
{
    // The function refers to the table without copying it, so the table must outlive the returned
    // rows; a temporary would leave it dangling.
    return {table.labels, qsizetype(table.rows.size()), [&table](qsizetype i) { return table.rows[size_t(i)]; }};
}

QString exportName(Category category, const QString& title)
{
    // A whole run becomes one underscore: the title "Anna / 12:30" ends the name as "Anna_12_30".
    // The category label goes through the same replacement.
    static const QRegularExpression separators(QStringLiteral("[\\s/\\\\:]+"));
    QString name = categoryLabel(category) + QLatin1Char('_') + title;
    return name.replace(separators, QStringLiteral("_"));
}

}
