/*
 * Connects the state object, the job controller and the widgets of the home screen. Signals from
 * the sidebar and the pages go to the state or to methods here; the state answers with changed,
 * and refresh then passes fresh views to the sidebar and the current page. When the state's
 * content key differs from the stored one, refresh has replaceContent build another page before
 * filling it. An opened backup takes the place of the page until the navigator shows this screen
 * again. Pages are disposable, so what must outlast them belongs in the state, the job controller
 * or the navigator's device memory.
 */
#include "screens/home/HomeScreen.h"

#include "l10n/Catalog.h"
#include "platform/SnapshotSettings.h"
#include "screens/home/HomeNavigator.h"
#include "jobs/JobController.h"
#include "screens/home/BackupPage.h"
#include "screens/home/PairMessage.h"
#include "screens/home/LibraryPage.h"
#include "jobs/PreparedJob.h"
#include "screens/home/Sidebar.h"
#include "screens/settings/SettingsScreen.h"
#include "crypto/BackupCrypto.h"
#include "device/DeviceLink.h"
#include "widgets/CrossFade.h"
#include "screens/home/BackupTile.h"
#include "widgets/Divider.h"
#include "widgets/FailureShown.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"
#include "widgets/SystemDesktop.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <QVBoxLayout>

namespace tw {

// Fills the dependencies with the real services. The device memory is set after deps.state as a
// whole, because that assignment would overwrite it.
HomeScreenDeps HomeScreenDeps::standard(Desktop& desktop, HomeNavigator& navigator, const SnapshotSettings& settings)
{
    HomeScreenDeps deps;
    deps.state = HomeServices::standard(desktop, settings);
    deps.unlock = [](const QString& path, const QString& password) { return BackupCrypto::unlock(path, password); };
    deps.isUnlocked = [](const QString& path) { return BackupCrypto::keysFor(path).has_value(); };
    deps.details = [](const QString& udid) { return device::DeviceLink().deviceDetails(udid); };
    deps.jobs = &navigator.jobs();
    deps.state.memory = navigator.deviceMemory();
    deps.link = [] { return device::DeviceLink(); };
    deps.makeReportScreen = reportScreensOf(navigator);
    return deps;
}

// The returned function may outlive the navigator, so it holds a QPointer and gives nullptr once
// the navigator is gone; makeContent then shows an empty widget.
std::function<QWidget*(const BackupListEntry& backup)> HomeScreenDeps::reportScreensOf(HomeNavigator& navigator)
{
    return [nav = QPointer<HomeNavigator>(&navigator)](const BackupListEntry& backup) -> QWidget* {
        return nav ? nav->makeReportScreen(backup.path, backup.deviceName) : nullptr;
    };
}

QWidget* createHomeScreen(HomeNavigator& navigator, const SnapshotSettings& settings)
{
    auto* home = new HomeScreen(HomeScreenDeps::standard(SystemDesktop::instance(), navigator, settings), settings);
    home->follow(navigator);
    return home;
}

// The signal names the widget being shown, and a screen reacts only to itself. With this as
// context, the connection ends when the screen is destroyed.
void HomeScreen::follow(HomeNavigator& navigator)
{
    connect(&navigator, &HomeNavigator::homeShown, this, [this](QWidget* shown) {
        if (shown == this)
            backFromReport();
    });
}

HomeScreen::HomeScreen(HomeScreenDeps deps, const SnapshotSettings& settings, QWidget* parent)
    : QWidget(parent)
    , _deps(std::move(deps))
    , _snapshotPassword(settings.snapshotPassword())
    , _sidebar(new Sidebar)
    , _contentArea(new QWidget)
{
    setObjectName(QStringLiteral("homeScreen"));
    // Works on a copy of the services and fills in only what the caller left empty, so a caller
    // can supply its own busy test or prepared job.
    HomeServices services = _deps.state;
    if (!services.busy)
        services.busy = [this] { return job().busy; };
    if (!services.showPreparedJob)
        services.showPreparedJob = [jobs = QPointer<JobController>(_deps.jobs)](int pct) {
            // A job started before a language change is still running: nothing to prepare.
            if (jobs)
                jobs->start(JobKind::Backup, QString(), std::make_unique<PreparedJob>(pct));
        };
    _state = new HomeScreenState(std::move(services), settings, this);
    if (_deps.jobs) {
        // The screen can be built while a job is already running, for instance after a language
        // change, so the flag starts from the controller's present state.
        _jobWasRunning = _deps.jobs->running();
        connect(_deps.jobs, &JobController::changed, this, &HomeScreen::jobChanged);
    }

    auto* contentLayout = new QVBoxLayout(_contentArea);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_sidebar);
    layout->addWidget(new Divider(Qt::Vertical));
    layout->addWidget(_contentArea, 1);

