// The desktop host: creates the main window, loads the application module from data/ beside
// the executable and runs the event loop.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QWidget>

#include <cstdio>

namespace {

using StartFn = int (*)(QWidget*);

QString modulePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
}

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QApplication::setApplicationVersion(QStringLiteral(TW_VERSION));

    QLibrary module(modulePath());
    auto start = reinterpret_cast<StartFn>(module.resolve("tallywick_start"));
    if (!start) {
        std::fprintf(stderr, "Tallywick: cannot load the application module: %s\n",
                     qPrintable(module.errorString()));
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tallywick"));
    window.resize(1280, 820);
    const int rc = start(&window);
    if (rc != 0)
        return rc;
    window.show();
    return application.exec();
}
