#pragma once

#include "backup/BackupLibrary.h"
#include "device/DeviceMap.h"
#include "screens/home/PasswordDialog.h"

namespace tw {

class ButtonSpinner;

// What the restore dialog shows, taken when it opens: the backup, the device chosen then and what
// is known of it.
struct RestoreFacts {
    BackupListEntry backup;
    QString udid;
    QString deviceName;
    // Empty when unknown.
    QString deviceIos;
    bool otherDevice = false;
    bool tooOld = false;
    // Find My on, off, or unreadable.
    std::optional<bool> findMy;

    bool encrypted() const { return backup.encrypted; }
    // Erase and restore is allowed only with a device that is not older than the backup and whose
    // Find My is not on.
    bool restoreAllowed() const { return !tooOld && findMy != true; }
    // Allowed, and for an encrypted backup its password typed.
    bool confirmable(const QString& password) const { return restoreAllowed() && (!encrypted() || !password.isEmpty()); }

    static RestoreFacts of(const BackupListEntry& backup, const QString& udid, const device::DeviceMap* device,
                           std::optional<bool> findMy);
};

// Asks before a restore erases the phone. Closing it by Cancel, Escape or a press outside declines.
// "Erase and restore" is never pressed by Return elsewhere in the dialog, and the focus starts on
// Cancel.
class RestoreDialog : public PasswordDialog {
    Q_OBJECT
public:
    using FindMy = std::function<QFuture<std::optional<bool>>(const QString& udid)>;
    // Accepted, and the password typed for an encrypted backup.
    using Done = std::function<void(bool accepted, const QString& password)>;

    static RestoreDialog* open(OverlayHost* host, RestoreFacts facts, FindMy findMy, Done done);

    const RestoreFacts& facts() const { return _facts; }
    QPushButton* restoreButton() const { return primaryButton(); }
    QPushButton* checkAgainButton() const { return _checkAgain; }
    // The notices shown, in order.
    QStringList noticeTexts() const;

    // Reads Find My again and shows the new value.
    void checkAgain();

private:
    RestoreDialog(RestoreFacts facts, FindMy findMy, Done done);
    void refresh() override;
    void declined() override;
    void confirm();

    RestoreFacts _facts;
    FindMy _findMy;
    Done _done;
    QList<Notice*> _notices;
    Notice* _tooOld;
    Notice* _findMyOn;
    Notice* _reminder;
    QPushButton* _checkAgain;
    ButtonSpinner* _checkSpinner;
    bool _checking = false;
};

}
