#pragma once

class QWidget;

namespace tw {

// Marks the widget that got the focus from the keyboard (Tab, Backtab, a shortcut) with the
// property keyFocus, so that style sheets and painters show a focus mark for keyboard use only,
// not after a click or when a window opens. Installed once for the whole application.
void trackKeyboardFocus();
bool hasKeyboardFocus(const QWidget* widget);

}
