#pragma once

#include "records/Category.h"

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace tw::report {

// One category of the rail: its tile, label and record count.
class RailItem : public QAbstractButton {
    Q_OBJECT
public:
    RailItem(Category category, QWidget* parent = nullptr);
    Category category() const { return _category; }
    void setState(qint64 count, bool current, bool compact);
    bool isCurrent() const { return _current; }
    qint64 count() const { return _count; }
    QSize sizeHint() const override;

    // Where the wide entry paints its parts inside its box: the label never gives way to the count;
    // when both do not fit on one line, the count goes below the label.
    struct Layout {
        QRectF tile;
        QRectF label;
        QRectF count;
        QString labelText;  // the label as painted (elided only when it alone is too wide)
        bool stacked = false;
    };
    static Layout layout(const QRectF& box, const QString& label, const QString& count, bool current);
    QRectF box() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static QFont labelFont(bool current);
    static QFont countFont();

    Category _category;
    qint64 _count = 0;
    bool _current = false;
    bool _compact = false;
    bool _hover = false;
    QString _label;
    QString _countText;
};

// The category rail on the left: 208 pixels wide, 62 when compact.
class ReportRail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWide = 208;
    static constexpr int kCompact = 62;

    explicit ReportRail(QWidget* parent = nullptr);
    // The record counts in the rail's order (the explorer's).
    void setState(const std::vector<qint64>& counts, Category current, bool compact);
    bool isCompact() const { return _compact; }
    RailItem* item(Category category) const;

signals:
    void chosen(Category category);

private:
    std::vector<RailItem*> _items;
    bool _compact = false;
};

}
