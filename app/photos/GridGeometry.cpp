/*
 * Turns month groups and a width into pixel rectangles, and points or vertical bands back into
 * items. The constructor fixes the column count, the tile side and the top of each heading; the
 * queries find a group by binary search and get rows and columns by division. The groups are held
 * by pointer, so the vector must outlive the geometry and stay unchanged.
 */
#include "photos/GridGeometry.h"

#include <algorithm>

namespace tw::photos {

namespace {

// Rounds up: 9 items in 4 columns take (9 + 3) / 4 = 3 rows.
int rowsOf(qsizetype count, int columns)
{
    return int((count + columns - 1) / columns);
}

}

GridGeometry::GridGeometry(const std::vector<MonthGroup>& groups, int width)
    : _groups(&groups)
    , _width(std::max(1, width))
{
    // As many columns as needed to keep tiles at most kMaxTile wide.
    _columns = std::max(1, (_width + kGap + kMaxTile + kGap - 1) / (kMaxTile + kGap));
    // A width of 1000 gives 1157 / 154 = 7 columns and (1000 - 24) / 7 = 139 pixels a tile; the 3
    // left over stay free at the right.
    _tile = std::max(1, (_width - (_columns - 1) * kGap) / _columns);
    int y = 0;
    _tops.reserve(groups.size());
    for (const MonthGroup& g : groups) {
        _tops.push_back(y);
        const int rows = rowsOf(g.count, _columns);
        y += kHeadingHeight + rows * _tile + std::max(0, rows - 1) * kGap;
    }
    _height = y + kEndSpace;
}

QRect GridGeometry::headingRect(size_t group) const
{
    return QRect(0, _tops[group], _width, kHeadingHeight);
}

size_t GridGeometry::groupOfItem(qsizetype item) const
{
    const auto& gs = *_groups;
    auto it = std::upper_bound(gs.begin(), gs.end(), item, [](qsizetype v, const MonthGroup& g) { return v < g.first; });
    return size_t(std::max<std::ptrdiff_t>(0, (it - gs.begin()) - 1));
}

size_t GridGeometry::groupAtY(int y) const
{
    auto it = std::upper_bound(_tops.begin(), _tops.end(), y);
    return size_t(std::max<std::ptrdiff_t>(0, (it - _tops.begin()) - 1));
}

QRect GridGeometry::tileRect(qsizetype item) const
{
    const size_t g = groupOfItem(item);
    const qsizetype k = item - (*_groups)[g].first;
    const int row = int(k / _columns);
    const int col = int(k % _columns);
    return QRect(col * (_tile + kGap), _tops[g] + kHeadingHeight + row * (_tile + kGap), _tile, _tile);
}

qsizetype GridGeometry::itemAt(QPoint p) const
{
    if (!_groups || _groups->empty() || p.x() < 0 || p.y() < 0)
        return -1;
    const size_t g = groupAtY(p.y());
    const MonthGroup& group = (*_groups)[g];
    const int y = p.y() - _tops[g] - kHeadingHeight;
    // Headings and the gaps after tiles hit nothing.
    if (y < 0 || y % (_tile + kGap) >= _tile || p.x() % (_tile + kGap) >= _tile)
        return -1;
    const int col = p.x() / (_tile + kGap);
    if (col >= _columns)
        return -1;
    const qsizetype k = qsizetype(y / (_tile + kGap)) * _columns + col;
    // A partly filled last row and the space below the last group give a k past the count.
    return k < group.count ? group.first + k : -1;
}

std::pair<size_t, size_t> GridGeometry::groupsIn(int y0, int y1) const
{
    if (!_groups || _groups->empty() || y1 < y0)
        return {0, 0};
    const size_t first = groupAtY(y0);
    // The group at y1 itself belongs to the band, hence one more for the exclusive end.
    size_t last = groupAtY(y1) + 1;
    return {first, std::min(last, _groups->size())};
}

std::pair<qsizetype, qsizetype> GridGeometry::itemsIn(int y0, int y1) const
{
    const auto [g0, g1] = groupsIn(y0, y1);
    if (g0 >= g1)
        return {0, 0};
    const auto& gs = *_groups;
    // The start of the row at y; a y in the heading gives the first row, one in a gap the row
    // above it.
    auto firstOf = [&](size_t g, int y) {
        const int local = std::max(0, y - _tops[g] - kHeadingHeight);
        const qsizetype row = local / (_tile + kGap);
        return gs[g].first + std::min(gs[g].count, row * _columns);
    };
    // The end of the row at y, capped at the count; a y still in the heading takes no item of the
    // group.
    auto endOf = [&](size_t g, int y) {
        const int local = y - _tops[g] - kHeadingHeight;
        if (local < 0)
            return gs[g].first;
        const qsizetype row = local / (_tile + kGap) + 1;
        return gs[g].first + std::min(gs[g].count, row * _columns);
    };
    return {firstOf(g0, y0), endOf(g1 - 1, y1)};
}

}
