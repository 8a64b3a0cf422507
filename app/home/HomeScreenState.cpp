/*
 * Holds what the home screen shows: the devices of the last scan, the listed backups, the current
 * page and the pending encryption, pairing and restore choices. Device scans run one at a time,
 * from a timer or on request, and all end in finishScan; backup listings are numbered so that only
 * the latest one is applied. Setters change a field and emit changed(), which tells the view to
 * read the state again. The output folder changes through its preference: a write is announced,
 * then the folder is adopted and listed. start() must be called for loading and polling to begin.
 */
#include "home/HomeScreenState.h"

#include "platform/BackgroundPool.h"
#include "platform/Log.h"
#include "l10n/Catalog.h"
#include "platform/Desktop.h"
#include "platform/PreferenceWrites.h"
#include "platform/Preferences.h"
#include "platform/SnapshotSettings.h"
#include "platform/UiContext.h"
#include "errors/Failure.h"
#include "errors/FileSystemError.h"
#include "home/SnapshotScan.h"
#include "device/DeviceLink.h"
#include "telemetry/Telemetry.h"

#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace tw {

namespace {

// Why a scan found no readable device, as the usage event names it.
QString problemCause(const device::DeviceScan& scan)
{
    // The order matters when several flags are set: missing Apple support wins over a tool
    // problem, and pairing is named only when neither applies and a device to pair is known.
    if (scan.appleMissing)
        return QStringLiteral("apple_devices");
    if (scan.toolMissing || scan.toolTooOld)
        return QStringLiteral("outil");
    if (!scan.pairUdid)
        return QStringLiteral("autre");
    return QStringLiteral("appairage");
}

// Makes an exception look like an ordinary scan with a problem, so finishScan needs no separate
// error path. It has no devices, so applying it also clears the selection.
device::DeviceScan failedScan(const QString& text)
{
    device::DeviceScan scan;
    scan.problemTitle = l10n::tr().homeScanFailed();
    scan.problemDetail = text;
    return scan;
}

}

HomeServices HomeServices::standard(Desktop& desktop, const SnapshotSettings& settings)
{
    HomeServices services;
    // The settings are captured by copy, as the function outlives this call. A prepared scan is
    // returned as a finished future, so callers handle both cases alike.
    services.scan = [settings] {
        if (std::optional<device::DeviceScan> prepared = snapshotScan(settings))
            return QtFuture::makeReadyFuture(*prepared);
        // A link per scan: it carries the catalog of the moment.
        return device::DeviceLink().scanDevices();
    };
    services.listBackups = [](const QString& dir) { return tw::listBackups(dir); };
    services.listOnWorker = true;
    // Only the pointer is kept: the desktop must outlive the services.
    services.desktop = &desktop;
    return services;
}

HomeScreenState::HomeScreenState(HomeServices services, const SnapshotSettings& settings, QObject* parent)
    : QObject(parent)
    , _services(std::move(services))
    , _settings(settings)
    , _outputDir(defaultOutputDir())
{
    _pollTimer.setInterval(_services.pollIntervalMs);
    connect(&_pollTimer, &QTimer::timeout, this, &HomeScreenState::tick);
    // Shows the remembered devices at once, before any scan of this state has run.
    if (_services.memory && _services.memory->lastScan) {
        _lastScan = _services.memory->lastScan;
        _devices = _lastScan->devices;
        _selectedUdid = _services.memory->selectedUdid;
    }
    // The backup folder follows every write of its preference; unsaved, it still serves this run.
    connect(&PreferenceWrites::instance(), &PreferenceWrites::written, this,
            [this](const QString& key, const QVariant& value, bool) {
                if (key == QLatin1String(prefs::outputDir.key))
                    useOutputDir(value.toString());
            });
}

void HomeScreenState::start()
{
    // The folder is settled first, then the first scan starts without waiting for the timer's
    // first interval.
    loadPrefs();
    refreshDevices();
    _pollTimer.start();
}

bool HomeScreenState::busy() const
{
    return _services.busy && _services.busy();
}

// The pointer goes into _devices and holds only until the next scan result replaces that list.
// Null when nothing is selected or the selected device is no longer listed.
const device::DeviceMap* HomeScreenState::currentDevice() const
{
    if (!_selectedUdid)
        return nullptr;
    for (const device::DeviceMap& d : _devices)
        if (d.udid == *_selectedUdid)
            return &d;
    return nullptr;
}

// The first listed backup of the selected device, even when that device is not connected now. The
// pointer holds only until the list changes.
const BackupListEntry* HomeScreenState::currentBackup() const
{
    if (!_selectedUdid)
        return nullptr;
    for (const BackupListEntry& b : _backups)
        if (b.udid == *_selectedUdid)
            return &b;
    return nullptr;
}

// Differs for each page and opened backup: "library-" followed by the path when one is open,
// "library-" alone when none is.
QString HomeScreenState::contentKey() const
{
    return pageName(_page) + QLatin1Char('-') + (_openedBackup ? _openedBackup->path : QString());
}

