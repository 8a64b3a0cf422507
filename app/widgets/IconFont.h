#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

namespace tw {

// The Material Icons font, drawn by ligature name ("chat_bubble", "folder", ...).
QFont iconFont(qreal px);
// Loads the font into the application's font database once; false when it could not be loaded.
bool loadIconFont();
// A glyph as an icon for buttons, rendered at 1x and 2x; in the disabled colour when the button is
// disabled (without one, the style derives it).
QIcon glyphIcon(const QString& name, int px, const QColor& color, const QColor& disabled = QColor());

}
