#include "screens/report/ReportRail.h"

#include "theme/Theme.h"
#include "explorer/ReportScreenState.h"
#include "screens/report/ReportPaint.h"
#include "screens/report/ReportTexts.h"
#include "widgets/Formatters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace tw::report {

RailItem::RailItem(const QString& category, QWidget* parent)
    : QAbstractButton(parent)
    , _category(category)
{
    setObjectName(QStringLiteral("rail_") + category);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize RailItem::sizeHint() const
{
    return QSize(_compact ? ReportRail::kCompact : ReportRail::kWide, 42);
}

void RailItem::setState(qint64 count, bool current, bool compact)
{
    _count = count;
    _current = current;
    _compact = compact;
    setEnabled(count > 0);
    setToolTip(compact ? categoryLabel(_category) + QStringLiteral(" · ") + fmtCount(count) : QString());
    setAccessibleName(categoryLabel(_category));
    updateGeometry();
    update();
}

void RailItem::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailItem::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RailItem::paintEvent(QPaintEvent*)
{
    const AppColors& c = Theme::instance().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (_count <= 0)
        p.setOpacity(0.45);
    const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
    if (_current || (_hover && _count > 0)) {
        p.setPen(Qt::NoPen);
        p.setBrush(_current ? c.accentSoft : c.hover);
        p.drawRoundedRect(box, 10, 10);
    }
    const qreal tile = 26;
    const qreal tx = _compact ? box.center().x() - tile / 2 : box.left() + 8;
    paintCategoryTile(p, QRectF(tx, box.center().y() - tile / 2, tile, tile), _category);
    if (_compact)
        return;
    const QString count = fmtCount(_count);
    const QFont countFont = appFont(12);
    const qreal cw = QFontMetricsF(countFont).horizontalAdvance(count);
    const QRectF countBox(box.right() - 8 - cw, box.top(), cw, box.height());
    p.setFont(countFont);
    p.setPen(_current ? c.accent : c.textTertiary);
    p.drawText(countBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, count);
    const QFont labelFont = appFont(13.5, _current ? QFont::DemiBold : QFont::Medium);
    const QRectF labelBox(tx + tile + 10, box.top(), countBox.left() - 6 - (tx + tile + 10), box.height());
    p.setFont(labelFont);
    p.setPen(c.textPrimary);
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(labelFont).elidedText(categoryLabel(_category), Qt::ElideRight, labelBox.width()));
}

ReportRail::ReportRail(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportRail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(2);
    for (const QString& category : reportCategoryOrder()) {
        auto* item = new RailItem(category, this);
        connect(item, &RailItem::clicked, this, [this, category] { emit chosen(category); });
        column->addWidget(item);
        _items.push_back(item);
    }
    column->addStretch(1);
    setFixedWidth(kWide);
}

void ReportRail::setState(const std::vector<qint64>& counts, const QString& current, bool compact)
{
    _compact = compact;
    setFixedWidth(compact ? kCompact : kWide);
    for (size_t i = 0; i < _items.size(); ++i)
        _items[i]->setState(i < counts.size() ? counts[i] : 0, _items[i]->category() == current, compact);
}

RailItem* ReportRail::item(const QString& category) const
{
    for (RailItem* item : _items)
        if (item->category() == category)
            return item;
    return nullptr;
}

}