void HomeScreenState::loadPrefs()
{
    // ZQ_DIR wins, even empty (then the default stays and the preference is not read).
    std::optional<QString> folder = _settings.snapshotDir();
    if (!folder && Preferences::contains(prefs::outputDir))
        folder = Preferences::read(prefs::outputDir);
    if (folder && !folder->isEmpty())
        _outputDir = *folder;
    // The screenshot mode may start on a listed backup.
    listBackups([this] { applySnapshotStart(); });
}

void HomeScreenState::applySnapshotStart()
{
    if (!_settings.modeOn())
        return;
    const QString& page = _settings.snapshotPage();
    if (page == QLatin1String("library")) {
        go(Page::Library);
    } else if (page == QLatin1String("settings")) {
        go(Page::Settings);
    } else if (page == QLatin1String("report")) {
        // Opens the first backup that can be read without asking: one that is not encrypted, or
        // any when a password is given.
        for (const BackupListEntry& b : _backups)
            if (!b.encrypted || _settings.snapshotPassword()) {
                emit exploreRequested(b);
                break;
            }
    }
    // Tests that a percentage is given, not its value, so 0 still shows the prepared job.
    if (const std::optional<int> pct = _settings.snapshotPct(); pct && _services.showPreparedJob)
        _services.showPreparedJob(*pct);
    if (_settings.snapshotDialog() == QLatin1String("encrypt"))
        QTimer::singleShot(1500, this, &HomeScreenState::encryptionDialogRequested);
}

void HomeScreenState::tick()
{
    // A poll is simply skipped while a job or a scan runs, since the next tick comes anyway.
    // refreshDevices() instead queues a scan and does not look at busy().
    if (!busy() && !_scanning)
        startScan();
}

void HomeScreenState::refreshDevices()
{
    if (_scanning) {
        // Several requests during one scan collapse into a single new scan when it ends.
        _rescan = true;
        return;
    }
    startScan();
}

void HomeScreenState::startScan()
{
    // Set before the service is called, so that a request arriving meanwhile is queued; finishScan
    // clears it on every path.
    _scanning = true;
    QFuture<device::DeviceScan> future;
    try {
        future = _services.scan();
    } catch (...) {
        // Covers a service that throws before giving a future; a failure inside the future comes
        // out of result() below.
        finishScan(failedScan(Failure::caught(lcHome(), "starting a device scan").text));
        return;
    }
    // Parented to the state: a scan that ends after the state is gone reaches nothing.
    auto* watcher = new QFutureWatcher<device::DeviceScan>(this);
    // Connected before setFuture, otherwise the end of an already finished future, such as a
    // prepared scan, could be missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        device::DeviceScan scan;
        try {
            scan = watcher->future().result();
        } catch (...) {
            scan = failedScan(Failure::caught(lcHome(), "a device scan").text);
        }
        finishScan(std::move(scan));
    });
    watcher->setFuture(future);
}

void HomeScreenState::finishScan(device::DeviceScan scan)
{
    _scanning = false;
    // Its result predates what asked for the next scan.
    if (std::exchange(_rescan, false)) {
        startScan();
        return;
    }
    sendScanEvents(scan);
    _devices = scan.devices;
    _lastScan = std::move(scan);
    // Keeps the choice while that device is still present, else takes the first: with B selected
    // and A, C found, A is selected. _devices must already be the new list, as currentDevice()
    // searches it.
    if (!currentDevice())
        _selectedUdid = _devices.isEmpty() ? std::nullopt : std::optional<QString>(_devices.first().udid);
    remember();
    emit changed();
}

void HomeScreenState::remember()
{
    if (_services.memory)
        *_services.memory = {_lastScan, _selectedUdid};
}

void HomeScreenState::sendScanEvents(const device::DeviceScan& scan)
{
    // The first argument of sendOnce identifies the event, so repeated polls do not send one per
    // scan: one key per device here, one per cause below.
    for (const device::DeviceMap& d : scan.devices) {
        Telemetry::Properties p;
        p["ios"] = d.ios.toStdString();
        p["chiffre"] = d.encrypts == true;
        Telemetry::sendOnce(QStringLiteral("iphone:") + d.udid, QStringLiteral("iphone_detecte"), std::move(p));
    }
    if (scan.devices.isEmpty() && scan.problemTitle) {
        const QString cause = problemCause(scan);
        Telemetry::Properties p;
        p["cause"] = cause.toStdString();
        Telemetry::sendOnce(QStringLiteral("probleme:") + cause, QStringLiteral("iphone_illisible"), std::move(p));
    }
}

void HomeScreenState::loadBackups()
{
    listBackups({});
}

