#pragma once

#include "photos/MonthGroups.h"

#include <QRect>

#include <utility>
#include <vector>

namespace tw::photos {

// Where the headings and tiles of the month groups go for a width: square tiles at most 150 pixels
// wide, 4 pixels apart, a heading above each group, 20 pixels of space at the end. Everything is
// arithmetic over the groups, so 100,000 items lay out as fast as ten.
class GridGeometry {
public:
    static constexpr int kMaxTile = 150;
    static constexpr int kGap = 4;
    static constexpr int kHeadingHeight = 40;  // space above the text included
    static constexpr int kEndSpace = 20;

    GridGeometry() = default;
    GridGeometry(const std::vector<MonthGroup>& groups, int width);

    int columns() const { return _columns; }
    int tile() const { return _tile; }
    int height() const { return _height; }

    // The heading band of a group (full width).
    QRect headingRect(size_t group) const;
    QRect tileRect(qsizetype item) const;
    // The item under a point, or -1.
    qsizetype itemAt(QPoint p) const;
    // The groups and the items that meet the band from y0 to y1 (items [first, last)).
    std::pair<size_t, size_t> groupsIn(int y0, int y1) const;
    std::pair<qsizetype, qsizetype> itemsIn(int y0, int y1) const;

private:
    size_t groupOfItem(qsizetype item) const;
    size_t groupAtY(int y) const;

    const std::vector<MonthGroup>* _groups = nullptr;
    int _width = 0;
    int _columns = 1;
    int _tile = 0;
    int _height = 0;
    std::vector<int> _tops;  // top of each group's heading
};

}
