#pragma once

#include "screens/home/DetailsDialog.h"
#include "home/HomeScreenState.h"
#include "screens/home/JobProgress.h"
#include "screens/home/UnlockDialog.h"
#include "jobs/JobState.h"
#include "device/DeviceLink.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace tw {

class HomeNavigator;
class BackupPage;
class EncryptionDialog;
class JobController;
class LibraryPage;
class SettingsScreen;
class Sidebar;

// Everything the home screen reaches outside itself.
struct HomeScreenDeps {
    HomeServices state;
    UnlockDialog::Unlock unlock;
    // Whether the keys of this backup folder are held in this run.
    std::function<bool(const QString& path)> isUnlocked;
    DetailsDialog::Load details;
    // The backup or restore job; it belongs to the navigator and outlives the screen.
    JobController* jobs = nullptr;
    // The explorer of an opened backup, which the screen shows beside its sidebar; none: an empty place.
    std::function<QWidget*(const BackupListEntry& backup)> makeReportScreen;
    // The device link for backups, restores, encryption, pairing and the install; the standard one
    // when empty.
    std::function<device::DeviceLink()> link;

    static HomeScreenDeps standard(Desktop& desktop, HomeNavigator& navigator, const SnapshotSettings& settings);
    // The navigator's explorers.
    static std::function<QWidget*(const BackupListEntry& backup)> reportScreensOf(HomeNavigator& navigator);
};

// The content of the window: the sidebar and one page (backup, library, settings) or the explorer of
// an opened backup. The widgets are updated in place on every change of the state; only a change of
// the page or of the opened backup replaces the content, with a short cross-fade.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(HomeScreenDeps deps, const SnapshotSettings& settings, QWidget* parent = nullptr);

    HomeScreenState& state() { return *_state; }
    Sidebar* sidebar() const { return _sidebar; }
    QWidget* content() const { return _content; }
    BackupPage* backupPage() const;
    LibraryPage* libraryPage() const;
    SettingsScreen* settingsScreen() const;

    // Opens a backup in the explorer, asking for its password first when it is encrypted and not
    // unlocked in this run.
    void explore(const BackupListEntry& backup);
    void showDeviceDetails();
    JobProgress job() const;
    void refresh();
    // The explorer shown as the content, beside the sidebar and its divider, if any.
    QWidget* framedReport() const { return _reportScreen; }
    // Closes the opened backup when the navigator shows this screen again, and puts the focus on the
    // control that opened it.
    void follow(HomeNavigator& navigator);

    // A full backup of the chosen device into the backup folder.
    void runBackup();
    // Asks, with the facts of the chosen device, then restores the backup onto it.
    void askRestore(const BackupListEntry& backup);
    // The dialog that turns the chosen device's backup encryption off.
    void openEncryptionDialog();
    void pair(const QString& udid);
    void installAppleDevices();
    // Opens the address, offering it for copying when nothing opens it.
    void openUrl(const QString& address, std::function<void(bool)> done = {});

    static constexpr int kCrossFadeMs = 180;

private:
    void replaceContent();
    void backFromReport();
    QWidget* makeContent();
    device::DeviceLink link() const;
    void jobChanged(const JobState& state);
    void showSnack(const QString& text);
    // Why a confirmation made now for the device (as it was when asked) and the backup must not go
    // ahead: a job runs, or the device or the backup changed (its folder is looked at, and a backup
    // that is gone leaves the list). None when it may.
    std::optional<QString> confirmationBlocked(const QString& udid, const std::optional<device::DeviceMap>& device,
                                               const std::optional<BackupListEntry>& backup);
    std::optional<device::DeviceMap> chosenDevice() const;

    HomeScreenDeps _deps;
    const std::optional<QString> _snapshotPassword;  // the screenshot mode's, for the unlock step
    HomeScreenState* _state;
    Sidebar* _sidebar;
    QWidget* _contentArea;
    QPointer<QWidget> _content;
    QPointer<QWidget> _reportScreen;
    QString _contentKey;
    bool _jobWasRunning = false;
    QPointer<EncryptionDialog> _encryptionDialog;
};

// The home screen of the navigator: the system's desktop, the device link, the navigator's job
// controller and explorer; the opened backup is closed when the navigator shows the home again.
QWidget* createHomeScreen(HomeNavigator& navigator, const SnapshotSettings& settings);

}
