/*
 * Draws small pictures for report rows straight onto the caller's painter. Each helper places its
 * parts by the box it gets and brackets its changes with save and restore, so calls can follow
 * each other without leaking pens, fonts or clips. The avatar without initials and the category
 * tile both end in the glyph helper, which draws an icon as text in the icon font.
 */
#include "screens/report/ReportPaint.h"

#include "theme/Theme.h"
#include "screens/report/ReportTexts.h"
#include "widgets/IconFont.h"
#include "widgets/IconTile.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tw::report {

void paintGlyph(QPainter& p, const QRectF& box, const QString& icon, qreal px, const QColor& color)
{
    p.save();
    p.setFont(iconFont(px));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, icon);
    p.restore();
}

void paintAvatar(QPainter& p, const QRectF& box, const QString& name)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, QColor::fromRgb(0xB4, 0xB9, 0xC2));
    g.setColorAt(1, QColor::fromRgb(0x86, 0x8C, 0x96));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(box);
    const QString letters = initials(name);
    if (letters.isEmpty()) {
        // Sizes follow the box height: a box 40 high gives a glyph of 24 here, or letters of 15.2
        // below.
        paintGlyph(p, box, QStringLiteral("person"), 0.6 * box.height(), Qt::white);
    } else {
        p.setFont(appFont(0.38 * box.height(), QFont::DemiBold));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, letters);
    }
    p.restore();
}

void paintCalendarDay(QPainter& p, const QRectF& box, const std::optional<QDate>& date)
{
    const AppColors& c = Theme::instance().colors();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    // The half-pixel inset centres the 1-wide border on pixel middles, so it stays sharp for a box
    // at whole coordinates.
    page.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.panel);
    p.drawPath(page);
    const QRectF strip(box.left(), box.top(), box.width(), 12);
    // The clip gives the square strip the page's rounded top corners; it ends before the texts are
    // drawn.
    p.setClipPath(page);
    p.fillRect(strip, QColor::fromRgb(0xFF, 0x3B, 0x30));
    p.setClipping(false);
    if (date) {
        p.setPen(Qt::white);
        p.setFont(appFont(7.5, QFont::Bold));
        p.drawText(strip, Qt::AlignCenter | Qt::TextSingleLine, monthAbbrev(*date));
    }
    p.setPen(c.textPrimary);
    p.setFont(appFont(14, QFont::DemiBold));
    p.drawText(QRectF(box.left(), strip.bottom(), box.width(), box.bottom() - strip.bottom()),
               Qt::AlignCenter | Qt::TextSingleLine, date ? QString::number(date->day()) : QStringLiteral("?"));
    p.restore();
}

void paintCategoryTile(QPainter& p, const QRectF& box, Category category)
{
    const CategoryStyle style = categoryStyle(category);
    const QColor& color = style.color;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    // The top of the gradient is the category colour moved 12% towards white: a channel of 0.5
    // becomes 0.56.
    g.setColorAt(0, QColor::fromRgbF(color.redF() + (1 - color.redF()) * 0.12,
                                     color.greenF() + (1 - color.greenF()) * 0.12,
                                     color.blueF() + (1 - color.blueF()) * 0.12));
    g.setColorAt(1, color);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, 0.26 * box.width(), 0.26 * box.width());
    p.restore();
    paintGlyph(p, box, style.icon, 0.56 * box.width(), Qt::white);
}

}
