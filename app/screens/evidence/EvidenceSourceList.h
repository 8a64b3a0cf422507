#pragma once

#include "evidence/EvidenceSource.h"

#include <QListWidget>
#include <QStyledItemDelegate>

namespace tw {

// The setup page's conversations: a check box, the title on one line, the kind and the message
// count below, and the kind's icon. Rows have one fixed height.
class EvidenceSourceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static constexpr int kRowHeight = 52;
    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    static constexpr int kWhatsappRole = Qt::UserRole + 2;
    static constexpr int kSourceRole = Qt::UserRole + 3;
};

}
