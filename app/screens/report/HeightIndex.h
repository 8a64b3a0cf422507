#pragma once

#include <QtGlobal>

#include <vector>

namespace tw::report {

// Item heights with prefix sums in O(log n): a Fenwick tree over doubles.
class HeightIndex {
public:
    void reset(const std::vector<double>& heights);
    qsizetype size() const { return qsizetype(_values.size()); }
    double height(qsizetype i) const { return _values[size_t(i)]; }
    void set(qsizetype i, double height);
    // The sum of the heights before item i.
    double before(qsizetype i) const;
    double total() const { return _total; }
    // The item that covers the offset (0 for a negative offset, the last one past the end).
    qsizetype itemAt(double offset) const;

private:
    std::vector<double> _values;
    std::vector<double> _tree;
    double _total = 0;
};

}
