#pragma once

#include "device/BackupRuns.h"
#include "screens/home/PasswordDialog.h"

namespace tw {

class ElidedLabel;

enum class EncChoice { cancel, disabled };

// Asks for the device's backup password and turns backup encryption off. The run may take minutes
// (the phone may ask for its passcode); meanwhile nothing closes the dialog. Every failure shows
// one text and leaves the dialog open; the reason goes only into the usage event.
class EncryptionDialog : public PasswordDialog {
    Q_OBJECT
public:
    using Disable = std::function<QFuture<device::EncryptionOffResult>(const QString& udid, const QString& password)>;

    // `ios` is the device's version for the usage event. `done` gets the choice once the dialog closed.
    static EncryptionDialog* open(OverlayHost* host, const QString& udid, const QString& ios, Disable disable,
                                  std::function<void(EncChoice)> done);

    const QString& udid() const { return _udid; }
    QPushButton* disableButton() const { return primaryButton(); }

    // Runs the change when the field holds text, nothing is working and the guard allows it.
    void disable();

private:
    EncryptionDialog(QString udid, QString ios, Disable disable, std::function<void(EncChoice)> done);
    void declined() override;
    void ended(const QFuture<device::EncryptionOffResult>& future);

    QString _udid;
    QString _ios;
    Disable _run;
    std::function<void(EncChoice)> _done;
    Notice* _workingNotice;
    ElidedLabel* _passcodeHint;
};

}
