#pragma once

#include "screens/report/ItemCard.h"
#include "screens/report/SelectableOverlay.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

namespace tw::report {

// The item cards of one list: at most kLimit cards, then a notice line when there are more.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr qsizetype kLimit = 5000;
    enum Role { CardRole = Qt::UserRole + 1, NoticeRole };

    void setRows(const BackupResult* result, const std::vector<const ItemRow*>& rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    qsizetype total() const { return qsizetype(_rows.size()); }
    qsizetype cardCount() const { return qMin(total(), kLimit); }
    bool truncated() const { return total() > kLimit; }
    const ItemRow* row(int i) const { return _rows[size_t(i)]; }
    ItemCard card(int i) const;

private:
    const BackupResult* _result = nullptr;
    std::vector<const ItemRow*> _rows;
};

// Paints the cards; the height of each card is measured once per record and width.
class ItemCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void clearCache() { _heights.clear(); }

    struct Layout {
        QRectF card, leading, title, detail, body, trailing;
    };
    static Layout layout(const ItemCard& card, const QRectF& rect);
    static int cardHeight(const ItemCard& card, int width);

private:
    mutable QHash<const void*, QPair<int, int>> _heights;  // record → (width, height)
};

class ItemListView : public QListView {
    Q_OBJECT
public:
    explicit ItemListView(QWidget* parent = nullptr);
    void setRows(const BackupResult* result, const std::vector<const ItemRow*>& rows);
    ItemListModel* listModel() const { return _model; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void closeSelectable();
    ItemListModel* _model;
    ItemCardDelegate* _delegate;
    SelectableCopy _selectable;
};

}
