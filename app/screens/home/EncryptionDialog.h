#pragma once

#include "device/BackupRuns.h"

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

enum class EncChoice { cancel, disabled };

// Asks for the device's backup password and turns backup encryption off. The run may take minutes
// (the phone may ask for its passcode); meanwhile nothing closes the dialog. Every failure shows
// one text and leaves the dialog open; the reason goes only into the usage event.
class EncryptionDialog : public QWidget {
    Q_OBJECT
public:
    using Disable = std::function<QFuture<device::EncryptionOffResult>(const QString& udid, const QString& password)>;

    // `ios` is the device's version for the usage event. `done` gets the choice once the dialog closed.
    static EncryptionDialog* open(OverlayHost* host, const QString& udid, const QString& ios, Disable disable,
                                  std::function<void(EncChoice)> done);

    QLineEdit* passwordField() const { return _password; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* disableButton() const { return _disable; }
    bool isWorking() const { return _working; }
    const std::optional<QString>& error() const { return _error; }

    // Runs the change when the field holds text and nothing is working.
    void disable();

private:
    EncryptionDialog(QString udid, QString ios, Disable disable, std::function<void(EncChoice)> done);
    void refresh();
    void ended(const QFuture<device::EncryptionOffResult>& future);
    void finish(EncChoice choice);

    QString _udid;
    QString _ios;
    Disable _run;
    std::function<void(EncChoice)> _done;
    QPointer<Overlay> _overlay;
    QLineEdit* _password;
    Notice* _workingNotice;
    ElidedLabel* _passcodeHint;
    Notice* _errorNotice;
    QPushButton* _cancel;
    QPushButton* _disable;
    bool _working = false;
    std::optional<QString> _error;
};

}
