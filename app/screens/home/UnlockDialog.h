#pragma once

#include "crypto/BackupKeys.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tw {

class ElidedLabel;
class Notice;
class Overlay;
class OverlayHost;

// Asks for the password of an encrypted backup and derives its keys, which stay with the backup for
// the rest of the run. Cancel, Escape and the barrier are inert while the keys are derived.
class UnlockDialog : public QWidget {
    Q_OBJECT
public:
    using Unlock = std::function<QFuture<BackupKeys>(const QString& path, const QString& password)>;

    // Opens the dialog over the surface; `done` gets true once the backup is unlocked, false when the
    // dialog was cancelled. With a prepared password it unlocks by itself once.
    static UnlockDialog* open(OverlayHost* host, const QString& path, Unlock unlock,
                              const std::optional<QString>& preparedPassword, std::function<void(bool)> done);

    QLineEdit* passwordField() const { return _password; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* unlockButton() const { return _unlockButton; }
    bool isWorking() const { return _working; }
    // The error shown, if any.
    const std::optional<QString>& error() const { return _error; }

    // Runs the unlock when the field holds text and nothing is working.
    void unlock();

private:
    UnlockDialog(QString path, Unlock unlock, const std::optional<QString>& preparedPassword,
                 std::function<void(bool)> done);
    void refresh();
    void finish(bool unlocked);
    void unlockEnded(const QFuture<BackupKeys>& future);

    QString _path;
    Unlock _unlock;
    bool _autoUnlock;
    bool _autoScheduled = false;
    std::function<void(bool)> _done;
    QPointer<Overlay> _overlay;
    QLineEdit* _password;
    Notice* _working_notice;
    ElidedLabel* _privacy;
    Notice* _errorNotice = nullptr;
    QPushButton* _cancel;
    QPushButton* _unlockButton;
    bool _working = false;
    std::optional<QString> _error;
    QElapsedTimer _stopwatch;
};

}
