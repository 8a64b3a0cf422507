#include "entry.h"

#include "platform/ChildProcess.h"
#include "platform/CryptoPrimitives.h"
#include "platform/QuitSignals.h"
#include "platform/StaleFiles.h"

#include "assistant/AiHistory.h"
#include "crypto/BackupCrypto.h"
#include "device/DeviceLink.h"
#include "formats/SqlDb.h"
#include "media/MediaFiles.h"

#include "MessageExplorerApp.h"
#include "theme/Theme.h"
#include "l10n/LocaleController.h"
#include "platform/SnapshotRun.h"
#include "platform/SystemTheme.h"
#include "screens/home/HomeScreen.h"
#include "telemetry/Telemetry.h"
#include "widgets/Toolkit.h"

#include <QApplication>
#include <QThreadPool>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QProcessEnvironment>
#include <QVBoxLayout>

#include <cstdio>

namespace tw {

namespace {

void mount(QWidget* window, QWidget* root)
{
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->setCentralWidget(root);
        return;
    }
    auto* layout = window->layout() ? window->layout() : new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
}

}

void purgeDecryptedCopies()
{
    BackupCrypto::purge();
}

int startApplication(QWidget* window, AppNavigator::HomeFactory home)
{
    // The screenshot settings are read here, once, from the environment; the root owns the run.
    auto run = std::make_unique<SnapshotRun>(SnapshotSettings(QProcessEnvironment::systemEnvironment()));
    const SnapshotSettings& snapshot = run->settings();
    bindToolkit();
    Telemetry::load(snapshot.modeOn());
    purgeDecryptedCopies();
    media::MediaFiles::startRun();
    assistant::AiHistory::removeLeftovers(programStart());
    Telemetry::launch();
    l10n::LocaleController::instance().load(snapshot.snapshotLang());
    // The screenshot mode's start on the explorer (ZQ_PAGE=report) goes through the home screen.
    if (!home)
        home = [&snapshot](AppNavigator& navigator) { return createHomeScreen(navigator, snapshot); };
    const QPointer<SnapshotRun> snapshotRun(run.get());
    auto* root = new MessageExplorerApp(SystemTheme::create(), std::move(home), std::nullopt, std::move(run));
    mount(window, root);
    // A scan still running at the end must finish before the process's statics go away; a backup
    // read or an unlock still running is cut short, since the worker pool is waited for at exit. The
    // phone's tools are ended too: a backup, a restore or a hung query would otherwise go on with no window.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        interruptAllQueries();
        crypto::stopDerivations();
        platform::endAllRuns(5000);
        device::DeviceLink::pool()->waitForDone(15000);
    });
    // A session's logout, kill or Ctrl+C ends the program as closing its window does: the quit below
    // runs the same clean-up (children ended, part files removed).
    platform::onQuitSignal([window = QPointer<QWidget>(window), snapshotRun] {
        // A screenshot run cut short has not written its picture: it fails as a failed write does.
        // (Closing the window would quit with 0 after it.)
        if (snapshotRun && snapshotRun->modeOn() && !snapshotRun->finished()) {
            std::fprintf(stderr, "Tallywick: interrupted before the screenshot was written\n");
            snapshotRun->finish(1);
            return;
        }
        if (window)
            window->close();
        QCoreApplication::quit();
    });
    root->takeSnapshot();
    return 0;
}

}
