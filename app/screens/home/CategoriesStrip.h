#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace tw {

// What a backup lets the user read: eight tiles, 252 wide, wrapped over as many lines as the width needs.
// They only inform.
class CategoriesStrip : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesStrip(QWidget* parent = nullptr);

    int columns() const { return _columns; }
    qsizetype tileCount() const { return _tiles.size(); }

    static constexpr int kTileWidth = 252;
    static constexpr int kGap = 12;

    // One tile wide: the columns follow the width given, never the other way round.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reflow(int columns);

    QGridLayout* _grid;
    QList<QWidget*> _tiles;
    int _columns = 0;
};

}
