#pragma once

#include "records/Category.h"
#include "widgets/KeyboardFocus.h"

#include <QColor>
#include <QDate>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tw::report {

// Painting helpers shared by the list delegates and the thread.

// The initials circle: a grey gradient with the initials in white, or a person icon.
void paintAvatar(QPainter& p, const QRectF& box, const QString& name);
// The tear-off calendar page: a red strip with the month, the day below ("?" without a date).
void paintCalendarDay(QPainter& p, const QRectF& box, const std::optional<QDate>& date);
// A category's icon tile.
void paintCategoryTile(QPainter& p, const QRectF& box, Category category);
// One icon glyph centred in the box.
void paintGlyph(QPainter& p, const QRectF& box, const QString& icon, qreal px, const QColor& color);

// The width of the calendar tile.
inline constexpr qreal kCalendarTileWidth = 34;

}
