/*
 * Puts a HomeScreen in a window and lets the test decide when its scans, unlocks and detail reads
 * end. The callbacks that Rig hands over record the call or count it where a test needs that, and
 * return a future from a Pending queue; finish() or fail() then settles that future and runs the
 * event loop. The free functions build devices and backups to feed in and set up the theme and
 * preferences. Suite setup comes before the first Rig, which copies the current theme's palette
 * when it is built.
 */
#pragma once

// The home screen built on fakes, shared by the suites of its pages.

#include "theme/Theme.h"
#include "jobs/JobController.h"
#include "platform/Desktop.h"
#include "platform/Preferences.h"
#include "platform/SnapshotSettings.h"
#include "l10n/LocaleController.h"
#include "services/ProcessServices.h"
#include "screens/home/BackupPage.h"
#include "screens/home/BackupTile.h"
#include "screens/home/DetailsDialog.h"
#include "screens/home/HeroCard.h"
#include "screens/home/OptionsCard.h"
#include "widgets/PhoneProgress.h"
#include "screens/home/HomeNavigator.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/LibraryPage.h"
#include "screens/home/NavItem.h"
#include "jobs/PreparedJob.h"
#include "screens/home/Sidebar.h"
#include "screens/settings/MakerContact.h"
#include "screens/settings/SettingsScreen.h"
#include "crypto/BackupKeys.h"
#include "telemetry/Telemetry.h"
#include "widgets/ElidedLabel.h"
#include "widgets/EmptyState.h"
#include "widgets/KeyValueRow.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/Meter.h"
#include "widgets/Notice.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"
#include "widgets/ToggleSwitch.h"
#include "screens/home/UnlockDialog.h"
#include "support/KeyboardWalk.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace tw::test {

using device::DeviceMap;
using device::DeviceScan;


// Records requests and answers at once: pickFolder() calls `done` before it returns, with no
// folder unless the test has set one. Entries in `asked` read "confirm|initial".
class FakeDesktop : public Desktop {
public:
    QList<QUrl> opened;
    std::optional<QString> folder;
    QStringList asked;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return false;
    }
    void copyText(const QString&) override {}
    void pickFolder(const QString& confirm, const QString& initial, std::function<void(std::optional<QString>)> done) override
    {
        asked << confirm + QLatin1Char('|') + initial;
        done(folder);
    }
};

// A queue of answers held back, so that a test can look at the screen while it waits. Each start()
// adds an unfinished promise, and finish() or fail() settles the oldest: after two starts, the
// first finish() answers the first. Either needs a promise in the queue, as takeFirst() must not
// be called on an empty list.
template <class T>
struct Pending {
    QList<std::shared_ptr<QPromise<T>>> promises;
    QFuture<T> start()
    {
        // Shared, because a QPromise can be moved but not copied, and QList needs items it can
        // copy.
        auto p = std::make_shared<QPromise<T>>();
        p->start();
        promises << p;
        return p->future();
    }
    void finish(const T& value)
    {
        auto p = promises.takeFirst();
        // The result has to go in before finish(), after which a promise takes no more.
        p->addResult(value);
        p->finish();
        settle();
    }
    // The exception is copied as the argument's static type, so pass the error as what it is:
    // through a reference to its base it would lose the derived type.
    template <class E>
    void fail(const E& error)
    {
        auto p = promises.takeFirst();
        p->setException(std::make_exception_ptr(error));
        p->finish();
        settle();
    }
    // Runs several passes, so that work posted by one handler gets its turn too. Timers that are
    // not yet due are not waited for.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

// The name follows from the identifier: "a" gives "Phone a". Fields not set here keep their
// defaults.
inline DeviceMap phone(const QString& udid)
{
    DeviceMap d;
    d.name = QStringLiteral("Phone ") + udid;
    d.ios = QStringLiteral("18.1");
    d.udid = udid;
    return d;
}

// A scan that found these devices and no problem.
inline DeviceScan found(QList<DeviceMap> devices)
{
    DeviceScan scan;
    scan.devices = std::move(devices);
    return scan;
}

// The device name holds HTML tags, so a label that takes it for rich text shows italics instead of
// the tags. No folder is created at the path.
inline BackupListEntry backup(const QString& udid, bool encrypted)
{
    BackupListEntry b;
    b.udid = udid;
    b.path = QStringLiteral("/backups/backup/") + udid;
    b.deviceName = QStringLiteral("<i>Phone</i> ") + udid;
    b.ios = QStringLiteral("17.5");
    b.date = QStringLiteral("2024-05-01T10:00:00Z");
    b.size = 12'000'000'000LL;
    b.encrypted = encrypted;
    return b;
}

// A surface with its overlays and a home screen built on fakes.
struct Rig {
    // Declared before `overlays`, whose initializer takes it as parent. The home screen is its
    // child too and is deleted with it, so the raw pointers below own nothing.
    QWidget surface;
    OverlayHost* overlays = new OverlayHost(&surface);
    FakeDesktop desktop;
    Pending<DeviceScan> scans;
    Pending<BackupKeys> unlocks;
    Pending<device::DeviceDetails> details;
    int scanCalls = 0;
    QStringList unlockCalls;
    // Filled by the test alone: finishing an unlock does not add its path.
    QSet<QString> unlocked;
    std::vector<BackupListEntry> backups;
    QStringList reports;
    std::function<QWidget*(const BackupListEntry&)> reportScreens;  // none: no explorer is made
    HomeScreen* home = nullptr;

