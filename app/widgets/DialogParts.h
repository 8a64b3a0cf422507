#pragma once

#include "theme/Theme.h"

#include <QString>

class QHBoxLayout;
class QLineEdit;

namespace tw {

class ElidedLabel;

// The title line of a dialog: an icon in the given colour, then the title in bold.
QHBoxLayout* dialogTitleRow(const QString& icon, ColorRef iconColour, const QString& title);

// A wrapped paragraph of a dialog's body, with the body's line height.
ElidedLabel* dialogParagraph(const QString& text, qreal px, ColorRef colour);

// Orders Tab through the focusable widgets under `root` as its layouts place them, top to bottom
// and left to right.
void orderTabsByLayout(QWidget* root);

// Lets Return (and Enter) press whichever push button under `root` has the focus.
void pressButtonsOnReturn(QWidget* root);

// Makes the field a password field: characters shown as "•", the hint, and a key icon in front.
void makePasswordField(QLineEdit* field, const QString& hint);

}
