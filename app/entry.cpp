#include "entry.h"

#include "platform/StaleFiles.h"

#include "assistant/AiHistory.h"
#include "crypto/BackupCrypto.h"
#include "device/DeviceLink.h"
#include "formats/SqlDb.h"
#include "media/MediaFiles.h"

#include "MessageExplorerApp.h"
#include "SnapshotMode.h"
#include "theme/Theme.h"
#include "l10n/LocaleController.h"
#include "platform/SnapshotSettings.h"
#include "platform/SystemTheme.h"
#include "screens/home/HomeScreen.h"
#include "telemetry/Telemetry.h"
#include "widgets/IconFont.h"

#include <QApplication>
#include <QThreadPool>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QVBoxLayout>

namespace tw {

namespace {

void bindToolkit()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font = QApplication::font();
    font.setPointSizeF(10.5); // 14 logical pixels, the body size of the design
    QApplication::setFont(withEmojiFallback(font));
    loadIconFont();
}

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
    // The screenshot settings are read here, once, before anything consults them.
    const SnapshotSettings& snapshot = SnapshotSettings::current();
    SnapshotMode::expectOutputs(snapshot);
    bindToolkit();
    Telemetry::load();
    purgeDecryptedCopies();
    media::MediaFiles::startRun();
    assistant::AiHistory::removeLeftovers(programStart());
    Telemetry::launch();
    l10n::LocaleController::instance().load();
    // The screenshot mode's start on the explorer (ZQ_PAGE=report) goes through the home screen.
    auto* root = new MessageExplorerApp(SystemTheme::create(),
                                        home ? std::move(home) : AppNavigator::HomeFactory(&createHomeScreen));
    mount(window, root);
    // A scan still running at the end must finish before the process's statics go away; a backup
    // read still running is cut short, since the worker pool is waited for at exit.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        interruptAllQueries();
        device::DeviceLink::pool()->waitForDone(15000);
    });
    takeSnapshot();
    return 0;
}

}