    // The callbacks read `backups`, `unlocked` and `reportScreens` at each call, so a test may
    // change them after the Rig is built. They hold `this`, so the Rig has to stay where it is and
    // outlive their use.
    explicit Rig(const SnapshotSettings& settings, JobController* jobs = nullptr)
    {
        HomeScreenDeps deps;
        deps.state.scan = [this] {
            ++scanCalls;
            return scans.start();
        };
        deps.state.listBackups = [this](const QString&) { return backups; };
        deps.state.desktop = &desktop;
        deps.unlock = [this](const QString& path, const QString& password) {
            unlockCalls << path + QLatin1Char('|') + password;
            return unlocks.start();
        };
        deps.isUnlocked = [this](const QString& path) { return unlocked.contains(path); };
        deps.details = [this](const QString&) { return details.start(); };
        deps.jobs = jobs;
        deps.makeReportScreen = [this](const BackupListEntry& b) -> QWidget* {
            reports << b.path;
            return reportScreens ? reportScreens(b) : nullptr;
        };
        surface.resize(1200, 800);
        surface.setPalette(Theme::instance().current().palette);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new HomeScreen(std::move(deps), settings, &surface);
        layout->addWidget(home);
        // A new child is stacked above its older siblings, so without this the home screen would
        // cover those made before it.
        home->lower();
        surface.show();
        // Handles what building and showing queued, before the test's first check. The int is
        // arbitrary, as settle() does not depend on the type.
        Pending<int>::settle();
    }
};

// Splits at the first equals sign, so "A=b=c" sets A to "b=c"; each item needs one. Nothing is
// inherited from the process.
inline QProcessEnvironment environment(const QStringList& variables)
{
    QProcessEnvironment env;
    for (const QString& v : variables) {
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        env.insert(v.left(eq), v.mid(eq + 1));
    }
    return env;
}

// The pixels of the image within `tolerance` of the colour on every channel.
inline int countNear(const QImage& image, const QColor& colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Adds 1 or 0 per pixel. The bounds are inclusive: for a red of 100 and a tolerance of
            // 5, both 95 and 105 count. Alpha is not compared.
            n += qAbs(p.red() - colour.red()) <= tolerance && qAbs(p.green() - colour.green()) <= tolerance &&
                 qAbs(p.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

// Preferences that cannot be written: the file's folder is a plain file (so even root cannot), with
// the store's warnings on.
inline void unwritablePreferences(const QTemporaryDir& dir)
{
    QFile blocker(dir.filePath(QStringLiteral("%1-folder").arg(QTest::currentTestFunction())));
    // On failure QVERIFY returns from this helper only; the calling test is marked failed but runs
    // on.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    ProcessServices::reset({.preferenceFile = blocker.fileName() + QStringLiteral("/prefs.ini"), .serverBase = QString()});
    QLoggingCategory::setFilterRules(QStringLiteral("tallywick.prefs.warning=true"));
}

// A wrong password told under a name of its own.
class WrongLegacyPassword : public WrongBackupPassword {
    TW_ERROR_TYPE(WrongLegacyPassword, "WrongLegacyPassword")
};

// What every home screen suite starts from: the root's style and light theme, the keyboard tracked
// as the application root does.
inline void prepareHomeScreenSuite()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    Theme::instance().apply(Brightness::Light);
    trackKeyboardFocus();
}

// Preferences of the running test function's own in `dir`, no server.
inline void useOwnPreferences(const QTemporaryDir& dir)
{
    // Named after the test function, so tests that share `dir` do not read each other's values.
    // The data rows of one function do share a file.
    ProcessServices::reset({.preferenceFile = dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())),
                            .serverBase = QString()});
}

// A navigator whose explorers are a bare widget with a back button.
class FakeNavigator : public HomeNavigator {
public:
    JobController jobController;
    QStringList made;
    std::shared_ptr<DeviceMemory> memory = std::make_shared<DeviceMemory>();
    // The interface's method is const but gives out a mutable controller; the cast is valid as
    // long as the navigator itself is not a const object.
    JobController& jobs() const override { return const_cast<JobController&>(jobController); }
    std::shared_ptr<DeviceMemory> deviceMemory() const override { return memory; }
    QWidget* makeReportScreen(const QString& backupPath, const QString&) override
    {
        made << backupPath;
        auto* reportScreen = new QWidget;
        reportScreen->setObjectName(QStringLiteral("explorer"));
        auto* layout = new QVBoxLayout(reportScreen);
        layout->addWidget(new QPushButton(QStringLiteral("Back")));
        return reportScreen;
    }
};

// Null both when no overlay is open and when the top one holds another type, so a null alone does
// not tell which.
template <class T>
T* topDialog(OverlayHost* host)
{
    Overlay* top = host->top();
    return top ? qobject_cast<T*>(top->content()) : nullptr;
}

}
