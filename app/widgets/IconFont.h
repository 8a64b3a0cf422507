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
// disabled (without one, the style derives it). A gap widens the icon with empty room at its right,
// so that a label beside it keeps its distance from glyphs that fill their whole square.
QIcon glyphIcon(const QString& name, int px, const QColor& color, const QColor& disabled = QColor(), int gap = 0);

}
