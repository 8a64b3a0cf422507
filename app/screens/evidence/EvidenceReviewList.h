#pragma once

#include "evidence/EvidenceState.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>

namespace tw {

// The items shown in the review, in list order. Each row stands for one item by its number, so
// its keep mark and theme stay with the item whatever the search shows.
class EvidenceReviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DetailsRole = Qt::UserRole + 1, TextRole, WhyRole, ThemeRole, IdRole };

    EvidenceReviewModel(evidence::EvidenceState& state, QObject* parent = nullptr);
    void show(std::vector<size_t> shown, const evidence::EvidenceDates& dates, const QString& me);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void keepChanged();

private:
    evidence::EvidenceState& _state;
    std::vector<size_t> _shown;
    QStringList _details;
};

// Paints a review row: check box, details line, the text (at most 4 lines), the reason in
// italics, and the theme field at the right, which opens an editor when clicked. Heights are
// cached per item and width.
class EvidenceReviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kThemeWidth = 190;
    static QRect themeRect(const QRect& row);

private:
    struct Layout;
    Layout layOut(const QRect& row, const QModelIndex& index) const;
    mutable QHash<QPair<int, int>, int> _heights;
};

}
