#include "entry.h"

#include "crypto/BackupCrypto.h"

#include "MessageExplorerApp.h"
#include "SnapshotMode.h"
#include "l10n/LocaleController.h"
#include "platform/SnapshotSettings.h"
#include "platform/SystemTheme.h"
#include "backup/BackupLibrary.h"
#include "screens/ReportSnapshotStart.h"
#include "telemetry/Telemetry.h"
#include "widgets/IconFont.h"

#include <QApplication>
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
    QApplication::setFont(font);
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
    Telemetry::launch();
    l10n::LocaleController::instance().load();
    // The screenshot mode may start on the explorer of a backup instead of the home screen.
    std::optional<ExplorerStart> start;
    if (const auto backup = snapshotReportBackup())
        start = ExplorerStart{backup->path, backup->deviceName};
    auto* root = new MessageExplorerApp(SystemTheme::create(), std::move(home), start);
    mount(window, root);
    takeSnapshot();
    return 0;
}

}
