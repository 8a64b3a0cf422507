/*
 * Lays out a button as tile, texts and chevron in the constructor, then paints only what changes:
 * a hover fill and a keyboard focus ring. The child widgets draw the rest, and enter and leave
 * events keep the hover flag that painting reads.
 */
#include "screens/settings/SettingsRow.h"

#include "theme/Theme.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconGlyph.h"
#include "widgets/IconTile.h"
#include "widgets/KeyboardFocus.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {

SettingsRow::SettingsRow(const QString& icon, QRgb color, const QString& title, const QString& subtitle,
                         QWidget* parent)
    : QAbstractButton(parent)
    , _subtitle(new ElidedLabel(subtitle))
{
    setCursor(Qt::PointingHandCursor);
    auto* titleLabel = new ElidedLabel(title);
    titleLabel->setTextFont(appFont(13.5, QFont::DemiBold));
    _subtitle->setTextFont(appFont(12));
    _subtitle->setColor(&AppColors::textSecondary);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleLabel);
    texts->addWidget(_subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new IconTile(icon, QColor::fromRgba(color), 32));
    row->addLayout(texts, 1);
    row->addWidget(new IconGlyph(QStringLiteral("chevron_right"), 20, &AppColors::textTertiary));
    // Runs after the layouts are filled, since only then are the tile, labels and chevron children
    // of this button. Without it, a press on one of them would go to that child first instead of
    // the button.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SettingsRow::sizeHint() const
{
    return layout()->sizeHint();
}

void SettingsRow::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsRow::leaveEvent(QEvent* event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (_hovered)
        p.fillRect(rect(), Theme::instance().colors().hover);
    // Drawn after the hover fill so that the fill can't cover it. In a 300 by 52 row the ring's
    // rectangle is 292 by 50.
    if (hasKeyboardFocus(this))
        paintFocusRing(p, QRectF(rect()).adjusted(4, 1, -4, -1), 8);
}

}
