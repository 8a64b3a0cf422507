#include "AppNavigator.h"

#include "jobs/JobController.h"
#include "widgets/OverlayHost.h"

#include <QStackedLayout>

namespace tw {

AppNavigator::AppNavigator(QWidget* surface, OverlayHost* overlays, SnackBarHost* snackBars, HomeFactory home,
                           QObject* parent)
    : HomeNavigator(parent)
    , _surface(surface)
    , _overlays(overlays)
    , _snackBars(snackBars)
    , _homeFactory(std::move(home))
    , _stack(new QStackedLayout(surface))
    , _jobs(new JobController(this))
    , _loader(ReportLoader::standard())
{
    _stack->setContentsMargins(0, 0, 0, 0);
}

AppNavigator::~AppNavigator() = default;

QWidget* AppNavigator::current() const
{
    if (_explorer)
        return _explorer;
    return _home;
}

void AppNavigator::showHome()
{
    _overlays->closeDownTo(0);
    dropExplorer();
    ensureHome();
    place(_home);
    emit homeShown(_home);
}

ReportScreen* AppNavigator::makeExplorer(const QString& backupPath, const QString& deviceName)
{
    _overlays->closeDownTo(0);
    dropExplorer();
    auto* screen = new ReportScreen(backupPath, deviceName, [this] { showHome(); }, _loader);
    screen->setObjectName(QStringLiteral("reportScreen"));
    _explorer = screen;
    emit explorerOpened(screen);
    return screen;
}

ReportScreen* AppNavigator::openExplorer(const QString& backupPath, const QString& deviceName)
{
    ReportScreen* screen = makeExplorer(backupPath, deviceName);
    place(screen);
    return screen;
}

void AppNavigator::rebuildScreens()
{
    const bool explorerShown = _explorer;
    const QString path = explorerShown ? _explorer->backupPath() : QString();
    const QString name = explorerShown ? _explorer->deviceName() : QString();
    _overlays->closeDownTo(0);
    if (_home) {
        _stack->removeWidget(_home);
        _home->hide();
        _home->deleteLater();
        _home = nullptr;
    }
    if (explorerShown) {
        // Explorer-only start (the screenshot mode): the home screen is built when first shown.
        openExplorer(path, name);
        return;
    }
    showHome();
}

void AppNavigator::ensureHome()
{
    if (_home)
        return;
    _home = _homeFactory ? _homeFactory(*this) : nullptr;
    if (!_home)
        _home = new QWidget;
    _home->setParent(_surface);
    _stack->addWidget(_home);
}

void AppNavigator::place(QWidget* screen)
{
    if (_stack->indexOf(screen) < 0)
        _stack->addWidget(screen);
    _stack->setCurrentWidget(screen);
    screen->lower(); // below any overlay
    screen->show();
}

void AppNavigator::dropExplorer()
{
    if (!_explorer)
        return;
    ReportScreen* old = _explorer;
    _explorer = nullptr;
    _stack->removeWidget(old);
    old->hide();
    old->deleteLater();
    emit explorerClosed();
}

}
