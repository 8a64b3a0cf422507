/*
 * Paints the rows of the conversation list and handles their ticks without a widget for each row.
 * paint() takes all its content from the index's roles, so the code that fills the list has to set
 * them. editorEvent() writes a new check state to the model, whose change signal then carries it
 * to the page.
 */
#include "screens/evidence/EvidenceSourceList.h"

#include "formats/TextCut.h"
#include "theme/Theme.h"
#include "widgets/IconFont.h"
#include "widgets/KeyboardFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tw {

namespace {

// Centred on the row's height, 8 pixels from its left edge. In a row 60 high starting at y 0,
// center().y() is 29, so the box covers y 20 to 37.
QRect checkRect(const QRect& row)
{
    return QRect(row.left() + 8, row.center().y() - 9, 18, 18);
}

}

QSize EvidenceSourceDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void EvidenceSourceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppColors& c = Theme::instance().colors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, c.hover);
    if ((option.state & QStyle::State_HasFocus) && hasKeyboardFocus(option.widget))
        paintFocusRing(*painter, QRectF(r).adjusted(2, 2, -2, -2), 8);

    QStyleOptionButton box;
    box.rect = checkRect(r);
    box.state = QStyle::State_Enabled
        | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);

    const bool whatsapp = index.data(kWhatsappRole).toBool();
    const QRect iconRect(r.right() - 30, r.center().y() - 11, 22, 22);
    painter->setFont(iconFont(20));
    painter->setPen(whatsapp ? QColor(0x25, 0xA3, 0x5A) : QColor(0x0A, 0x84, 0xFF));
    painter->drawText(iconRect, Qt::AlignCenter, whatsapp ? QStringLiteral("forum") : QStringLiteral("message"));

    // The text gets what lies between box and icon. In a row 400 wide starting at x 0, the box
    // ends at 25 and the icon starts at 369, so left is 37 and width is 369 - 8 - 37 = 324.
    const int left = box.rect.right() + 12;
    const int width = iconRect.left() - 8 - left;
    QFont title = appFont(13, QFont::DemiBold);
    painter->setFont(title);
    painter->setPen(c.textPrimary);
    const QFontMetrics tm(title);
    // Cut to a fixed length before eliding, so that a very long title is not measured in full on
    // each paint.
    painter->drawText(QRect(left, r.top() + 8, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      tm.elidedText(cutAtGrapheme(index.data(Qt::DisplayRole).toString(), kLineTextUnits),
                                    Qt::ElideRight, width));
    const QFont small = appFont(11.5);
    painter->setFont(small);
    painter->setPen(c.textSecondary);
    const QFontMetrics sm(small);
    // Leaves 2 pixels under the title: with a title 18 high, which starts at 8, this line starts
    // at 28.
    painter->drawText(QRect(left, r.top() + 10 + tm.height(), width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      sm.elidedText(cutAtGrapheme(index.data(kSubtitleRole).toString(), kLineTextUnits),
                                    Qt::ElideRight, width));
    painter->restore();
}

// A mouse release anywhere in the row toggles it, not just one on the box. A double click brings
// two releases, so the tick ends as it began.
bool EvidenceSourceDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                                         const QModelIndex& index)
{
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    const bool tick = key && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select);
    if (event->type() == QEvent::MouseButtonRelease || tick) {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    // Reported as handled, so the view does nothing further with the press; the toggle waits for
    // the release.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return true;
    return false;
}

}
