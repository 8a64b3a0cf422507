#pragma once

#include <QtGlobal>

class QPainter;
class QRectF;
class QWidget;

namespace tw {

// Marks the widget that got the focus from the keyboard (Tab, Backtab, a shortcut, or the program
// while the keyboard is in use) with the property keyFocus, so that style sheets and painters show a
// focus mark for keyboard use only: not after a click, nor when the focus moves on its own after a
// click (a dialog closing, a focused control hidden), nor when a window opens. A click removes the
// mark. Installed once for the whole application.
void trackKeyboardFocus();
bool hasKeyboardFocus(const QWidget* widget);

// The keyboard focus mark of a painted control: an accent ring along the box, or a white one just
// inside it when the box is filled with the accent.
void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, bool onAccent = false);

}
