/*
 * Walks the items once, extending the newest group or opening another, so a label that comes back
 * after a different one starts a second group.
 */
#include "photos/MonthGroups.h"

namespace tw::photos {

std::vector<MonthGroup> monthGroups(const PhotoItems& items, const std::function<QString(qint64 month)>& label)
{
    std::vector<MonthGroup> out;
    QString last;
    // monthKey never gives -2, so the first item asks for its label.
    qint64 lastMonth = -2;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        const qint64 month = monthKey(items[size_t(i)].civil);
        // Different months can share a label only through the formatter; compare the labels.
        const QString text = month == lastMonth ? last : label(month);
        lastMonth = month;
        if (!out.empty() && text == last) {
            ++out.back().count;
            continue;
        }
        last = text;
        QString heading = text;
        if (!heading.isEmpty())
            heading.replace(0, 1, heading.left(1).toUpper());
        out.push_back({heading, i, 1});
    }
    return out;
}

}
