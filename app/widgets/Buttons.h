#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace tw {

// Push buttons in the three styles of the theme; the application style sheet draws them.
QPushButton* filledButton(const QString& text, QWidget* parent = nullptr);
QPushButton* outlinedButton(const QString& text, QWidget* parent = nullptr);
QPushButton* textButton(const QString& text, QWidget* parent = nullptr);

}
