#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QPainter;
class QRectF;
class QScrollArea;

namespace tw {

// The keyboard rules of the whole application, installed once:
// - the widget that got the focus from the keyboard (Tab, Backtab, a shortcut, or the program while
//   the keyboard is in use) carries the property keyFocus, so that style sheets and painters show a
//   focus mark for keyboard use only: not after a click, nor when the focus moves on its own after a
//   click (a dialog closing, a focused control hidden), nor when a window opens. A click removes it;
// - Return and Enter press the focused button, as Space does;
// - a control that turns disabled or hidden under the focus (its work started, its view replaced)
//   leaves the focus with its nearest shown container instead of the next control, so a second
//   press goes nowhere; when it is enabled and shown again while the container still holds the
//   focus, it takes the focus back;
// - the second click of a double click that lands on another control than the first (a view or
//   an overlay that the first click opened) goes nowhere.
void trackKeyboardFocus();
bool hasKeyboardFocus(const QWidget* widget);
// A focused control that the person now works with keys (after a click put the focus on it) shows
// its mark from then on.
void showKeyboardFocus(QWidget* widget);

// The control that opens something now (an overlay, a screen): the one the person acted on last
// (pressed, clicked or typed in) while it is shown, else the focus widget. When what it opened
// closes, giveBack() returns the focus to it; when it is gone, hidden or disabled meanwhile, to its
// nearest shown container.
class FocusOpener {
public:
    FocusOpener();
    QWidget* control() const { return _chain.isEmpty() ? nullptr : _chain.constFirst().data(); }
    void giveBack() const;

private:
    QList<QPointer<QWidget>> _chain;  // the control, then its containers up to its window
};

// Puts the focus into a view that has just opened: on `preferred` when it can take it, else on the
// view's first Tab stop, else on the view itself.
void focusInto(QWidget* view, QWidget* preferred = nullptr);

// A scroll area that holds no control, only text to read: a Tab stop of its own, marked as the
// controls are, whose arrows and page keys scroll it.
void makeScrollStop(QScrollArea* area);

// The keyboard focus mark of a painted control: an accent ring along the box, or a white one just
// inside it when the box is filled with the accent.
void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, bool onAccent = false);

}
