/*
 * Keeps the open layers of one surface in two lists, floating and modal, and closes modal ones
 * from the top down. open() creates, stacks and shows a layer; closeOverlay() takes it off its
 * list, moves the focus and deletes it later. While a modal layer is open, the host filters the
 * whole application's events, dropping input for widgets behind the top layer and sending back
 * focus that lands there. A separate filter on the surface lays the layers out again when it
 * resizes.
 */
#include "widgets/OverlayHost.h"

#include "widgets/KeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace tw {

namespace {

constexpr const char* kHostProperty = "_tw_overlay_host";

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool holdsFocus(const Overlay* overlay)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == overlay || overlay->isAncestorOf(focus));
}

}

OverlayHost::OverlayHost(QWidget* surface)
    : QObject(surface)
    , _surface(surface)
{
    surface->setProperty(kHostProperty, QVariant::fromValue<QObject*>(this));
    surface->installEventFilter(this);
}

OverlayHost::~OverlayHost()
{
    if (_guarding && qApp)
        qApp->removeEventFilter(this);
}

OverlayHost* OverlayHost::of(const QWidget* widget)
{
    // The walk starts at the widget itself and stops at the first surface found, so the innermost
    // host wins when surfaces are nested.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHostProperty);
        if (v.isValid())
            return qobject_cast<OverlayHost*>(v.value<QObject*>());
    }
    return nullptr;
}

Overlay* OverlayHost::open(QWidget* content, OverlayOptions options)
{
    auto* overlay = new Overlay(this, _surface, content, std::move(options));
    if (overlay->isModal())
        _modal.append(overlay);
    else
        _floating.append(overlay);
    restack();
    overlay->show();
    if (overlay->isModal()) {
        overlay->focusFirst();
        updateGuard();
        emit depthChanged(depth());
    }
    return overlay;
}

int OverlayHost::depth() const
{
    return static_cast<int>(_modal.size());
}

Overlay* OverlayHost::top() const
{
    return _modal.isEmpty() ? nullptr : _modal.constLast().data();
}

void OverlayHost::closeDownTo(int level)
{
    while (depth() > qMax(0, level))
        closeOverlay(top());
}

void OverlayHost::closeOverlay(Overlay* overlay)
{
    if (!overlay || overlay->_closing)
        return;
    if (overlay->isModal()) {
        const qsizetype index = _modal.indexOf(overlay);
        if (index < 0)
            return;
        // Layers above go first, each through this same path: closing index 1 of four closes 3,
        // then 2, then 1, and each emits its own closed().
        while (_modal.size() > index + 1)
            closeOverlay(_modal.constLast());
        _modal.removeAt(index);
    } else {
        _floating.removeAll(overlay);
    }
    // Set before hide() and the signals, so that a close requested again from within them returns
    // at the top of the method.
    overlay->_closing = true;
    overlay->hide();
    if (overlay->isModal()) {
        Overlay* below = top();
        // The focus returns to the opener when that lies in the layer now on top, or when no modal
        // layer is left. Otherwise the layer below takes it, so that it doesn't land behind.
        if (below && !below->isAncestorOf(overlay->_opener.control()))
            below->focusFirst();
        else
            overlay->_opener.giveBack();
        updateGuard();
    }
    emit overlay->closed();
    if (overlay->isModal())
        emit depthChanged(depth());
    // close() may be running inside the layer's own mouse or key handler, so the object has to
    // outlive this call.
    overlay->deleteLater();
}

void OverlayHost::restack()
{
    // Each raise() puts a widget on top of its siblings, so raising the modal layers last keeps
    // them above the floating ones, in the order they were opened.
    for (const auto& overlay : _floating)
        if (overlay)
            overlay->raise();
    for (const auto& overlay : _modal)
        if (overlay)
            overlay->raise();
}

void OverlayHost::refocusLater(Overlay* overlay)
{
    // The overlay is the timer's context object, so the call is dropped if the overlay is deleted
    // first.
    QTimer::singleShot(0, overlay, [overlay] {
        if (!holdsFocus(overlay))
            overlay->focusFirst();
    });
}

void OverlayHost::updateGuard()
{
    const bool wanted = !_modal.isEmpty();
    if (wanted == _guarding)
        return;
    _guarding = wanted;
    if (wanted)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool OverlayHost::isBehindTop(QObject* receiver) const
{
    Overlay* overlay = top();
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!overlay || !widget || widget->window() != _surface->window())
        return false;
    // The overlay's own ancestors (the surface, the window) are not behind it: a key the overlay
    // leaves unused travels up through them, and holding it back there would pull the focus back
    // to the overlay's first control after Tab had moved it.
    return widget != overlay && !overlay->isAncestorOf(widget) && !widget->isAncestorOf(overlay);
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _surface) {
        if (event->type() == QEvent::Resize) {
            for (const auto& overlay : _modal)
                if (overlay)
                    overlay->relayout();
            for (const auto& overlay : _floating)
                if (overlay)
                    overlay->relayout();
        }
        return false;
    }
    if (!_guarding)
        return false;
    if (isInputEvent(event->type()) && isBehindTop(watched)) {
        // Input meant for what lies behind the overlay goes nowhere. An event the overlay left
        // unhandled also travels up to the surface (a key release in a field): it is dropped, but
        // focus moves back only when it really sits behind.
        if (Overlay* overlay = top(); overlay && !holdsFocus(overlay))
            refocusLater(overlay);
        return true;
    }
    // Dropping this event would not undo the focus change, so it goes through and the focus is
    // moved back afterwards.
    if (event->type() == QEvent::FocusIn && isBehindTop(watched)) {
        if (Overlay* overlay = top())
            refocusLater(overlay);
    }
    return false;
}

}
