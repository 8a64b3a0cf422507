#pragma once

#include "crypto/BackupKeys.h"
#include "screens/home/PasswordDialog.h"

#include <QElapsedTimer>

namespace tw {

class ElidedLabel;

// Asks for the password of an encrypted backup and derives its keys, which stay with the backup for
// the rest of the run. Cancel, Escape and the barrier are inert while the keys are derived.
class UnlockDialog : public PasswordDialog {
    Q_OBJECT
public:
    using Unlock = std::function<QFuture<BackupKeys>(const QString& path, const QString& password)>;

    // Opens the dialog over the surface; `done` gets true once the backup is unlocked, false when the
    // dialog was cancelled. With a prepared password it unlocks by itself once.
    static UnlockDialog* open(OverlayHost* host, const QString& path, Unlock unlock,
                              const std::optional<QString>& preparedPassword, std::function<void(bool)> done);

    QPushButton* unlockButton() const { return primaryButton(); }

    // Runs the unlock when the field holds text and nothing is working.
    void unlock();

private:
    UnlockDialog(QString path, Unlock unlock, const std::optional<QString>& preparedPassword,
                 std::function<void(bool)> done);
    void refresh() override;
    void declined() override;
    void unlockEnded(const QFuture<BackupKeys>& future);

    QString _path;
    Unlock _unlock;
    bool _autoUnlock;
    bool _autoScheduled = false;
    std::function<void(bool)> _done;
    Notice* _workingNotice;
    ElidedLabel* _privacy;
    QElapsedTimer _stopwatch;
};

}
