#pragma once

#include "l10n/Catalog.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tw {

enum class Category { Sms, Calls, Contacts, Whatsapp, Notes, Calendar, Safari, Photos };

// The categories in the order of the backup result.
inline constexpr std::array<Category, 8> kCategories = {Category::Sms, Category::Calls, Category::Contacts,
                                                        Category::Whatsapp, Category::Notes, Category::Calendar,
                                                        Category::Safari, Category::Photos};

using CatalogText = const QString& (l10n::AppLocalizations::*)() const;

// One shown and exported field of a category's records, with its column label.
struct CategoryColumn {
    const char* field = nullptr;
    CatalogText label = nullptr;
};

// Everything known of a category above the records, in one row of one table.
struct CategoryTraits {
    Category category;
    // The data word: the JSON of backup-dump, ZQ_CAT, task lists, the catalog's selects, object names.
    const char* key;
    // The name written as it stands in every language (a brand), else null and the catalog's texts below.
    const char* brand;
    CatalogText label;            // the rail and the export names
    CatalogText homeLabel;        // the home screen's category strip
    CatalogText homeDescription;  // always from the catalog
    const char* icon;             // the glyph's name in the icon font
    QRgb color;
    bool messaging;
    std::array<CategoryColumn, 4> columns;  // in column order; unused trailing ones are empty
};

// The categories in the explorer's order (its rail, the home screen's strip).
const std::array<CategoryTraits, 8>& categoryTable();
const CategoryTraits& traitsOf(Category category);

QString categoryKey(Category category);
// The category of a data word; none for an unknown word.
std::optional<Category> categoryOf(const QString& key);
inline bool isMessaging(Category category) { return traitsOf(category).messaging; }

// The label of a category in the rail and the export names.
QString categoryLabel(Category category, const l10n::AppLocalizations& catalog = l10n::tr());
// Its title on the home screen's strip.
QString categoryHomeLabel(Category category, const l10n::AppLocalizations& catalog = l10n::tr());

}
