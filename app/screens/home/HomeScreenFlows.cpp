// The home screen's jobs and repairs: backup, restore, turning encryption off, pairing and the
// install of Apple Devices.
#include "screens/home/HomeScreen.h"

#include "platform/Log.h"
#include "l10n/Catalog.h"
#include "jobs/JobController.h"
#include "platform/Desktop.h"
#include "errors/Failure.h"
#include "jobs/BackupJob.h"
#include "jobs/BackupRule.h"
#include "screens/home/EncryptionDialog.h"
#include "screens/home/OpenUrlDialog.h"
#include "screens/home/PairMessage.h"
#include "screens/home/RestoreDialog.h"
#include "jobs/RestoreJob.h"
#include "jobs/RestoreRule.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QFutureWatcher>

#include <algorithm>

namespace tw {

namespace {

// Calls `then` with the finished future on the receiver's thread, unless the receiver is gone.
template <class T, class Then>
void whenDone(QObject* receiver, QFuture<T> future, Then then)
{
    // The watcher is a child of the receiver and the receiver is also the context of the
    // connection. Destroying the screen therefore destroys both, and `then` cannot run on a screen
    // that is gone.
    auto* watcher = new QFutureWatcher<T>(receiver);
    // Connected before the future is set, so that a future which finishes at once is still
    // reported.
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, then = std::move(then)] {
        // This runs inside the watcher's own signal, so the watcher may only be marked for
        // deletion. The next line still reads the future from it.
        watcher->deleteLater();
        then(watcher->future());
    });
    watcher->setFuture(future);
}

// Turns an exception thrown while starting into a failed future. The callers below then need a
// single catch, around `result()`, for a start that throws and for work that fails later. `T` has
// to be named by the caller, as it cannot be deduced from the lambda.
template <class T, class Start>
QFuture<T> started(Start start)
{
    try {
        return start();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<T>(std::current_exception());
    }
}

}

// Without a link factory this gives a default-made link. Each call asks the factory again, so a
// flow that must stay on one link keeps its own copy.
device::DeviceLink HomeScreen::link() const
{
    return _deps.link ? _deps.link() : device::DeviceLink();
}

// Without a snack bar host above the screen the text is dropped.
void HomeScreen::showSnack(const QString& text)
{
    if (SnackBarHost* snacks = SnackBarHost::of(this))
        snacks->show(text);
}

// Returns a copy, not the state's pointer, because the flows hold it while they wait for the phone
// or the user. In that time the state may come to point at another device.
std::optional<device::DeviceMap> HomeScreen::chosenDevice() const
{
    if (const device::DeviceMap* d = _state->currentDevice())
        return *d;
    return std::nullopt;
}

// Tells whether what the user was asked about still holds: the message to show if it does not,
// nothing if the action may go on. The restore flow calls it when the phone has answered, and both
// dialogs get it as their guard. An empty `device` means its details were unknown at the start, so
// only the udid is compared.
std::optional<QString> HomeScreen::confirmationBlocked(const QString& udid,
                                                       const std::optional<device::DeviceMap>& device,
                                                       const std::optional<BackupListEntry>& backup)
{
    const l10n::AppLocalizations& t = l10n::tr();
    if (job().busy)
        return t.homeFlowJobRunning();
    const device::DeviceMap* now = _state->currentDevice();
    // The same udid is not enough. A phone that was on iOS 17.1 when the flow began and reports
    // 17.2 now counts as changed, since the question was put with the old facts.
    if (!now || now->udid != udid || (device && (now->name != device->name || now->ios != device->ios)))
        return t.homeFlowDeviceChanged();
    if (backup) {
        // The folder itself is looked at first, because the list in memory may still name a backup
        // whose files have gone since.
        if (!holdsManifest(backup->path)) {
            _state->dropBackup(backup->path);
            return t.homeFlowBackupChanged();
        }
        const auto& list = _state->backups();
        // The path alone does not identify a backup: a new run into the same folder keeps the path
        // but changes the date or size, and the user agreed to the earlier one.
        const auto same = std::find_if(list.begin(), list.end(), [&](const BackupListEntry& b) {
            return b.path == backup->path && b.udid == backup->udid && b.date == backup->date &&
                   b.size == backup->size && b.encrypted == backup->encrypted;
        });
        if (same == list.end())
            return t.homeFlowBackupChanged();
    }
    return std::nullopt;
}

