#include "entry.h"

#include "crypto/BackupCrypto.h"

#include "MessageExplorerApp.h"
#include "SnapshotMode.h"
#include "l10n/LocaleController.h"
#include "platform/SystemTheme.h"
#include "platform/SnapshotSettings.h"
#include "screens/home/HomeScreen.h"
#include "telemetry/Telemetry.h"
#include "widgets/IconFont.h"
#include "widgets/SystemDesktop.h"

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

int startApplication(QWidget* window, std::function<QWidget*()> home)
{
    bindToolkit();
    Telemetry::load();
    purgeDecryptedCopies();
    Telemetry::launch();
    l10n::LocaleController::instance().load();
    auto* root = new MessageExplorerApp(SystemTheme::create(), [home = std::move(home)]() -> QWidget* {
        if (home)
            return home();
        return new HomeScreen(HomeScreenDeps::standard(SystemDesktop::instance()), SnapshotSettings::current());
    });
    mount(window, root);
    takeSnapshot();
    return 0;
}

}
