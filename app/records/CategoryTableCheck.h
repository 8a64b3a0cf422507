#pragma once

#include "records/Category.h"

#include <array>
#include <cstddef>

namespace tw {

// Whether row i of `table` holds Category(i), one row per category, each with its key and icon.
template <size_t N>
constexpr bool holdsEachCategoryInItsRow(const std::array<CategoryTraits, N>& table)
{
    if (N != kCategories.size())
        return false;
    for (size_t i = 0; i < N; ++i)
        if (table[i].category != Category(i) || !table[i].key || !table[i].icon)
            return false;
    return true;
}

// That, and each row has the catalog texts the screens call: its home description, and its labels
// unless it has a brand. (Comparing member pointers is not a constant expression in every build.)
template <size_t N>
bool isCompleteTable(const std::array<CategoryTraits, N>& table)
{
    if (!holdsEachCategoryInItsRow(table))
        return false;
    for (const CategoryTraits& row : table)
        if (!row.homeDescription || (!row.brand && (!row.label || !row.homeLabel)))
            return false;
    return true;
}

}