// Takes in each change of the job's state. The restore mark is cleared before the refresh, so that
// the refresh already sees the flow as ended.
void HomeScreen::jobChanged(const JobState& state)
{
    const bool running = state.running();
    // A restore's flow ends with its run.
    if (!running && state.kind == JobKind::Restore)
        _state->setRestoring(std::nullopt);
    refresh();
    // Only the step from running to not running counts. For running, succeeded, succeeded the
    // block is entered once, at the second call; without `_jobWasRunning` the third would load the
    // backups or show the message again.
    if (_jobWasRunning && !running) {
        if (state.kind == JobKind::Backup && state.phase == JobPhase::Succeeded)
            _state->loadBackups();
        // A restore that failed or was cancelled is announced as well as one that succeeded. Idle
        // is left out because its status line is empty.
        if (state.kind == JobKind::Restore && state.phase != JobPhase::Idle)
            showSnack(JobProgress::of(state).status);
    }
    _jobWasRunning = running;
}

// Without a chosen udid or a job controller nothing happens and nothing is said; a running job is
// answered with a message.
void HomeScreen::runBackup()
{
    const HomeScreenState& s = *_state;
    if (!s.selectedUdid() || !_deps.jobs)
        return;
    if (job().busy) {
        showSnack(l10n::tr().homeFlowJobRunning());
        return;
    }
    const device::DeviceMap* d = s.currentDevice();
    // A udid can be selected while its device is not at hand, so `d` may be null here. The
    // encryption state is then passed on as unknown, which is not the same as off.
    const BackupRuleInput rule{false, true, d ? d->encrypts : std::nullopt, s.encryptionRequested(),
                               s.encryptionPassword()};
    if (!canStartBackup(rule))
        return;
    BackupRequest request;
    request.outputDir = s.outputDir();
    request.udid = *s.selectedUdid();
    request.ios = d ? d->ios : QString();
    if (d && d->storage)
        request.usedBytes = d->storage->used;
    // The password is taken from the same rule input that allowed the start, so the check and the
    // request cannot disagree about encryption.
    request.password = encryptionPasswordFor(rule);
    request.first = !s.currentBackup();
    request.encryptionRequested = s.encryptionRequested();
    // An unknown encryption state compares unequal to true, so the request carries false for it,
    // as it does for a known off.
    request.deviceEncrypts = d && d->encrypts == true;
    _deps.jobs->start(JobKind::Backup, request.udid,
                      std::make_unique<BackupJob>(link(), request, s.services().listBackups));
}

