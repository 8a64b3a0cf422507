#pragma once

#include "screens/ReportScreen.h"
#include "screens/home/HomeNavigator.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QStackedLayout;
class QWidget;

namespace tw {

class JobController;
class OverlayHost;
class SnackBarHost;

// The one place that opens and closes the application's screens: it owns the home screen, the
// opened explorer and the job controller, and lays the screens out on the root's surface. Screens
// come and go (a language change builds them again); the navigator and its job controller stay.
class AppNavigator : public HomeNavigator {
    Q_OBJECT
public:
    using HomeFactory = std::function<QWidget*(AppNavigator&)>;

    AppNavigator(QWidget* surface, OverlayHost* overlays, SnackBarHost* snackBars, HomeFactory home,
                 QObject* parent = nullptr);
    ~AppNavigator() override;

    QWidget* home() const { return _home; }
    ReportScreen* reportScreen() const { return _reportScreen; }
    // The screen on show: the explorer when one is open, else the home screen.
    QWidget* current() const;

    JobController& jobs() const override { return *_jobs; }
    std::shared_ptr<DeviceMemory> deviceMemory() const override { return _deviceMemory; }
    OverlayHost* overlays() const { return _overlays; }
    SnackBarHost* snackBars() const { return _snackBars; }

    // Closes the explorer (if any) and the overlays, and shows the home screen.
    void showHome();
    // Makes the explorer of a backup (closing one already open), for the home screen to place
    // beside its sidebar.
    ReportScreen* makeReportScreen(const QString& backupPath, const QString& deviceName) override;
    // Opens the explorer of a backup in place of the home screen (a start on the explorer).
    ReportScreen* openReportScreen(const QString& backupPath, const QString& deviceName);
    // Builds the screens again for the new language; an open explorer opens the same backup again.
    void rebuildScreens();

    // How explorers read their backup (tests replace it).
    void setReportLoader(ReportLoader loader) { _loader = std::move(loader); }

signals:
    // A new explorer: its owner connects its actions here (attachReport).
    void reportScreenOpened(ReportScreen* reportScreen);
    void reportScreenClosed();

private:
    void ensureHome();
    void place(QWidget* screen);
    void dropReportScreen();

    QWidget* _surface;
    OverlayHost* _overlays;
    SnackBarHost* _snackBars;
    HomeFactory _homeFactory;
    QStackedLayout* _stack;
    JobController* _jobs;
    std::shared_ptr<DeviceMemory> _deviceMemory = std::make_shared<DeviceMemory>();
    ReportLoader _loader;
    QPointer<QWidget> _home;
    QPointer<ReportScreen> _reportScreen;
};

}
