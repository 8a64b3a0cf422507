#include "screens/report/ItemListView.h"

#include "theme/EmojiText.h"
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "screens/report/PaintedArea.h"
#include "screens/report/ReportPaint.h"
#include "screens/report/SelectableOverlay.h"
#include "widgets/Formatters.h"
#include "widgets/TextLines.h"
#include "widgets/KeyboardFocus.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

namespace tw::report {

namespace {

constexpr int kSide = 16;
constexpr qreal kPadX = 14;
constexpr qreal kPadY = 12;
constexpr qreal kLeading = 36;
constexpr qreal kGap = 12;
constexpr int kSpacing = 6;
constexpr int kShadow = 3;

QFont titleFont() { return appFont(14, QFont::DemiBold); }
QFont detailFont() { return appFont(12.5); }
QFont bodyFont() { return appFont(13); }
QFont trailingFont() { return appFont(13); }

qreal lineHeight(const QFont& f, qreal factor = 0)
{
    return factor > 0 ? f.pixelSize() * factor : std::ceil(QFontMetricsF(f).height());
}

constexpr qreal kBodyStep = 13 * 1.45;

// The notes body, wrapped and broken at its line feeds; measuring and painting share it.
int layoutBody(QTextLayout& layout, qreal width)
{
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    return layoutLines(layout, width, kBodyStep);
}

qreal bodyHeight(const QString& body, qreal width)
{
    if (body.isEmpty())
        return 0;
    QTextLayout layout(body, bodyFont());
    layout.setFormats(emojiFormats(body, bodyFont()));
    return layoutBody(layout, width) * kBodyStep;
}

QString noticeText(qsizetype total)
{
    return l10n::tr().reportListTruncated(ItemListModel::kLimit, total);
}

}

void ItemListModel::setRows(const BackupResult* result, const std::vector<const ItemRow*>& rows)
{
    beginResetModel();
    _result = result;
    _rows = rows;
    endResetModel();
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(cardCount() + (truncated() ? 1 : 0));
}

ItemCard ItemListModel::card(int i) const
{
    return itemCard(*_result, *_rows[size_t(i)]);
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const bool notice = index.row() >= cardCount();
    if (role == NoticeRole)
        return notice;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return notice ? noticeText(total()) : card(index.row()).plainText();
    return {};
}

ItemCardDelegate::Layout ItemCardDelegate::layout(const ItemCard& card, const QRectF& rect)
{
    Layout l;
    l.card = QRectF(rect.left() + kSide, rect.top(), rect.width() - 2 * kSide, rect.height() - kShadow - kSpacing);
    const QRectF inner = l.card.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const qreal trailingWidth =
        card.trailing.isEmpty() ? 0 : std::ceil(QFontMetricsF(trailingFont()).horizontalAdvance(card.trailing)) + kGap;
    const qreal left = inner.left() + kLeading + kGap;
    const qreal width = qMax<qreal>(40, inner.right() - trailingWidth - left);
    qreal y = inner.top();
    l.title = QRectF(left, y, width, lineHeight(titleFont()));
    y = l.title.bottom();
    if (!card.detail.isEmpty()) {
        y += 2;
        l.detail = QRectF(left, y, width, lineHeight(detailFont()));
        y = l.detail.bottom();
    }
    if (!card.body.isEmpty()) {
        y += 6;
        l.body = QRectF(left, y, width, bodyHeight(card.body, width));
        y = l.body.bottom();
    }
    const qreal figure = card.leading == ItemCard::Leading::Calendar ? 40 : kLeading;
    l.leading = QRectF(inner.left(), inner.top(), kLeading, qMin(figure, qMax(figure, y - inner.top())));
    if (trailingWidth > 0)
        l.trailing = QRectF(inner.right() - trailingWidth + kGap, inner.top(), trailingWidth - kGap, l.title.height());
    return l;
}

int ItemCardDelegate::cardHeight(const ItemCard& card, int width)
{
    const Layout l = layout(card, QRectF(0, 0, width, 10000));
    const qreal content = qMax(l.body.isNull() ? (l.detail.isNull() ? l.title.bottom() : l.detail.bottom()) : l.body.bottom(),
                               l.leading.bottom());
    return int(std::ceil(content + kPadY)) + kShadow + kSpacing;
}

QSize ItemCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const auto* model = static_cast<const ItemListModel*>(index.model());
    if (index.data(ItemListModel::NoticeRole).toBool())
        return QSize(width, 40);
    const ItemRow* row = model->row(index.row());
    auto it = _heights.constFind(row);
    if (it != _heights.constEnd() && it->first == width)
        return QSize(width, it->second);
    const int h = cardHeight(model->card(index.row()), width);
    _heights.insert(row, {width, h});
    return QSize(width, h);
}

void ItemCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppColors& c = Theme::instance().colors();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const auto* model = static_cast<const ItemListModel*>(index.model());
    if (index.data(ItemListModel::NoticeRole).toBool()) {
        p->setFont(appFont(12.5));
        p->setPen(c.textSecondary);
        p->drawText(option.rect.adjusted(kSide, 0, -kSide, 0), Qt::AlignCenter | Qt::TextWordWrap,
                    noticeText(model->total()));
        p->restore();
        return;
    }
    const ItemCard card = model->card(index.row());
    const Layout l = layout(card, QRectF(option.rect));
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, 8));
    p->drawRoundedRect(l.card.translated(0, 2), 12, 12);
    p->setPen(QPen(c.border, 0.8));
    p->setBrush(c.panel);
    p->drawRoundedRect(l.card, 12, 12);
    if ((option.state & QStyle::State_HasFocus) && hasKeyboardFocus(option.widget))
        paintFocusRing(*p, l.card, 12);

    const QRectF lead = l.leading;
    switch (card.leading) {
    case ItemCard::Leading::MissedCall:
        paintGlyph(*p, QRectF(lead.left(), lead.top(), 36, 36), QStringLiteral("call_missed"), 20, c.danger);
        break;
    case ItemCard::Leading::OutgoingCall:
        paintGlyph(*p, QRectF(lead.left(), lead.top(), 36, 36), QStringLiteral("call_made"), 20, c.accent);
        break;
    case ItemCard::Leading::IncomingCall:
        paintGlyph(*p, QRectF(lead.left(), lead.top(), 36, 36), QStringLiteral("call_received"), 20, c.success);
        break;
    case ItemCard::Leading::Avatar:
        paintAvatar(*p, QRectF(lead.left() + 1, lead.top(), 34, 34), card.avatarName);
        break;
    case ItemCard::Leading::Notes:
        paintCategoryTile(*p, QRectF(lead.left() + 3, lead.top(), 30, 30), Category::Notes);
        break;
    case ItemCard::Leading::Safari:
        paintCategoryTile(*p, QRectF(lead.left() + 3, lead.top(), 30, 30), Category::Safari);
        break;
    case ItemCard::Leading::Calendar:
        paintCalendarDay(*p, QRectF(lead.left() + 1, lead.top(), kCalendarTileWidth, 38), card.day);
        break;
    case ItemCard::Leading::None:
        break;
    }

    p->setPen(c.textPrimary);
    drawLineIn(*p, l.title, Qt::AlignLeft, card.title, titleFont());
    if (!l.detail.isNull()) {
        p->setPen(c.textSecondary);
        drawLineIn(*p, l.detail, Qt::AlignLeft, card.detail, detailFont());
    }
    if (!l.body.isNull()) {
        QTextLayout layout(card.body, bodyFont());
        layout.setFormats(emojiFormats(card.body, bodyFont()));
        layoutBody(layout, l.body.width());
        p->setPen(c.textPrimary);
        layout.draw(p, l.body.topLeft());
    }
    if (!l.trailing.isNull()) {
        p->setPen(c.textSecondary);
        drawLineIn(*p, l.trailing, Qt::AlignRight, card.trailing, trailingFont());
    }
    p->restore();
}

ItemListView::ItemListView(QWidget* parent)
    : QListView(parent)
    , _model(new ItemListModel)
    , _delegate(new ItemCardDelegate(this))
{
    setObjectName(QStringLiteral("itemList"));
    _model->setParent(this);
    setModel(_model);
    setItemDelegate(_delegate);
    setUpPaintedList(*this);
    setSpacing(0);
    verticalScrollBar()->setSingleStep(24);
    setViewportMargins(0, 12, 0, 12);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
}

void ItemListView::setRows(const BackupResult* result, const std::vector<const ItemRow*>& rows)
{
    closeSelectable();
    _model->setRows(result, rows);
    scrollToTop();
}

void ItemListView::mousePressEvent(QMouseEvent* event)
{
    closeSelectable();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || index.data(ItemListModel::NoticeRole).toBool() || event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // The card's texts become a selectable copy laid over the card's text column.
    const ItemCard card = _model->card(index.row());
    const ItemCardDelegate::Layout l = ItemCardDelegate::layout(card, QRectF(visualRect(index)));
    const QRectF textArea(l.title.left(), l.title.top(), l.card.right() - 10 - l.title.left(),
                          l.card.bottom() - 6 - l.title.top());
    const AppColors& c = Theme::instance().colors();
    _selectable.open(viewport(), textArea.toAlignedRect(), card.plainText(), bodyFont(), c.textPrimary, c.panel, kBodyStep);
}

void ItemListView::resizeEvent(QResizeEvent* event)
{
    closeSelectable();
    QListView::resizeEvent(event);
}

void ItemListView::scrollContentsBy(int dx, int dy)
{
    closeSelectable();
    QListView::scrollContentsBy(dx, dy);
}

void ItemListView::closeSelectable()
{
    _selectable.close();
}

}
