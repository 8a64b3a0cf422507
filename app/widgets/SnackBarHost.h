#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tw {

class Overlay;
class OverlayHost;

struct SnackBarAction {
    QString label;
    std::function<void()> run;
};

// Floating messages at the bottom of the surface, one at a time in the order asked, above whatever
// is open on the surface (a full-window viewer too). One without an action disappears after a few
// seconds; one with an action stays until the user acts or closes it, or a new message replaces it.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 4000;
    // `durationMs`: how long a message without an action stays.
    explicit SnackBarHost(OverlayHost* overlays, int durationMs = kDurationMs);

    // The snack bar host of the surface that holds a widget, or null.
    static SnackBarHost* of(const QWidget* widget);
    // Shows a message without an action on the surface that holds the widget, if it has a host.
    static void showOn(const QWidget* widget, const QString& text);

    void show(const QString& text, std::optional<SnackBarAction> action = std::nullopt);

    // The snack bar on screen, or null.
    Overlay* current() const { return _current; }
    // Its text (empty when none shows).
    QString currentText() const;
    qsizetype queued() const { return _queue.size(); }
    // Closes the one on screen; the next one follows.
    void dismiss();

    static constexpr int kWidth = 460;

private:
    struct Message {
        QString text;
        std::optional<SnackBarAction> action;
    };
    void showNext();

    OverlayHost* _overlays;
    QQueue<Message> _queue;
    QPointer<Overlay> _current;
    QString _currentText;
    bool _currentStays = false;
    QTimer* _timer;
    int _duration;
};

}
