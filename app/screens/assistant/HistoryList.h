#pragma once

#include "assistant/AiHistoryEntry.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

namespace tw::assistant {

// The entries a search shows, newest first, and which of them is displayed. The entries belong to the
// dialog, which resets the model whenever it replaces them.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, DayRole, QuestionRole, DisplayedRole, IdRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<const AiHistoryEntry*> shown, const QString& displayedId);
    const AiHistoryEntry* entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<const AiHistoryEntry*> _shown;
    QString _displayed;
};

// One row: the conversation title in bold and the day on the first line, the question on at most
// two lines below; the displayed row filled with the accent colour, its texts white. Every row has
// the same height.
class HistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 74;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}
