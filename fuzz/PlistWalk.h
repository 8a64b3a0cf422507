#pragma once

// Walks every value of a parsed property list once, through each text and date form, stopping at
// back references and after `budget` values.
#include "formats/Plist.h"

#include <vector>

namespace fuzz {

inline void walk(const tw::PlistValue& v, std::vector<tw::PlistValue>& path, long& budget)
{
    if (--budget < 0)
        return;
    for (const auto& open : path)
        if (open.isSameAs(v))
            return;
    (void)v.textForm();
    (void)v.toDate().toIsoUtc();
    if (!v.isList() && !v.isMap())
        return;
    path.push_back(v);
    for (qsizetype i = 0; i < v.size(); ++i)
        walk(v.isList() ? v.at(i) : v.valueAt(i), path, budget);
    path.pop_back();
}

inline void walk(const tw::PlistValue& v)
{
    std::vector<tw::PlistValue> path;
    long budget = 100000;
    walk(v, path, budget);
}

}