// Runs the flow from the click to the start of the job: ask the phone, check again, let the user
// confirm, start. From the moment the restore mark is set, every way out has to clear it, or no
// later restore could be asked. Once the job has started, `jobChanged` does that when the run
// ends.
void HomeScreen::askRestore(const BackupListEntry& backup)
{
    // One restore flow at a time: its button stays disabled from this click until the flow ends.
    if (_state->restoring() || !_state->selectedUdid() || !_deps.jobs)
        return;
    if (job().busy) {
        showSnack(l10n::tr().homeFlowJobRunning());
        return;
    }
    // Before any question to the phone.
    if (const std::optional<QString> refusal = restoreRefusal(backup.path)) {
        showSnack(*refusal);
        return;
    }
    // The device chosen now is the one restored, whatever the poll chooses meanwhile.
    const QString udid = *_state->selectedUdid();
    const std::optional<device::DeviceMap> device = chosenDevice();
    // The copy goes into the callbacks, so the first question and the dialog's own go through the
    // same link. The job gets a fresh one when it starts.
    const device::DeviceLink l = link();
    // Set before the phone is asked, so that a second click during the wait stops at the first
    // check above.
    _state->setRestoring(backup.path);
    // Capturing by reference is enough here, because `started` calls the lambda before it returns.
    // The reply comes later and so captures copies.
    whenDone(this, started<std::optional<bool>>([&] { return l.findMyEnabled(udid); }),
             [this, backup, udid, device, l](const QFuture<std::optional<bool>>& future) {
                 // An empty answer is no failure: it goes on to the dialog's facts as unknown.
                 // Only an exception ends the flow here.
                 std::optional<bool> findMy;
                 try {
                     findMy = future.result();
                 } catch (...) {
                     _state->setRestoring(std::nullopt);
                     showSnack(l10n::tr().homeStatusFailed(Failure::caught(lcJobs(), "asking for the Find My state before a restore").text));
                     return;
                 }
                 OverlayHost* host = OverlayHost::of(this);
                 // The phone's answer took time, in which a job may have begun, or the device or
                 // the backup may have changed. The user must not be asked about facts that no
                 // longer hold.
                 const std::optional<QString> blocked = confirmationBlocked(udid, device, backup);
                 if (!host || blocked) {
                     _state->setRestoring(std::nullopt);
                     if (blocked)
                         showSnack(*blocked);
                     return;
                 }
                 const RestoreFacts facts = RestoreFacts::of(backup, udid, device ? &*device : nullptr, findMy);
                 // The dialog sits on the overlay host, not on this screen, so its callbacks check
                 // for a screen that has gone.
                 QPointer<HomeScreen> self(this);
                 RestoreDialog* dialog = RestoreDialog::open(
                     host, facts, [l](const QString& id) { return l.findMyEnabled(id); },
                     [self, backup, udid](bool accepted, const QString& password) {
                         if (!self)
                             return;
                         // For an encrypted backup the password is passed even when it is empty;
                         // for any other backup whatever the dialog hands over is dropped.
                         std::optional<QString> pw = backup.encrypted ? std::optional<QString>(password) : std::nullopt;
                         // Declining is tested first, so no job is made for it. A controller that
                         // refuses the start is handled the same way: the mark is cleared. After a
                         // successful start it stays set.
                         if (!accepted || !self->_deps.jobs->start(JobKind::Restore, udid,
                                                                   std::make_unique<RestoreJob>(self->link(), backup.path,
                                                                                                udid, pw)))
                             self->_state->setRestoring(std::nullopt);
                     });
                 // Lets the dialog repeat the checks while it is open. With the screen gone the
                 // guard objects to nothing, but the result callback then returns before it starts
                 // a job.
                 dialog->setGuard([self, udid, device, backup] {
                     return self ? self->confirmationBlocked(udid, device, backup) : std::nullopt;
                 });
             });
}

void HomeScreen::openEncryptionDialog()
{
    OverlayHost* host = OverlayHost::of(this);
    // At most one such dialog.
    if (_encryptionDialog || !_state->selectedUdid() || !host)
        return;
    // Udid and device are fixed here, so the guard below compares against what the dialog was
    // opened for and not against a later choice.
    const QString udid = *_state->selectedUdid();
    const std::optional<device::DeviceMap> device = chosenDevice();
    const device::DeviceLink l = link();
    QPointer<HomeScreen> self(this);
    _encryptionDialog = EncryptionDialog::open(
        host, udid, device ? device->ios : QString(),
        [l](const QString& id, const QString& password) { return l.disableBackupEncryptionDetailed(id, password); },
        [self](EncChoice choice) {
            // With any other choice the remembered encryption request and the device list stay as
            // they are.
            if (!self || choice != EncChoice::disabled)
                return;
            // The password just removed must not turn encryption on again at the next backup.
            self->_state->forgetEncryptionRequest();
            // `runBackup` reads the encryption state from the current device, so the devices are
            // read again after it was changed.
            self->_state->refreshDevices();
        });
    // No backup is involved, so the guard checks only for a running job and a changed device.
    _encryptionDialog->setGuard([self, udid, device] {
        return self ? self->confirmationBlocked(udid, device, std::nullopt) : std::nullopt;
    });
}

