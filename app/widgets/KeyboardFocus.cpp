#include "widgets/KeyboardFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QStyle>
#include <QWidget>

namespace tw {

namespace {

const char* const kProperty = "keyFocus";

class FocusTracker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                const bool keyboard = event->type() == QEvent::FocusIn &&
                                      (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                       reason == Qt::ShortcutFocusReason);
                if (w->property(kProperty).toBool() != keyboard) {
                    w->setProperty(kProperty, keyboard);
                    // Style sheets read the property when the widget is polished.
                    w->style()->unpolish(w);
                    w->style()->polish(w);
                    w->update();
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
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

}
