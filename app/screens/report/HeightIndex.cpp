/*
 * Keeps partial sums of item heights so that changing a height and finding a position both take
 * logarithmic time. `_values` holds the plain heights, and `_tree`, counted from 1, must change
 * together with it and `_total`.
 */
#include "screens/report/HeightIndex.h"

namespace tw::report {

void HeightIndex::reset(const std::vector<double>& heights)
{
    _values = heights;
    const size_t n = heights.size();
    _tree.assign(n + 1, 0);
    _total = 0;
    for (size_t i = 0; i < n; ++i) {
        _tree[i + 1] += heights[i];
        _total += heights[i];
        // Adding the lowest set bit gives the next slot that includes this one: slot 6 feeds slot
        // 8.
        const size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
        if (parent <= n)
            _tree[parent] += _tree[i + 1];
    }
}

void HeightIndex::set(qsizetype i, double height)
{
    const double delta = height - _values[size_t(i)];
    if (delta == 0)
        return;
    _values[size_t(i)] = height;
    _total += delta;
    for (size_t k = size_t(i) + 1; k < _tree.size(); k += k & (~k + 1))
        _tree[k] += delta;
}

double HeightIndex::before(qsizetype i) const
{
    double sum = 0;
    for (size_t k = size_t(i); k > 0; k -= k & (~k + 1))
        sum += _tree[k];
    return sum;
}

qsizetype HeightIndex::itemAt(double offset) const
{
    const size_t n = _values.size();
    if (n == 0)
        return -1;
    if (offset < 0)
        return 0;
    size_t pos = 0;
    size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    // With heights 10, 20, 30 and offset 30, step 2 consumes 30 and step 1 does not fit, giving
    // item 2, which starts exactly there.
    double rest = offset;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && _tree[pos + step] <= rest) {
            pos += step;
            rest -= _tree[pos];
        }
    }
    return qsizetype(qMin(pos, n - 1));
}

}
