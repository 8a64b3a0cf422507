#pragma once

#include "home/DeviceMemory.h"
#include "home/HomePage.h"
#include "backup/BackupLibrary.h"
#include "device/DeviceScan.h"
#include "platform/SnapshotSettings.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class Desktop;

// What the home screen's state reaches outside itself; tests replace the parts they fake.
struct HomeServices {
    // One device scan; the standard one is the screenshot mode's prepared scan, else the device link's.
    std::function<QFuture<device::DeviceScan>()> scan;
    std::function<std::vector<BackupListEntry>(const QString& outputDir)> listBackups;
    // Runs listBackups on a worker (the standard services: a listing reads every file of every
    // backup); else on the state's own thread at once.
    bool listOnWorker = false;
    // Whether a backup or restore runs; the poll skips its ticks meanwhile.
    std::function<bool()> busy;
    // Shows a backup as running at a percentage without running one (ZQ_PCT).
    std::function<void(int pct)> showPreparedJob;
    Desktop* desktop = nullptr;
    int pollIntervalMs = 3000;
    // Where the last scan and the chosen device outlive the state; a new state starts from them.
    std::shared_ptr<DeviceMemory> memory;

    // The prepared scan comes from `settings` (the screenshot run's).
    static HomeServices standard(Desktop& desktop, const SnapshotSettings& settings);
};

// The state of the home screen: the devices of the last scan and the chosen one, the backup folder
// and its backups, the page shown and the opened backup. It scans at once and then every three
// seconds, never two scans at once and never while a job runs. It holds no widget; the screen
// refreshes its widgets on changed(). Everything stops with the object: no timer or scan result
// reaches a state that is gone.
class HomeScreenState : public QObject {
    Q_OBJECT
public:
    HomeScreenState(HomeServices services, const SnapshotSettings& settings, QObject* parent = nullptr);

    // Loads the preferences and the backups, applies the screenshot mode, then starts the poll.
    void start();

    const QList<device::DeviceMap>& devices() const { return _devices; }
    const std::optional<QString>& selectedUdid() const { return _selectedUdid; }
    const QString& outputDir() const { return _outputDir; }
    Page page() const { return _page; }
    const std::optional<BackupListEntry>& openedBackup() const { return _openedBackup; }
    const std::vector<BackupListEntry>& backups() const { return _backups; }
    // The folders of the last listing that could not be read: backup/ itself, or folders under it.
    const QStringList& unreadableFolders() const { return _unreadable; }
    // Takes a backup whose folder is gone off the list at once, before the next listing.
    void dropBackup(const QString& path);
    const std::optional<device::DeviceScan>& lastScan() const { return _lastScan; }
    bool scanning() const { return _scanning; }
    // The backup page's encryption switch and password; they stay when the chosen device changes.
    bool encryptionRequested() const { return _encryptionRequested; }
    const QString& encryptionPassword() const { return _encryptionPassword; }
    void setEncryptionRequested(bool on);
    void setEncryptionPassword(const QString& password);
    // Switch off and password emptied: the device no longer encrypts, and the next backup stays
    // plain unless asked again.
    void forgetEncryptionRequest();
    // A pairing or an install of Apple Devices under way.
    bool pairing() const { return _pairing; }
    bool installingApple() const { return _installingApple; }
    void setPairing(bool on);
    void setInstallingApple(bool on);
    // The folder of the backup whose restore is under way, from the click on Restore through its
    // checks, its dialog and its run; no other restore can be asked meanwhile.
    const std::optional<QString>& restoring() const { return _restoring; }
    void setRestoring(std::optional<QString> backupPath);
    bool busy() const;

    const device::DeviceMap* currentDevice() const;
    const BackupListEntry* currentBackup() const;
    // The page's name, "-" and the opened backup's path: the identity of the content shown.
    QString contentKey() const;

    // One scan. Asked for while one is under way, it runs when that one ends, whose result is then
    // dropped: it began before what asked for the new scan (a pairing, turning encryption off).
    void refreshDevices();
    // A tick of the poll: a scan unless a job or a scan runs.
    void tick();
    // Lists the backup folder. The backups shown stay until the list comes; a list that a newer
    // request has replaced is dropped.
    void loadBackups();
    // Asks for a new backup folder; a chosen one is saved and listed.
    void pickFolder();
    void go(Page page);
    void selectDevice(const QString& udid);
    // Shows the explorer of that backup (the caller has unlocked it when it is encrypted).
    void openBackup(const BackupListEntry& backup);
    void closeBackup();

    // The default backup folder: {HOME, else USERPROFILE, else C:\Users\Public}/Quenbry.
    static QString defaultOutputDir();

    const HomeServices& services() const { return _services; }

signals:
    void changed();
    // The screenshot mode asks for this backup to be opened (ZQ_PAGE=report) through the unlock step.
    void exploreRequested(const BackupListEntry& backup);
    // The screenshot mode asks for the disable-encryption dialog (ZQ_DIALOG=encrypt).
    void encryptionDialogRequested();
    // A chosen folder serves this run but could not be saved in the preferences.
    void folderNotSaved();

private:
    void loadPrefs();
    void applySnapshotStart();
    void startScan();
    void finishScan(device::DeviceScan scan);
    void sendScanEvents(const device::DeviceScan& scan);
    void remember();
    void setOutputDir(const QString& folder);
    // The folder of a write of its preference, saved or not.
    void useOutputDir(const QString& folder);
    // loadBackups, then `then` once this listing has ended, whether its list is shown or not.
    void listBackups(std::function<void()> then);

    HomeServices _services;
    const SnapshotSettings _settings;  // a copy: no caller can hand a value that goes first
    QList<device::DeviceMap> _devices;
    std::optional<QString> _selectedUdid;
    QString _outputDir;
    QTimer _pollTimer;
    Page _page = Page::Backup;
    std::optional<BackupListEntry> _openedBackup;
    std::vector<BackupListEntry> _backups;
    QStringList _unreadable;
    quint64 _listing = 0;  // the latest listing asked for
    std::optional<device::DeviceScan> _lastScan;
    bool _scanning = false;
    bool _rescan = false;  // a scan asked for while one ran
    bool _encryptionRequested = false;
    QString _encryptionPassword;
    bool _pairing = false;
    bool _installingApple = false;
    std::optional<QString> _restoring;
};

}