    // The signals are connected before start is queued, so changes made while starting already
    // reach refresh.
    connect(_state, &HomeScreenState::changed, this, &HomeScreen::refresh);
    connect(_state, &HomeScreenState::exploreRequested, this, &HomeScreen::explore);
    connect(_state, &HomeScreenState::encryptionDialogRequested, this, &HomeScreen::openEncryptionDialog);
    connect(_state, &HomeScreenState::folderNotSaved, this, [this] { showFailure(this, preferenceNotSaved()); });
    connect(_sidebar, &Sidebar::pageChosen, _state, &HomeScreenState::go);
    connect(_sidebar->deviceCard(), &DeviceCard::deviceChosen, _state, &HomeScreenState::selectDevice);
    connect(_sidebar->deviceCard(), &DeviceCard::detailsRequested, this, &HomeScreen::showDeviceDetails);

    // No content exists yet, so this first call also builds the page, without a fade.
    refresh();
    // Once the screen sits in the window, so that its dialogs find their surface.
    QTimer::singleShot(0, _state, &HomeScreenState::start);
}

// Without a job controller this gives a default JobProgress, which lets callers skip the null
// check.
JobProgress HomeScreen::job() const
{
    return _deps.jobs ? JobProgress::of(_deps.jobs->state()) : JobProgress();
}

// This and the two accessors below give null when the content is of another kind or already
// destroyed; refresh uses them to find out which page it has to fill.
BackupPage* HomeScreen::backupPage() const
{
    return qobject_cast<BackupPage*>(_content.data());
}

LibraryPage* HomeScreen::libraryPage() const
{
    return qobject_cast<LibraryPage*>(_content.data());
}

SettingsScreen* HomeScreen::settingsScreen() const
{
    return qobject_cast<SettingsScreen*>(_content.data());
}

void HomeScreen::refresh()
{
    const HomeScreenState& s = *_state;
    const JobProgress j = job();
    Sidebar::View side;
    side.card.device = s.currentDevice();
    side.card.lastScan = s.lastScan() ? &*s.lastScan() : nullptr;
    side.card.devices = s.devices();
    side.card.selectedUdid = s.selectedUdid();
    side.card.busy = j.busy;
    side.page = s.page();
    side.backupCount = int(s.backups().size());
    side.job = j;
    _sidebar->refresh(side);

    // This must come before the page is looked up: a page built here is then filled in the same
    // call instead of showing empty until the next change.
    if (!_content || s.contentKey() != _contentKey)
        replaceContent();

    // An explorer or the empty placeholder is none of these three pages and gets no view from
    // here.
    if (BackupPage* page = backupPage()) {
        BackupPage::View view;
        view.device = s.currentDevice();
        view.backup = s.currentBackup();
        view.lastScan = side.card.lastScan;
        view.job = j;
        view.hasSelectedDevice = s.selectedUdid().has_value();
        view.outputDir = s.outputDir();
        view.encryptionRequested = s.encryptionRequested();
        view.encryptionPassword = s.encryptionPassword();
        view.pairing = s.pairing();
        view.installingApple = s.installingApple();
        page->refresh(view);
    }
    else if (LibraryPage* page = libraryPage())
        page->refresh({s.outputDir(), s.backups(), s.selectedUdid().has_value(), j.busy || s.restoring().has_value(),
                       s.restoring(), s.unreadableFolders()});
    else if (SettingsScreen* page = settingsScreen())
        page->refresh({s.outputDir(), j.busy});
}

