#pragma once

#include "photos/GridGeometry.h"
#include "photos/MonthGroups.h"
#include "photos/PhotoItems.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QSet>

class QPainter;
class QTimer;

namespace tw::photos {

class PhotoThumbnails;

// The four rounded corners of a tile in the background's colour, made once per radius, pixel ratio
// and colour: drawn over a square tile they round it off.
class TileCorners {
public:
    void paint(QPainter& p, const QRectF& box, qreal radius, qreal dpr, const QColor& background);

private:
    int _side = 0;
    qreal _dpr = 0;
    QColor _background;
    QImage _images[4];
};

// The library's scrolling grid: a heading per month group, then square tiles with their badges.
// Only the tiles in view are painted; the thumbnails of those in and near the view are asked for
// after each scroll or resize, the visible ones first.
class PhotoGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PhotoGridView(PhotoThumbnails* thumbnails, QWidget* parent = nullptr);

    // The shown list and its groups (headings with their counts).
    void setItems(PhotoItems items, std::vector<MonthGroup> groups);
    void setSelection(bool selecting, const QSet<const PhotoRecord*>& selection);

    const PhotoItems& items() const { return _items; }
    const std::vector<MonthGroup>& groups() const { return _groups; }
    const GridGeometry& geometry() const { return _geometry; }
    // The heading text of a group as painted.
    QString headingText(size_t group) const;
    // The tile's rectangle in the viewport's coordinates.
    QRect tileRectInView(qsizetype item) const;

    // The tile the keyboard is on (arrows move it, Return and Space press it), or -1.
    qsizetype currentTile() const { return _current; }
    void setCurrentTile(qsizetype item);

    // The paths asked for at the last scroll, most wanted first.
    std::vector<QString> lastWanted() const;

signals:
    void tileClicked(qsizetype item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void scheduleWanted();
    void askWanted();
    void repaintTileOf(const QString& path);
    void paintArrivals();
    void paintTile(QPainter& p, const QRect& box, const PhotoRecord& r);
    qsizetype itemAtView(QPoint p) const;
    // The tile in the row above (-1) or below (+1) nearest to the column of `item`, or -1.
    qsizetype tileInRow(qsizetype item, int direction) const;
    void scrollToTile(qsizetype item);
    // A tile's size in device pixels: the size of the pictures the grid asks for.
    QSize deviceTile() const;

    PhotoThumbnails* _thumbnails;
    PhotoItems _items;
    std::vector<MonthGroup> _groups;
    GridGeometry _geometry;
    bool _selecting = false;
    QSet<const PhotoRecord*> _selection;
    QTimer* _wantTimer;
    QTimer* _arrivalTimer;
    QRegion _arrived;  // tiles whose pictures came, in content coordinates
    QElapsedTimer _sincePaint;
    std::vector<QString> _wanted;
    qsizetype _current = -1;
    TileCorners _corners;
};

}