// Lists the output folder, on a worker or in place, then applies the result. `then` runs after the
// result is handled, even when the listing failed or a newer one has replaced it.
void HomeScreenState::listBackups(std::function<void()> then)
{
    const quint64 request = ++_listing;
    // backups: none when the listing failed (the shown list stays); unreadable: what it could not read.
    struct Listing {
        std::optional<std::vector<BackupListEntry>> backups;
        QStringList unreadable;
    };
    // Works on copies of the function and the folder, so it touches no member while on the worker
    // thread.
    auto list = [list = _services.listBackups, dir = _outputDir]() -> Listing {
        try {
            Listing listing{list(dir), {}};
            auto& backups = *listing.backups;
            for (const BackupListEntry& b : backups)
                if (b.unreadable)
                    listing.unreadable << b.path;
            // Unreadable entries leave the list once their paths are noted, so they can be neither
            // selected nor opened.
            backups.erase(std::remove_if(backups.begin(), backups.end(), [](const BackupListEntry& b) { return b.unreadable; }),
                          backups.end());
            return listing;
        } catch (const FileSystemError& e) {
            // backup/ itself cannot be read: the page says so and names it.
            qCWarning(lcHome) << "the backup folder could not be listed:" << currentErrorType();
            return {std::nullopt, {e.path()}};
        } catch (...) {
            // A folder that cannot be listed keeps the previous list; the next load tries again.
            qCWarning(lcHome) << "the backup folder could not be listed:" << currentErrorType();
            return {};
        }
    };
    auto apply = [request, then = std::move(then)](HomeScreenState& self, Listing listing) {
        // If listing 1 ends after listing 2 was asked for, _listing is 2 and result 1 is dropped,
        // so a slow old folder cannot overwrite the new one.
        if (request == self._listing) {
            if (listing.backups)
                self._backups = std::move(*listing.backups);
            self._unreadable = std::move(listing.unreadable);
            emit self.changed();
        }
        if (then)
            then();
    };
    if (_services.listOnWorker)
        thenOnUi(QtConcurrent::run(&platform::backgroundPool(), std::move(list)), this, std::move(apply));
    else
        apply(*this, list());
}

// Takes a backup off the list by its path without listing the folder again; the disk is not
// touched.
void HomeScreenState::dropBackup(const QString& path)
{
    const auto gone = std::remove_if(_backups.begin(), _backups.end(), [&](const BackupListEntry& b) { return b.path == path; });
    if (gone == _backups.end())
        return;
    _backups.erase(gone, _backups.end());
    emit changed();
}

void HomeScreenState::pickFolder()
{
    if (!_services.desktop)
        return;
    // The answer may come after this state is gone, hence the guarded pointer; no folder in the
    // answer changes nothing.
    QPointer<HomeScreenState> self(this);
    _services.desktop->pickFolder(l10n::tr().homeChooseFolderButton(), _outputDir,
                                  [self](std::optional<QString> folder) {
                                      if (self && folder)
                                          self->setOutputDir(*folder);
                                  });
}

void HomeScreenState::setOutputDir(const QString& folder)
{
    // The folder follows the write (useOutputDir).
    if (!Preferences::write(prefs::outputDir, folder))
        emit folderNotSaved();
}

void HomeScreenState::useOutputDir(const QString& folder)
{
    // Must precede loadBackups(), which copies the folder when called. The emit below shows the
    // new folder without waiting for its listing.
    _outputDir = folder;
    loadBackups();
    emit changed();
}

void HomeScreenState::go(Page page)
{
    _page = page;
    // Changing page always leaves the opened backup, even when the page is the same.
    _openedBackup.reset();
    emit changed();
}

void HomeScreenState::selectDevice(const QString& udid)
{
    if (_selectedUdid == udid)
        return;
    _selectedUdid = udid;
    remember();
    emit changed();
}

void HomeScreenState::setEncryptionRequested(bool on)
{
    if (_encryptionRequested == on)
        return;
    _encryptionRequested = on;
    emit changed();
}

void HomeScreenState::setEncryptionPassword(const QString& password)
{
    if (_encryptionPassword == password)
        return;
    _encryptionPassword = password;
    emit changed();
}

// Drops the request and its password together with a single changed(), where the two setters would
// emit twice.
void HomeScreenState::forgetEncryptionRequest()
{
    if (!_encryptionRequested && _encryptionPassword.isEmpty())
        return;
    _encryptionRequested = false;
    _encryptionPassword.clear();
    emit changed();
}

void HomeScreenState::setPairing(bool on)
{
    if (_pairing == on)
        return;
    _pairing = on;
    emit changed();
}

void HomeScreenState::setInstallingApple(bool on)
{
    if (_installingApple == on)
        return;
    _installingApple = on;
    emit changed();
}

void HomeScreenState::setRestoring(std::optional<QString> backupPath)
{
    if (_restoring == backupPath)
        return;
    _restoring = std::move(backupPath);
    emit changed();
}

void HomeScreenState::openBackup(const BackupListEntry& backup)
{
    _page = Page::Library;
    _openedBackup = backup;
    emit changed();
}

// Only the backup is closed: the page stays, so the view returns to the library list after
// openBackup().
void HomeScreenState::closeBackup()
{
    _openedBackup.reset();
    emit changed();
}

// HOME is tried before USERPROFILE, and a variable set to empty counts as missing. With
// HOME=/home/a the result is /home/a/Quenbry.
QString HomeScreenState::defaultOutputDir()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty())
        home = QStringLiteral("C:\\Users\\Public");
    return QDir(home).filePath(QStringLiteral("Quenbry"));
}

}