// An opened backup outranks the chosen page, and the backup page is what remains when neither the
// settings nor the library is chosen. The connections are made anew for each page and vanish with
// it.
QWidget* HomeScreen::makeContent()
{
    const HomeScreenState& s = *_state;
    if (const std::optional<BackupListEntry>& opened = s.openedBackup()) {
        _reportScreen = _deps.makeReportScreen ? _deps.makeReportScreen(*opened) : nullptr;
        // The caller puts the returned widget straight into the layout, so a missing explorer is
        // replaced by an empty widget rather than null.
        return _reportScreen ? _reportScreen.data() : new QWidget;
    }
    if (s.page() == Page::Settings) {
        return new SettingsScreen(*s.services().desktop);
    }
    if (s.page() == Page::Library) {
        auto* page = new LibraryPage;
        connect(page, &LibraryPage::refreshRequested, _state, &HomeScreenState::loadBackups);
        connect(page, &LibraryPage::exploreRequested, this, &HomeScreen::explore);
        connect(page, &LibraryPage::backUpRequested, _state, [this] { _state->go(Page::Backup); });
        connect(page, &LibraryPage::restoreRequested, this, &HomeScreen::askRestore);
        return page;
    }
    auto* page = new BackupPage;
    connect(page, &BackupPage::exploreRequested, this, &HomeScreen::explore);
    connect(page, &BackupPage::retryRequested, _state, &HomeScreenState::refreshDevices);
    connect(page, &BackupPage::backupRequested, this, &HomeScreen::runBackup);
    connect(page, &BackupPage::changeFolderRequested, _state, &HomeScreenState::pickFolder);
    connect(page, &BackupPage::disableEncryptionRequested, this, &HomeScreen::openEncryptionDialog);
    connect(page, &BackupPage::encryptionToggled, _state, &HomeScreenState::setEncryptionRequested);
    connect(page, &BackupPage::passwordEdited, _state, &HomeScreenState::setEncryptionPassword);
    connect(page, &BackupPage::pairRequested, this, &HomeScreen::pair);
    connect(page, &BackupPage::installAppleRequested, this, &HomeScreen::installAppleDevices);
    connect(page, &BackupPage::itunesRequested, this, [this] { openUrl(itunesDownloadUrl()); });
    return page;
}

void HomeScreen::backFromReport()
{
    // Taken by value, because the path is still needed after closeBackup. With nothing open, as
    // when the screen is first shown, there is nothing to do.
    const std::optional<BackupListEntry> opened = _state->openedBackup();
    if (!opened)
        return;
    _state->closeBackup();
    // Back on the library, the focus goes to the Explore of the backup that was open, once the page
    // shows.
    QTimer::singleShot(0, this, [this, path = opened->path] {
        // Stays null when the library is not the current content or no tile has the path any more.
        QWidget* opener = nullptr;
        if (LibraryPage* page = libraryPage())
            for (BackupTile* tile : page->tiles())
                if (tile->backup().path == path)
                    opener = tile->exploreButton();
        if (_content)
            focusInto(_content, opener);
    });
}

// Swaps the page or explorer in a fixed order: record the key, set up the fade while the old
// content still has its place, retire the old content, add the new one, then start the fade.
void HomeScreen::replaceContent()
{
    _contentKey = _state->contentKey();
    std::optional<CrossFade> fade;
    // The old content laid over the new one and faded out.
    if (_content && _contentArea->isVisible())
        fade.emplace(_content, _contentArea, _content->geometry());
    if (_content) {
        _content->hide();
        // Deletion is deferred because the old page may be the sender of the signal being handled:
        // Explore on a library tile can lead through openBackup to this line. Hidden, it takes no
        // room in the layout meanwhile.
        _content->deleteLater();
    }
    // makeContent sets this again only for an opened backup; otherwise framedReport() would go on
    // returning the outgoing explorer until its deletion.
    _reportScreen = nullptr;
    _content = makeContent();
    _contentArea->layout()->addWidget(_content);
    _content->show();
    if (fade)
        fade->start(kCrossFadeMs);
}

void HomeScreen::explore(const BackupListEntry& backup)
{
    // The dialog may answer long after this call, when the screen may be gone, so the function
    // holds a QPointer to it and its own copy of the backup.
    auto open = [self = QPointer<HomeScreen>(this), backup] {
        if (!self)
            return;
        self->_state->openBackup(backup);
    };
    // An unencrypted backup opens at once, and so does an encrypted one whose keys are held. If
    // isUnlocked is not supplied, encrypted backups go through the dialog.
    if (!backup.encrypted || (_deps.isUnlocked && _deps.isUnlocked(backup.path))) {
        open();
        return;
    }
    OverlayHost* host = OverlayHost::of(this);
    // Without a surface for the dialog, an encrypted backup stays closed rather than opening
    // without its password.
    if (!host)
        return;
    UnlockDialog::open(host, backup.path, _deps.unlock, _snapshotPassword, [open](bool unlocked) {
        // A dismissed dialog leaves the current page as it is.
        if (unlocked)
            open();
    });
}

// Does nothing without a chosen device, a surface for the dialog or a loader for the details.
void HomeScreen::showDeviceDetails()
{
    const device::DeviceMap* d = _state->currentDevice();
    OverlayHost* host = OverlayHost::of(this);
    if (!d || !host || !_deps.details)
        return;
    DetailsDialog::open(host, d->udid, d->name, _deps.details);
}

}
