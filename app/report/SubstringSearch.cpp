/*
 * Finds one needle in many texts. The constructor settles the method once, from the unit counts if
 * given: a scan for the rarest unit or a skip table. Each call of indexIn follows that choice and
 * changes nothing in the object; needles of zero or one unit use neither.
 */
#include "report/SubstringSearch.h"

#include <cstring>

namespace tw::report {

SubstringSearch::SubstringSearch(QString needle, const quint32* unitCounts, qsizetype total)
    : _needle(std::move(needle))
{
    const qsizetype m = _needle.size();
    _shift.fill(m);
    const char16_t* p = reinterpret_cast<const char16_t*>(_needle.utf16());
    // The last unit is left out, so no shift is 0. For "abcab" c gives 2, a gives 1 and b gives 3;
    // a later, smaller shift overwrites an earlier one.
    for (qsizetype i = 0; i + 1 < m; ++i)
        _shift[p[i] & 0xFF] = m - 1 - i;
    if (unitCounts && m > 1) {
        qsizetype best = 0;
        // Counts are indexed by the whole unit, not its low byte.
        for (qsizetype i = 1; i < m; ++i)
            if (unitCounts[p[i]] < unitCounts[p[best]])
                best = i;
        // Worth it while hits of that unit are rarer than one in about a dozen units.
        if (qsizetype(unitCounts[p[best]]) * 12 < total)
            _pivot = best;
    }
}

qsizetype SubstringSearch::indexIn(QStringView haystack, qsizetype from) const
{
    const qsizetype m = _needle.size();
    const qsizetype n = haystack.size();
    if (m == 0)
        return from <= n ? from : -1;
    if (m == 1)
        return haystack.indexOf(_needle.front(), from);
    const char16_t* h = reinterpret_cast<const char16_t*>(haystack.utf16());
    const char16_t* p = reinterpret_cast<const char16_t*>(_needle.utf16());
    qsizetype pos = qMax<qsizetype>(0, from);
    if (_pivot >= 0) {
        const QChar unit(p[_pivot]);
        while (pos + m <= n) {
            // Starting at pos + _pivot keeps the needle's start from falling before pos.
            const qsizetype hit = haystack.indexOf(unit, pos + _pivot);
            if (hit < 0)
                return -1;
            const qsizetype start = hit - _pivot;
            if (start + m > n)
                return -1;
            if (std::memcmp(h + start, p, size_t(m) * sizeof(char16_t)) == 0)
                return start;
            pos = start + 1;
        }
        return -1;
    }
    const char16_t last = p[m - 1];
    while (pos + m <= n) {
        const char16_t c = h[pos + m - 1];
        if (c == last && std::memcmp(h + pos, p, size_t(m - 1) * sizeof(char16_t)) == 0)
            return pos;
        pos += _shift[c & 0xFF];
    }
    return -1;
}

}
