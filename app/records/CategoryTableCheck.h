#pragma once

#include "records/Category.h"

#include <array>
#include <cstddef>

namespace tw {

// Whether row i of `table` holds Category(i), one row per category, each with its key, icon, home
// description and labels (or a brand): what traitsOf and the screens read without a check.
template <size_t N>
constexpr bool isCompleteTable(const std::array<CategoryTraits, N>& table)
{
    if (N != kCategories.size())
        return false;
    for (size_t i = 0; i < N; ++i) {
        const CategoryTraits& row = table[i];
        if (row.category != Category(i) || !row.key || !row.icon || !row.homeDescription
            || (!row.brand && (!row.label || !row.homeLabel)))
            return false;
    }
    return true;
}

}
