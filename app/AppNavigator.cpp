/*
 * Switches a stacked layout between the home screen, built on first need and kept, and a report
 * screen, built anew for each opening. Showing either one first closes the overlays and drops the
 * old report screen. Replaced screens leave the layout at once but are deleted through the event
 * loop.
 */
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
    if (_reportScreen)
        return _reportScreen;
    return _home;
}

void AppNavigator::showHome()
{
    _overlays->closeDownTo(0);
    dropReportScreen();
    ensureHome();
    place(_home);
    emit homeShown(_home);
}

// The screen comes back outside the stack, so the caller must place it. By then reportScreenOpened
// has been emitted, so directly connected handlers have wired it before it is shown.
ReportScreen* AppNavigator::makeReportScreen(const QString& backupPath, const QString& deviceName)
{
    _overlays->closeDownTo(0);
    dropReportScreen();
    auto* screen = new ReportScreen(backupPath, deviceName, [this] { showHome(); }, _loader);
    screen->setObjectName(QStringLiteral("reportScreen"));
    _reportScreen = screen;
    emit reportScreenOpened(screen);
    return screen;
}

ReportScreen* AppNavigator::openReportScreen(const QString& backupPath, const QString& deviceName)
{
    ReportScreen* screen = makeReportScreen(backupPath, deviceName);
    place(screen);
    return screen;
}

void AppNavigator::rebuildScreens()
{
    const bool reportShown = _reportScreen;
    // Copied out first: openReportScreen() drops the old screen before it constructs the new one.
    const QString path = reportShown ? _reportScreen->backupPath() : QString();
    const QString name = reportShown ? _reportScreen->deviceName() : QString();
    _overlays->closeDownTo(0);
    if (_home) {
        _stack->removeWidget(_home);
        _home->hide();
        _home->deleteLater();
        _home = nullptr;
    }
    if (reportShown) {
        // Explorer-only start (the screenshot mode): the home screen is built when first shown.
        openReportScreen(path, name);
        return;
    }
    showHome();
}

void AppNavigator::ensureHome()
{
    if (_home)
        return;
    // An unset factory, or one that returns null, ends in a plain QWidget, so place() has a widget
    // to show.
    _home = _homeFactory ? _homeFactory(*this) : nullptr;
    if (!_home)
        _home = new QWidget;
    _home->setParent(_surface);
    _stack->addWidget(_home);
}

void AppNavigator::place(QWidget* screen)
{
    // A screen fresh from makeReportScreen() has index -1 and is added; the home screen, added by
    // ensureHome(), is not added twice.
    if (_stack->indexOf(screen) < 0)
        _stack->addWidget(screen);
    _stack->setCurrentWidget(screen);
    screen->lower(); // below any overlay
    screen->show();
}

void AppNavigator::dropReportScreen()
{
    if (!_reportScreen)
        return;
    ReportScreen* old = _reportScreen;
    // Cleared before the signal below, so a handler that asks for current() no longer gets the
    // closing screen.
    _reportScreen = nullptr;
    _stack->removeWidget(old);
    old->hide();
    // Deferred because the screen's own callback may lead here through showHome(), with its code
    // still on the call stack.
    old->deleteLater();
    emit reportScreenClosed();
}

}
