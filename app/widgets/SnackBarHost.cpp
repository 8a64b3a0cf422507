/*
 * Queues messages and opens them as non-modal overlays at the bottom of a surface. show()
 * enqueues, showNext() opens the head of the queue, and dismiss() closes the overlay on screen,
 * whose closed signal then schedules showNext() again. The timer drives dismiss() for messages
 * without an action; the others wait for a button or a newer message. The host registers itself on
 * the surface as a property, which is how of() finds it from a widget inside.
 */
#include "widgets/SnackBarHost.h"

#include "widgets/OverlayHost.h"
#include "widgets/SnackBar.h"

#include <QPushButton>
#include <QTimer>

namespace tw {

namespace {

constexpr const char* kHostProperty = "_tw_snack_host";
constexpr int kBottomMargin = 16;

}

SnackBarHost::SnackBarHost(OverlayHost* overlays, int durationMs)
    : QObject(overlays)
    , _overlays(overlays)
    , _timer(new QTimer(this))
    , _duration(durationMs)
{
    overlays->surface()->setProperty(kHostProperty, QVariant::fromValue<QObject*>(this));
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &SnackBarHost::dismiss);
}

SnackBarHost* SnackBarHost::of(const QWidget* widget)
{
    // Starts at the widget itself and climbs the parents; the nearest one carrying the property
    // decides.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHostProperty);
        if (v.isValid())
            return qobject_cast<SnackBarHost*>(v.value<QObject*>());
    }
    return nullptr;
}

void SnackBarHost::showOn(const QWidget* widget, const QString& text)
{
    if (SnackBarHost* host = of(widget))
        host->show(text);
}

void SnackBarHost::show(const QString& text, std::optional<SnackBarAction> action)
{
    _queue.enqueue({text, std::move(action)});
    if (!_current)
        showNext();
    else if (_currentStays)
        dismiss();  // a bar that waits for the user gives way; the next one follows
}

QString SnackBarHost::currentText() const
{
    // The stored text outlives its bar, so the overlay pointer decides whether it still counts.
    return _current ? _currentText : QString();
}

void SnackBarHost::dismiss()
{
    // A leftover timeout could otherwise close the next bar, even one that waits for the user.
    _timer->stop();
    if (_current)
        _current->close();
}

void SnackBarHost::showNext()
{
    if (_queue.isEmpty())
        return;
    Message message = _queue.dequeue();
    auto* bar = new SnackBar(message.text, message.action ? message.action->label : QString());

    OverlayOptions options;
    options.modal = false;
    options.card = false;
    options.padding = QMargins();
    options.maxWidth = kWidth;
    options.place = [](const QRect& surface, const QSize& preferred) {
        // A surface 400 wide gives 400 - 32 = 368, with 16 left free at both sides; from 492 up
        // the bar keeps its full 460.
        const int width = qMin(kWidth, surface.width() - 2 * kBottomMargin);
        QRect panel(0, 0, width, preferred.height());
        panel.moveLeft(surface.left() + (surface.width() - width) / 2);
        panel.moveBottom(surface.bottom() - kBottomMargin);
        return panel;
    };
    // The panel is always the full snack-bar width, whatever the text's natural width.
    bar->setMinimumWidth(kWidth);

    _currentText = message.text;
    _currentStays = bool(message.action);
    _current = _overlays->open(bar, std::move(options));
    _current->raise();
    // Runs however the overlay was closed, so the timer is stopped here too.
    connect(_current, &Overlay::closed, this, [this] {
        _timer->stop();
        _current = nullptr;
        // Deferred to the event loop, so the next overlay is not opened from inside the closing
        // one's signal.
        QTimer::singleShot(0, this, &SnackBarHost::showNext);
    });

    if (message.action) {
        // Copied for the lambda, since the message is a local that is gone by the time of the
        // click.
        auto run = message.action->run;
        connect(bar->actionButton(), &QPushButton::clicked, this, [this, run] {
            // The bar is told to close before the action runs; an empty function just closes it.
            dismiss();
            if (run)
                run();
        });
        connect(bar->closeButton(), &QPushButton::clicked, this, &SnackBarHost::dismiss);
    } else {
        _timer->start(_duration);
    }
}

}
