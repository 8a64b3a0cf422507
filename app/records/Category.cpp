/*
 * Answers questions about a category from one constexpr row of traits: its data word, labels,
 * colour and columns. The rows exist in two orders: kTable is indexed by the enum value and serves
 * the lookups, while kReportRows, built from it at compile time, holds the explorer's order for
 * categoryTable(). The static_asserts tie both arrays to kCategories, so the lookups can index
 * without a check at run time. A new category needs its enum value, its place in kCategories and
 * kReportOrder, and its row in kTable.
 */
#include "records/Category.h"

#include "records/CategoryTableCheck.h"

#include <utility>

namespace tw {

namespace {

using T = l10n::AppLocalizations;

// Columns that several rows share. A row whose date means something else names its own label for
// the same field, as Notes does with reportColModified.
constexpr CategoryColumn kDate{"datetime", &T::reportColDate};
constexpr CategoryColumn kDirection{"direction", &T::reportColDirection};
constexpr CategoryColumn kText{"text", &T::reportColMessage};

// One row per category, row i holding Category(i).
constexpr std::array<CategoryTraits, kCategories.size()> kTable = {{
    {Category::Sms, "sms", nullptr, &T::reportCatMessages, &T::homeCatMessages, &T::homeCatMessagesDesc,
     "chat_bubble", 0xFF34C759, true, {{kDate, kDirection, {"contact", &T::reportColContact}, kText}}},
    {Category::Calls, "calls", nullptr, &T::reportCatCalls, &T::homeCatCalls, &T::homeCatCallsDesc, "phone",
     0xFF30B0C7, false,
     {{kDate, kDirection, {"number", &T::reportColNumber}, {"duration", &T::reportColDuration}}}},
    {Category::Contacts, "contacts", nullptr, &T::reportCatContacts, &T::homeCatContacts, &T::homeCatContactsDesc,
     "person", 0xFFFF9500, false,
     {{{"name", &T::reportColName}, {"phones", &T::reportColPhones}, {"emails", &T::reportColEmails}, {}}}},
    {Category::Whatsapp, "whatsapp", "WhatsApp", nullptr, nullptr, &T::homeCatWhatsappDesc, "forum", 0xFF1FAF5A,
     true, {{kDate, kDirection, {"chat", &T::reportColChat}, kText}}},
    {Category::Notes, "notes", nullptr, &T::reportCatNotes, &T::homeCatNotes, &T::homeCatNotesDesc,
     "sticky_note_2", 0xFFE5B000, false,
     {{{"datetime", &T::reportColModified}, {"title", &T::reportColTitle}, {"body", &T::reportColBody}, {}}}},
    {Category::Calendar, "calendar", nullptr, &T::reportCatCalendar, &T::homeCatCalendar, &T::homeCatCalendarDesc,
     "event", 0xFFFF3B30, false,
     {{{"datetime", &T::reportColStart}, {"title", &T::reportColEvent}, {"location", &T::reportColLocation}, {}}}},
    {Category::Safari, "safari", "Safari", nullptr, nullptr, &T::homeCatSafariDesc, "explore", 0xFF0A84FF, false,
     {{kDate, {"title", &T::reportColTitle}, {"url", &T::reportColUrl}, {}}}},
    {Category::Photos, "photos", nullptr, &T::reportCatPhotos, &T::homeCatPhotos, &T::homeCatPhotosDesc,
     "photo_library", 0xFFAF52DE, false,
     {{{"datetime", &T::reportColTakenOn}, {"filename", &T::reportColFilename}, {"type", &T::reportColType},
       {"geo", &T::reportColGeo}}}},
}};

// traitsOf indexes by the enum value, so two swapped rows would give a category the other's key
// and texts.
static_assert(holdsEachCategoryInItsRow(kTable), "every category needs its row, at its own index");

static_assert([] {
    for (size_t i = 0; i < kCategories.size(); ++i)
        if (kCategories[i] != Category(i))
            return false;
    return true;
}(), "kCategories lists the categories in their order");

// The explorer's order: its rail, the home screen's strip.
constexpr std::array<Category, kCategories.size()> kReportOrder = {
    Category::Sms, Category::Whatsapp, Category::Calls, Category::Contacts,
    Category::Notes, Category::Calendar, Category::Safari, Category::Photos};

// The array has one place per category, so no repeat also means none missing. A place left out of
// the list would be zero, which is Sms again, and fail here too.
static_assert([] {
    std::array<bool, kCategories.size()> seen{};
    for (Category c : kReportOrder) {
        if (seen[size_t(c)])
            return false;
        seen[size_t(c)] = true;
    }
    return true;
}(), "the explorer lists each category once");

// Expands to one kTable lookup per position: position 1 holds Whatsapp, whose enum value 3 picks
// kTable[3].
template <size_t... I>
constexpr std::array<CategoryTraits, sizeof...(I)> rowsInReportOrder(std::index_sequence<I...>)
{
    return {{kTable[size_t(kReportOrder[I])]...}};
}

constexpr std::array<CategoryTraits, kCategories.size()> kReportRows =
    rowsInReportOrder(std::make_index_sequence<kCategories.size()>());

// A brand wins before `text` is looked at, which lets the WhatsApp and Safari rows leave their
// label pointers null; a row without a brand needs them set.
QString textOf(const l10n::AppLocalizations& catalog, const CategoryTraits& traits, CatalogText text)
{
    return traits.brand ? QString::fromLatin1(traits.brand) : (catalog.*text)();
}

}

const std::array<CategoryTraits, 8>& categoryTable()
{
    return kReportRows;
}

const CategoryTraits& traitsOf(Category category)
{
    return kTable[size_t(category)];
}

QString categoryKey(Category category)
{
    return QString::fromLatin1(traitsOf(category).key);
}

// Compares exactly, case included: "sms" finds Sms, "SMS" finds nothing.
std::optional<Category> categoryOf(const QString& key)
{
    for (const CategoryTraits& row : kTable)
        if (key == QLatin1String(row.key))
            return row.category;
    return std::nullopt;
}

QString categoryLabel(Category category, const l10n::AppLocalizations& catalog)
{
    const CategoryTraits& traits = traitsOf(category);
    return textOf(catalog, traits, traits.label);
}

QString categoryHomeLabel(Category category, const l10n::AppLocalizations& catalog)
{
    const CategoryTraits& traits = traitsOf(category);
    return textOf(catalog, traits, traits.homeLabel);
}

}
