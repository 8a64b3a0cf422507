#pragma once

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

namespace tw {

// Push buttons in the three styles of the theme; the application style sheet draws them.
QPushButton* filledButton(const QString& text, QWidget* parent = nullptr);
QPushButton* outlinedButton(const QString& text, QWidget* parent = nullptr);
QPushButton* textButton(const QString& text, QWidget* parent = nullptr);
// A chip: a pill that filters or picks, highlighted while its choice holds.
QPushButton* chipButton(const QString& text, QWidget* parent = nullptr);
void setChipHighlighted(QPushButton* chip, bool highlighted);

// A 16-pixel glyph before the button's label, 8 pixels from it.
void setLeadingGlyph(QPushButton* button, const QString& glyph, const QColor& color,
                     const QColor& disabled = QColor());

}
