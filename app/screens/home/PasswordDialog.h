#pragma once

#include "theme/Theme.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tw {

class Notice;
class Overlay;
class OverlayHost;

// The frame of the dialogs that ask for a password before they act: a title with an icon, the
// body the dialog adds, a hidden-text password field, an error notice, and Cancel beside the
// primary button. Tab and Shift+Tab go through every control in layout order, and while work runs neither Cancel, Escape nor the barrier closes the dialog.
class PasswordDialog : public QWidget {
    Q_OBJECT
public:
    // Says why a confirmation may not go ahead now (a job runs, the device changed); none when it may.
    using Guard = std::function<std::optional<QString>()>;

    QLineEdit* passwordField() const { return _password; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* primaryButton() const { return _primary; }
    bool isWorking() const { return _working; }
    // The error shown, if any.
    const std::optional<QString>& error() const { return _error; }
    bool errorShown() const;
    void setGuard(Guard guard) { _guard = std::move(guard); }

protected:
    struct Frame {
        // Object names: the dialog's is `name` + "Dialog", its field's `name` + "Password", its
        // Cancel's `name` + "Cancel".
        QString name;
        int width = 440;
        QString icon;
        ColorRef iconColour = ColorRef(&AppColors::accent);
        QString title;
        QString passwordHint;
        QPushButton* cancel = nullptr;
        QPushButton* primary = nullptr;
        QString primaryName;
    };
    explicit PasswordDialog(const Frame& frame);

    // The dialog's column; it holds the title row, and the dialog adds its body after it.
    QVBoxLayout* column() const { return _column; }
    Notice* errorNotice() const { return _errorNotice; }
    // Ends the column with the actions row, `space` pixels below the body.
    void addActions(int space);
    // The primary button runs `action` and is enabled only while nothing works and the field holds
    // text; Return in the field runs it too (the dialog's default action).
    void setPasswordAction(std::function<void()> action);
    // A notice shown while work runs, and a hint shown while idle without an error.
    void setProgressParts(QWidget* working, QWidget* idleHint);
    // Shows the dialog over the host's surface with the focus on `initialFocus`.
    void showOver(OverlayHost* host, bool barrierDismissible, QWidget* initialFocus);

    void setWorking(bool working);
    void setError(std::optional<QString> error);
    // Whether the guard lets a confirmation go ahead; when not, its reason becomes the error shown.
    bool confirmationAllowed();
    // Closes the overlay and empties the field; false when the dialog has already ended.
    bool end();
    // Gives the focus back to the field with its text selected, so that retyping replaces it.
    void selectPassword();

    // Runs `start` and hands its finished future to `then` while the dialog exists; a throw from
    // `start` arrives as a failed future.
    template <class T, class Start, class Then>
    void await(Start start, Then then)
    {
        QFuture<T> future;
        try {
            future = start();
        } catch (...) {
            future = QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
        auto* watcher = new QFutureWatcher<T>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, then = std::move(then)] {
            watcher->deleteLater();
            then(watcher->future());
        });
        watcher->setFuture(future);
    }

    // Brings the controls in line with the dialog's state; the frame's part is done here.
    virtual void refresh();
    // The overlay closed without a choice (Cancel, Escape, the barrier).
    virtual void declined() = 0;

private:
    QVBoxLayout* _column;
    QLineEdit* _password;
    Notice* _errorNotice;
    QPushButton* _cancel;
    QPushButton* _primary;
    QPointer<Overlay> _overlay;
    QWidget* _workingPart = nullptr;
    QWidget* _idleHint = nullptr;
    bool _primaryNeedsPassword = false;
    Guard _guard;
    std::optional<QString> _error;
    bool _working = false;
    bool _ended = false;
};

}
