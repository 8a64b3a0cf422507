#include "widgets/KeyboardFocus.h"

#include "theme/Theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <utility>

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
    // A painted view draws its mark on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->update();
}

bool isReturn(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier);
}

bool canHoldFocus(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

// The nearest shown, enabled widget from `w` up, below its window.
QWidget* shownContainer(QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (canHoldFocus(w))
            return w;
    return nullptr;
}

// Every scroll area around `w` scrolls so that `w` shows, innermost first.
void scrollIntoView(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w, 8, 8);
}

// The control a press on `w` acts on: `w` or the nearest container that takes the focus.
QWidget* controlAt(QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (w->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(w))
            return w;
    return nullptr;
}

class FocusTracker : public QObject {
public:
    using QObject::QObject;

    QWidget* lastActed() const { return _acted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            _last = Input::keyboard;
            _acted = QApplication::focusWidget();
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                markWhenTabStays();
            if (isReturn(key) && pressesOnReturn(watched)) {
                if (!key->isAutoRepeat())
                    static_cast<QAbstractButton*>(watched)->click();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            _last = Input::mouse;
            // A click ends the keyboard's mark; the focus itself stays where it is.
            if (QWidget* focused = QApplication::focusWidget())
                mark(focused, false);
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* w = qobject_cast<QWidget*>(watched);
            // Seen once per press: the event then travels up through the parents.
            if (!w || (event->type() == _pressType && mouse->timestamp() == _pressStamp))
                break;
            _pressType = event->type();
            _pressStamp = mouse->timestamp();
            if (event->type() == QEvent::MouseButtonDblClick && w != _pressed) {
                // The first click opened something in the second one's place.
                _pressed = nullptr;
                return true;
            }
            _pressed = w;
            _acted = controlAt(w);
            break;
        }
        case QEvent::FocusOut:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                mark(w, false);
                if (movedOnItsOwn(w, static_cast<QFocusEvent*>(event)->reason()))
                    keepNear(w);
            }
            break;
        case QEvent::EnabledChange:
        case QEvent::Show:
            if (watched == _parked && canHoldFocus(_parked) && _parked->window()->isActiveWindow()) {
                const QWidget* focused = QApplication::focusWidget();
                if (!focused || focused == _parkedAt)
                    std::exchange(_parked, nullptr)->setFocus(Qt::OtherFocusReason);
            }
            break;
        case QEvent::FocusIn:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                // The person went on from the container: the control does not call the focus back.
                if (_parked && !_keep && w != _parkedAt && w != _parked)
                    _parked = nullptr;
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                w->setProperty("focusByPerson", reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                                    reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason);
                const bool keyboard = byKeyboard(reason);
                mark(w, keyboard);
                if (keyboard)
                    scrollIntoView(w);
                if (QPointer<QWidget> keep = std::exchange(_keep, nullptr); keep && keep != w &&
                    (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                    keep->setFocus(Qt::OtherFocusReason);
            }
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

    // A focused button takes Return as Space; a button of a dangerous action only once the person
    // moved the focus onto it.
    static bool pressesOnReturn(QObject* watched)
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !canHoldFocus(button))
            return false;
        if (button->property("tone").toString() == QLatin1String("danger"))
            return button->property("focusByPerson").toBool();
        return true;
    }

    // A Tab that leaves the focus where it is (the only stop of a dialog) still shows where it is.
    void markWhenTabStays()
    {
        QMetaObject::invokeMethod(
            this,
            [focused = QPointer<QWidget>(QApplication::focusWidget())] {
                if (focused && focused == QApplication::focusWidget())
                    mark(focused, true);
            },
            Qt::QueuedConnection);
    }

    // Qt hands the focus of a widget that is disabled or hidden to the next control, with the Tab
    // reason.
    static bool movedOnItsOwn(const QWidget* w, Qt::FocusReason reason)
    {
        return (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !canHoldFocus(w);
    }

    // The focus goes to the nearest shown container of `w` instead, when Qt gives it to another
    // control now, or when it gives it to none.
    void keepNear(QWidget* w)
    {
        QWidget* container = shownContainer(w->parentWidget());
        if (!container)
            return;
        _keep = container;
        _parked = w;
        _parkedAt = container;
        QMetaObject::invokeMethod(
            this,
            [this, container = QPointer<QWidget>(container)] {
                _keep = nullptr;
                if (!QApplication::focusWidget() && canHoldFocus(container) && container->window()->isActiveWindow())
                    container->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }

    Input _last = Input::none;
    QPointer<QWidget> _acted;    // the control last pressed or typed in
    QPointer<QWidget> _pressed;  // the widget the last press landed on
    QEvent::Type _pressType = QEvent::None;
    quint64 _pressStamp = 0;
    QPointer<QWidget> _keep;     // where a focus that moved on its own goes instead
    QPointer<QWidget> _parked;   // the control that turned busy under the focus, until it is back
    QPointer<QWidget> _parkedAt; // the container that holds the focus meanwhile
};

FocusTracker* tracker = nullptr;

bool isStopIn(const QWidget* view, const QWidget* w)
{
    return w && view->isAncestorOf(w) && w->isVisibleTo(view) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The first Tab stop inside `view`.
QWidget* firstStop(QWidget* view)
{
    for (QWidget* w = view->nextInFocusChain(); w && w != view; w = w->nextInFocusChain())
        if (isStopIn(view, w))
            return w;
    return nullptr;
}

}

void trackKeyboardFocus()
{
    if (tracker || !qApp)
        return;
    tracker = new FocusTracker(qApp);
    qApp->installEventFilter(tracker);
}

bool hasKeyboardFocus(const QWidget* widget)
{
    return widget && widget->hasFocus() && widget->property(kProperty).toBool();
}

void showKeyboardFocus(QWidget* widget)
{
    if (widget && widget->hasFocus())
        mark(widget, true);
}

FocusOpener::FocusOpener()
{
    QWidget* control = tracker && tracker->lastActed() && tracker->lastActed()->isVisible() ? tracker->lastActed()
                                                                                             : QApplication::focusWidget();
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        _chain.append(w);
}

void FocusOpener::giveBack() const
{
    for (const QPointer<QWidget>& w : _chain)
        if (canHoldFocus(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void focusInto(QWidget* view, QWidget* preferred)
{
    if (!view)
        return;
    if (isStopIn(view, preferred))
        preferred->setFocus(Qt::OtherFocusReason);
    else if (QWidget* first = firstStop(view))
        first->setFocus(Qt::OtherFocusReason);
    else
        view->setFocus(Qt::OtherFocusReason);
}

void makeScrollStop(QScrollArea* area)
{
    area->setFocusPolicy(Qt::TabFocus);
    area->setProperty("scrollStop", true);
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
