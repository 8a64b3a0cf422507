// The desktop host: creates the application and the main window, sized on the primary screen's work
// area, loads the application module from data/ beside the executable and runs the event loop.
#include "HostPlatform.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>
#include <QScreen>

#include <cmath>
#include <cstdio>

namespace {

using StartFn = int (*)(QWidget*);

QString modulePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
}

// The screenshot mode needs no screen: with no display to show on and no platform chosen, it draws
// offscreen.
void drawOffscreenWithoutDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsSet("ZQ_SNAPSHOT") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

void placeWindow(QMainWindow& window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const qreal ratio = screen->devicePixelRatio();
    const QRect logical = screen->availableGeometry();
    const QRect physical(qRound(logical.x() * ratio), qRound(logical.y() * ratio), qRound(logical.width() * ratio),
                         qRound(logical.height() * ratio));
    const tw::WindowPlacement placement = tw::placeMainWindow(physical, qRound(96 * ratio));
    window.resize(placement.size.expandedTo(QSize(1, 1)));
    window.move(placement.origin);
}

}

int main(int argc, char** argv)
{
    tw::host::attachConsole();
    drawOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orrendel"));
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QApplication::setApplicationVersion(QStringLiteral(TW_VERSION));

    QLibrary module(modulePath());
    auto start = reinterpret_cast<StartFn>(module.resolve("tallywick_start"));
    if (!start) {
        std::fprintf(stderr, "Tallywick: cannot load the application module: %s\n",
                     qPrintable(module.errorString()));
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tallywick"));
    window.setMinimumSize(tw::kMinimumWindowSize);
    placeWindow(window);
    if (start(&window) != 0)
        return 1;
    tw::host::followSystemTitleBarTheme(window);
    window.show();
    return application.exec();
}
