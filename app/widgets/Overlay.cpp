/*
 * Sizes, paints and handles input for one layer over a surface. relayout() measures the content,
 * fits it to the options and the surface, and stores the panel rectangle that painting and the
 * outside-press test then read. A modal layer covers the whole surface and keeps the keys it gets,
 * while a floating one is only as large as its panel and passes unused keys on. Closing goes
 * through the host, which keeps the order of the layers.
 */
#include "widgets/Overlay.h"

#include "theme/Theme.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace tw {

namespace {

constexpr int kSurfaceMargin = 24;

}

Overlay::Overlay(OverlayHost* host, QWidget* surface, QWidget* content, OverlayOptions options)
    : QWidget(surface)
    , _host(host)
    , _content(content)
    , _options(std::move(options))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // The layer takes the focus only from the program, when it holds no control: a click on it
    // (the second one of a double click that opened it) leaves the focus where it is.
    setFocusPolicy(Qt::NoFocus);
    content->setParent(this);
    content->installEventFilter(this);
    // setParent() above leaves the content hidden, so it has to be shown again.
    content->show();
    relayout();
}

void Overlay::relayout()
{
    QWidget* surface = parentWidget();
    if (!surface)
        return;
    const QRect area = surface->rect();
    const QMargins pad = _options.padding;
    const int padH = pad.left() + pad.right();
    const int padV = pad.top() + pad.bottom();
    const int room = qMax(0, area.width() - 2 * kSurfaceMargin);
    const int roomV = qMax(0, area.height() - 2 * kSurfaceMargin);

    const QSize hint = _content->sizeHint().expandedTo(_content->minimumSizeHint());
    int width = qMin(qMin(hint.width() + padH, _options.maxWidth), room);
    // The content's own minimum width outranks maxWidth, but not the room: with a minimum of 600
    // and 48 of padding the panel gets 648 despite a maxWidth of 560, yet only 452 on a surface
    // 500 wide.
    width = qMax(width, qMin(_content->minimumWidth() + padH, room));
    // Wrapped text grows taller as it gets narrower, so the height is taken only once the width is
    // final.
    int height = _content->hasHeightForWidth() ? _content->heightForWidth(width - padH) + padV : hint.height() + padV;
    height = qMin(qMin(height, _options.maxHeight), roomV);
    const QSize preferred(qMax(0, width), qMax(0, height));

    QRect panel;
    if (_options.place) {
        panel = _options.place(area, preferred);
    } else {
        panel = QRect(QPoint(0, 0), preferred);
        panel.moveCenter(area.center());
    }

    // _panel is in the layer's coordinates. The modal layer starts at the surface's origin, so the
    // panel needs no conversion; a floating layer is itself the panel, so its own rect() serves.
    if (_options.modal) {
        setGeometry(area);
        _panel = panel;
    } else {
        setGeometry(panel);
        _panel = rect();
    }
    _content->setGeometry(_panel.marginsRemoved(pad));
    update();
}

void Overlay::focusFirst()
{
    if (_options.modal)
        focusInto(this);
}

void Overlay::close()
{
    if (_host)
        _host->closeOverlay(this);
}

void Overlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_options.modal && _options.scrim.alpha() > 0)
        painter.fillRect(rect(), _options.scrim);
    if (_options.card) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::instance().colors().panel);
        painter.drawRoundedRect(QRectF(_panel), 14, 14);
    }
}

void Overlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (_options.modal && _options.barrierDismissible && _dismissible && !_panel.contains(event->position().toPoint()))
        close();
}

void Overlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void Overlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void Overlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void Overlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && _options.escapeDismissible && _dismissible) {
        event->accept();
        close();
        return;
    }
    if (_options.modal)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void Overlay::keyReleaseEvent(QKeyEvent* event)
{
    if (_options.modal)
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

bool Overlay::focusNextPrevChild(bool next)
{
    if (!_options.modal)
        return QWidget::focusNextPrevChild(next);
    // Tab cycles through the overlay's own controls only.
    QWidget* start = focusWidget() ? focusWidget() : this;
    QWidget* w = start;
    while (true) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // The focus chain is a ring, so meeting the start again means there is no other stop.
        // Returning true still claims the key, which keeps Qt from moving the focus out of the
        // overlay.
        if (!w || w == start)
            return true;
        // The layer itself takes the focus only when it holds no control; Tab never stops on it.
        if (w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

bool Overlay::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay has no layout of its own, so it measures again when the content's layout asks
    // for it.
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

}
