#pragma once

#include "widgets/KeyboardFocus.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tw {

class OverlayHost;

// How an overlay is shown and when it may be dismissed.
struct OverlayOptions {
    // Modal overlays lay a scrim over the whole surface and take all input; floating ones (snack bars)
    // cover only their panel and leave the rest usable.
    bool modal = true;
    // A press on the scrim outside the panel closes the overlay.
    bool barrierDismissible = true;
    // Escape closes the overlay.
    bool escapeDismissible = true;
    QColor scrim = QColor(0, 0, 0, 138);
    // Draw the dialog card (panel colour, corner radius 14) behind the content, inset by padding.
    bool card = true;
    QMargins padding = QMargins(24, 24, 24, 24);
    int maxWidth = 560;
    int maxHeight = QWIDGETSIZE_MAX;
    // Where the panel goes, given the surface's rectangle and the panel's preferred size; centred when
    // empty.
    std::function<QRect(const QRect& surface, const QSize& preferred)> place;
};

// One layer of the overlay stack: the scrim (when modal) and the panel holding the content.
class Overlay : public QWidget {
    Q_OBJECT
public:
    QWidget* content() const { return _content; }
    const OverlayOptions& options() const { return _options; }
    bool isModal() const { return _options.modal; }

    // The panel's rectangle in the layer's coordinates.
    QRect panelRect() const { return _panel; }

    // While false, neither the scrim nor Escape closes the overlay (for example while work runs).
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    bool isDismissible() const { return _dismissible; }

    // Closes this overlay and every overlay opened above it.
    void close();
    bool isClosing() const { return _closing; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class OverlayHost;
    Overlay(OverlayHost* host, QWidget* surface, QWidget* content, OverlayOptions options);
    void relayout();
    void focusFirst();

    OverlayHost* _host;
    QWidget* _content;
    OverlayOptions _options;
    QRect _panel;
    bool _dismissible = true;
    bool _closing = false;
    FocusOpener _opener;  // gets the focus back when the overlay closes
};

}
