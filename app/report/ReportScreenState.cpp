/*
 * Turns each user action into a change of the filters and of the key of the open conversation. No
 * list is computed by a transition: the model works them out when next asked with the filters as
 * they then stand. Loading a backup is the one step that replaces the model and raises the
 * generation; it leaves the filters alone.
 */
#include "report/ReportScreenState.h"

#include "report/PickerDay.h"

#include <algorithm>

namespace tw {

Category firstCategoryWithRecords(const report::PreparedBackup& data)
{
    for (const CategoryTraits& c : categoryTable())
        if (data.count(c.category) > 0)
            return c.category;
    return Category::Sms;
}

void ReportScreenState::setData(std::shared_ptr<const report::PreparedBackup> loaded)
{
    data = std::move(loaded);
    // The model holds a bare pointer into the backup, so it is replaced together with it; results
    // cached from the previous one go too.
    model = report::ReportModel(data.get());
    ++generation;
}

// The date bounds survive a change of category; kind, search and open conversation do not.
void ReportScreenState::setCategory(Category category)
{
    filters.category = category;
    filters.kindFilter = QStringLiteral("all");
    filters.query.clear();
    openKey.reset();
}

void ReportScreenState::chooseKind(const QString& kind)
{
    filters.kindFilter = kind;
    openKey.reset();
}

void ReportScreenState::typeQuery(const QString& text)
{
    filters.query = text;
}

void ReportScreenState::clearQuery()
{
    filters.query.clear();
}

void ReportScreenState::pickFrom(QDate day)
{
    filters.from = day;
}

void ReportScreenState::pickTo(QDate day)
{
    filters.to = day;
}

QDate ReportScreenState::pickerDay(bool from) const
{
    qint64 newest = report::kNoDate;
    if (data) {
        // Looks at every row of the category, whatever the filters, and stays at kNoDate when
        // there is none.
        if (const report::MessageSet* set = data->messages(filters.category)) {
            for (const report::MessageRow& row : set->rows)
                newest = std::max(newest, row.civil);
        } else if (const report::ItemSet* items = data->itemSet(filters.category)) {
            for (const report::ItemRow& row : items->rows)
                newest = std::max(newest, row.civil);
        }
    }
    return report::pickerDay(from ? filters.from : filters.to, filters.from, filters.to, newest);
}

void ReportScreenState::clearDates()
{
    filters.from.reset();
    filters.to.reset();
}

void ReportScreenState::chooseConvo(const QString& key)
{
    openKey = key;
}

void ReportScreenState::showInThread(std::optional<Category> category, const QString& key,
                                     const std::optional<QDate>& day)
{
    if (category && *category != filters.category && data) {
        filters.category = *category;
        filters.kindFilter = QStringLiteral("all");
    }
    filters.query.clear();
    // Equal bounds keep a single day; without a day both are cleared.
    filters.from = day;
    filters.to = day;
    openKey = key;
}

void ReportScreenState::showUnfiltered(Category category)
{
    filters.category = category;
    filters.query.clear();
    filters.from.reset();
    filters.to.reset();
    filters.kindFilter = QStringLiteral("all");
}

}
