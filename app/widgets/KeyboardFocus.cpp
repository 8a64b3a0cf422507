#include "widgets/KeyboardFocus.h"

#include "theme/Theme.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace tw {

namespace {

const char* const kProperty = "keyFocus";

// Which device the user last worked with; focus moves by Tab count as keyboard use until the
// mouse is used, and after that only once a key is pressed again.
enum class Input { none, keyboard, mouse };

void mark(QWidget* w, bool keyboard)
{
    if (w->property(kProperty).toBool() == keyboard)
        return;
    w->setProperty(kProperty, keyboard);
    // Style sheets read the property when the widget is polished.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

class FocusTracker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            _last = Input::keyboard;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            _last = Input::mouse;
            // A click ends the keyboard's mark; the focus itself stays where it is.
            if (QWidget* focused = QApplication::focusWidget())
                mark(focused, false);
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (auto* w = qobject_cast<QWidget*>(watched))
                mark(w, event->type() == QEvent::FocusIn && byKeyboard(static_cast<QFocusEvent*>(event)->reason()));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Qt moves the focus with the Tab reason also when the focused widget is hidden or disabled;
    // after a click that is not keyboard use.
    bool byKeyboard(Qt::FocusReason reason) const
    {
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            return _last != Input::mouse;
        case Qt::MouseFocusReason:
            return false;
        default:
            // Focus set by the program (a dialog opening or closing, the window coming back).
            return _last == Input::keyboard;
        }
    }

    Input _last = Input::none;
};

}

void trackKeyboardFocus()
{
    static FocusTracker* tracker = nullptr;
    if (tracker || !qApp)
        return;
    tracker = new FocusTracker(qApp);
    qApp->installEventFilter(tracker);
}

bool hasKeyboardFocus(const QWidget* widget)
{
    return widget && widget->hasFocus() && widget->property(kProperty).toBool();
}

void paintFocusRing(QPainter& p, const QRectF& box, qreal radius, bool onAccent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    if (onAccent) {
        p.setPen(QPen(QColor(255, 255, 255, 230), 2));
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    } else {
        p.setPen(QPen(Theme::instance().colors().accent, 2));
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    p.restore();
}

}
