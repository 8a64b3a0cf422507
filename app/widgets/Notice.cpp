/*
 * Puts an icon and a text in one row and paints a rounded box behind them. The warning flag picks
 * the icon and text colours once, in the constructor, whereas the box colour is read from the
 * current theme at each paint.
 */
#include "widgets/Notice.h"

#include "widgets/ElidedLabel.h"
#include "widgets/IconGlyph.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tw {

Notice::Notice(const QString& icon, const QString& text, bool warning, QWidget* parent)
    : QWidget(parent)
    , _icon(new IconGlyph(icon, 16, warning ? ColorRef(&AppColors::warning) : ColorRef(&AppColors::accent)))
    , _text(new ElidedLabel(text))
    , _warning(warning)
{
    _text->setTextFont(appFont(12.5));
    _text->setColor(warning ? &AppColors::warning : &AppColors::textPrimary);
    _text->setMaxLines(0);
    _text->setLineHeight(1.45);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(9);
    row->addWidget(_icon, 0, Qt::AlignTop);
    // The text has the only stretch factor, so it takes the width the icon leaves.
    row->addWidget(_text, 1, Qt::AlignTop);
}

QColor Notice::background() const
{
    const AppColors& c = Theme::instance().colors();
    return _warning ? c.warningSoft : c.accentSoft;
}

void Notice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background());
    painter.drawRoundedRect(QRectF(rect()), 9, 9);
}

}
