#pragma once

#include "widgets/Overlay.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace tw {

// The overlays (dialogs, menus, snack bars) of one surface. They are child widgets of the surface, so a
// capture of the surface shows them. Modal overlays form a stack; while one is open, input meant for
// anything below it is held back and focus stays inside it.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    explicit OverlayHost(QWidget* surface);
    ~OverlayHost() override;

    // The host of the surface that holds a widget, or null.
    static OverlayHost* of(const QWidget* widget);

    // Shows content in a new overlay, which takes ownership of it.
    Overlay* open(QWidget* content, OverlayOptions options = {});

    // The number of modal overlays open.
    int depth() const;
    // The topmost modal overlay, or null.
    Overlay* top() const;
    // Closes modal overlays from the top until only `level` remain.
    void closeDownTo(int level);

    QWidget* surface() const { return _surface; }

signals:
    void depthChanged(int depth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Overlay;
    void closeOverlay(Overlay* overlay);
    void restack();
    void updateGuard();
    bool isBehindTop(QObject* receiver) const;
    // Gives focus back to the overlay once events settle, unless it has come back meanwhile.
    static void refocusLater(Overlay* overlay);

    QWidget* _surface;
    QList<QPointer<Overlay>> _modal;
    QList<QPointer<Overlay>> _floating;
    bool _guarding = false;
};

}
