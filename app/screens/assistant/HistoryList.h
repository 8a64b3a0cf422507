#pragma once

#include "assistant/AiHistoryEntry.h"

#include <QAbstractListModel>
#include <QListView>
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

// The list of entries. By keyboard, the arrows move to an entry and display it, Return or Space
// displays the current one; moves start from the displayed entry.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    explicit HistoryListView(QWidget* parent = nullptr);
    // Makes the displayed row the current one, after the model was reset.
    void followDisplayed();

signals:
    void chosen(const QString& id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// One row: the conversation title in bold and the day on the first line, the question on at most
// two lines below; the displayed row filled with the accent colour, its texts white; the current row
// ringed while the list has the keyboard's focus. Every row has the same height.
class HistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 74;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}