void HomeScreen::pair(const QString& udid)
{
    if (_state->pairing())
        return;
    const l10n::AppLocalizations& t = l10n::tr();
    if (job().busy) {
        showSnack(t.homeFlowJobRunning());
        return;
    }
    // The device offered for pairing is the one of the last scan, or the click came too late.
    if (!_state->lastScan() || _state->lastScan()->pairUdid != udid) {
        showSnack(t.homeFlowDeviceChanged());
        return;
    }
    // Blocks a second pairing until the reply, which clears the flag whether the pairing worked or
    // threw.
    _state->setPairing(true);
    const device::DeviceLink l = link();
    whenDone(this, started<device::PairResult>([&] { return l.pairDevice(udid); }),
             [this](const QFuture<device::PairResult>& future) {
                 // Result and exception both end up as one message, so the clean-up below is
                 // written once and cannot be skipped by a failure.
                 QString message;
                 try {
                     message = pairMessage(future.result());
                 } catch (...) {
                     message = l10n::tr().homePairFailed(Failure::caught(lcDevice(), "pairing").text);
                 }
                 _state->setPairing(false);
                 showSnack(message);
                 // Done after a failed pairing too, so that the screen shows how the phone stands
                 // now.
                 _state->refreshDevices();
             });
}

// Starts the install and reports by its outcome. The flag keeps a second click out until the
// reply.
void HomeScreen::installAppleDevices()
{
    if (_state->installingApple())
        return;
    if (job().busy) {
        showSnack(l10n::tr().homeFlowJobRunning());
        return;
    }
    _state->setInstallingApple(true);
    const device::DeviceLink l = link();
    whenDone(this, started<device::AppleInstall>([&] { return l.installAppleDevices(); }),
             [this](const QFuture<device::AppleInstall>& future) {
                 // The starting value is also the fallback: if the install throws, the outcome
                 // stays `itunes` and the user is led to the download page.
                 device::AppleInstall outcome = device::AppleInstall::itunes;
                 try {
                     outcome = future.result();
                 } catch (...) {
                     Failure::caught(lcHome(), "the Apple Devices install");
                 }
                 _state->setInstallingApple(false);
                 const l10n::AppLocalizations& t = l10n::tr();
                 QPointer<HomeScreen> self(this);
                 switch (outcome) {
                 case device::AppleInstall::itunes:
                     // Where nothing opens the page, the copy dialog stands in for the message.
                     openUrl(itunesDownloadUrl(), [self, message = t.homeAppleItunes()](bool opened) {
                         if (self && opened)
                             self->showSnack(message);
                     });
                     return;
                 case device::AppleInstall::store:
                     openUrl(appleDevicesStoreUrl());
                     showSnack(t.homeAppleStore());
                     return;
                 // The one outcome that reads the devices again at once; the other two lead to a
                 // page where the user has to go on.
                 case device::AppleInstall::installed:
                     _state->refreshDevices();
                     showSnack(t.homeAppleInstalled());
                     return;
                 }
             });
}

// Without a desktop service `done` hears false at once and no dialog is shown.
void HomeScreen::openUrl(const QString& address, std::function<void(bool)> done)
{
    Desktop* desktop = _state->services().desktop;
    if (!desktop) {
        if (done)
            done(false);
        return;
    }
    // The `tw::` is needed: inside the class the plain name would find this method, not the free
    // function. A null host is allowed there.
    tw::openUrl(OverlayHost::of(this), *desktop, address, std::move(done));
}

}
