#pragma once

#include "backup/BackupLibrary.h"
#include "device/DeviceMap.h"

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

    static RestoreFacts of(const BackupListEntry& backup, const QString& udid, const device::DeviceMap* device,
                           std::optional<bool> findMy);
};

// Asks before a restore erases the phone. Closing it by Cancel, Escape or a press outside declines.
class RestoreDialog : public QWidget {
    Q_OBJECT
public:
    using FindMy = std::function<QFuture<std::optional<bool>>(const QString& udid)>;
    // Accepted, and the password typed for an encrypted backup.
    using Done = std::function<void(bool accepted, const QString& password)>;

    static RestoreDialog* open(OverlayHost* host, RestoreFacts facts, FindMy findMy, Done done);

    const RestoreFacts& facts() const { return _facts; }
    QPushButton* restoreButton() const { return _restore; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* checkAgainButton() const { return _checkAgain; }
    QLineEdit* passwordField() const { return _password; }
    // The notices shown, in order.
    QStringList noticeTexts() const;

    // Reads Find My again and shows the new value.
    void checkAgain();

private:
    RestoreDialog(RestoreFacts facts, FindMy findMy, Done done);
    void refresh();
    void finish(bool accepted);

    RestoreFacts _facts;
    FindMy _findMy;
    Done _done;
    QPointer<Overlay> _overlay;
    QList<Notice*> _notices;
    Notice* _tooOld;
    Notice* _findMyOn;
    Notice* _reminder;
    QPushButton* _checkAgain;
    QLineEdit* _password;
    QPushButton* _cancel;
    QPushButton* _restore;
    bool _checking = false;
};

}
