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

using namespace tw;
using device::DeviceMap;
using device::DeviceScan;

namespace {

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

template <class T>
struct Pending {
    QList<std::shared_ptr<QPromise<T>>> promises;
    QFuture<T> start()
    {
        auto p = std::make_shared<QPromise<T>>();
        p->start();
        promises << p;
        return p->future();
    }
    void finish(const T& value)
    {
        auto p = promises.takeFirst();
        p->addResult(value);
        p->finish();
        settle();
    }
    template <class E>
    void fail(const E& error)
    {
        auto p = promises.takeFirst();
        p->setException(std::make_exception_ptr(error));
        p->finish();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

DeviceMap phone(const QString& udid)
{
    DeviceMap d;
    d.name = QStringLiteral("Phone ") + udid;
    d.ios = QStringLiteral("18.1");
    d.udid = udid;
    return d;
}

// A scan that found these devices and no problem.
DeviceScan found(QList<DeviceMap> devices)
{
    DeviceScan scan;
    scan.devices = std::move(devices);
    return scan;
}

BackupListEntry backup(const QString& udid, bool encrypted)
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
    QWidget surface;
    OverlayHost* overlays = new OverlayHost(&surface);
    FakeDesktop desktop;
    Pending<DeviceScan> scans;
    Pending<BackupKeys> unlocks;
    Pending<device::DeviceDetails> details;
    int scanCalls = 0;
    QStringList unlockCalls;
    QSet<QString> unlocked;
    std::vector<BackupListEntry> backups;
    QStringList reports;
    std::function<QWidget*(const BackupListEntry&)> explorers;  // none: no explorer is made
    HomeScreen* home = nullptr;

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
        deps.makeExplorer = [this](const BackupListEntry& b) -> QWidget* {
            reports << b.path;
            return explorers ? explorers(b) : nullptr;
        };
        surface.resize(1200, 800);
        surface.setPalette(Theme::instance().current().palette);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new HomeScreen(std::move(deps), settings, &surface);
        layout->addWidget(home);
        home->lower();
        surface.show();
        Pending<int>::settle();
    }
};

QProcessEnvironment environment(const QStringList& variables)
{
    QProcessEnvironment env;
    for (const QString& v : variables) {
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        env.insert(v.left(eq), v.mid(eq + 1));
    }
    return env;
}

// The pixels of the image within `tolerance` of the colour on every channel.
int countNear(const QImage& image, const QColor& colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            n += qAbs(p.red() - colour.red()) <= tolerance && qAbs(p.green() - colour.green()) <= tolerance &&
                 qAbs(p.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

// Preferences that cannot be written: the file's folder is a plain file (so even root cannot), with
// the store's warnings on.
void unwritablePreferences(const QTemporaryDir& dir)
{
    QFile blocker(dir.filePath(QStringLiteral("%1-folder").arg(QTest::currentTestFunction())));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    ProcessServices::reset({.preferenceFile = blocker.fileName() + QStringLiteral("/prefs.ini"), .serverBase = QString()});
    QLoggingCategory::setFilterRules(QStringLiteral("tallywick.prefs.warning=true"));
}

// A wrong password told under a name of its own.
class WrongLegacyPassword : public WrongBackupPassword {
    TW_ERROR_TYPE(WrongLegacyPassword, "WrongLegacyPassword")
};

// A navigator whose explorers are a bare widget with a back button.
class FakeNavigator : public HomeNavigator {
public:
    JobController jobController;
    QStringList made;
    JobController& jobs() const override { return const_cast<JobController&>(jobController); }
    QWidget* makeExplorer(const QString& backupPath, const QString&) override
    {
        made << backupPath;
        auto* explorer = new QWidget;
        explorer->setObjectName(QStringLiteral("explorer"));
        auto* layout = new QVBoxLayout(explorer);
        layout->addWidget(new QPushButton(QStringLiteral("Back")));
        return explorer;
    }
};

template <class T>
T* topDialog(OverlayHost* host)
{
    Overlay* top = host->top();
    return top ? qobject_cast<T*>(top->content()) : nullptr;
}

}

class TestHomeScreen : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    SnapshotSettings _plain{QProcessEnvironment()};

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
        trackKeyboardFocus();  // as the application root does
    }

    // Preferences of this test's own, no server.
    void init()
    {
        ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())),
                                .serverBase = QString()});
    }

    void anOpenDeviceListSurvivesThePoll()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A"), phone("B")}));
        QComboBox* picker = rig.home->sidebar()->deviceCard()->devicePicker();
        QVERIFY(picker->isVisible());
        picker->showPopup();
        QVERIFY(picker->view()->isVisible());
        const QPointer<QComboBox> before(picker);
        for (int i = 0; i < 2; ++i) {
            rig.home->state().tick();
            rig.scans.finish(found({phone("A"), phone("B")}));
        }
        QCOMPARE(rig.scanCalls, 3);
        QVERIFY(before);
        QVERIFY(picker->view()->isVisible());
        picker->hidePopup();
    }

    void thePagesKeepTheirWidgetsAcrossPolls()
    {
        Rig rig(_plain);
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        QPointer<LibraryPage> page = rig.home->libraryPage();
        QVERIFY(page);
        QPointer<BackupTile> tile = page->tiles().value(0);
        rig.scans.finish(found({phone("A")}));
        rig.home->state().tick();
        rig.scans.finish(found({phone("A")}));
        QVERIFY(page && tile);
        QCOMPARE(rig.home->libraryPage(), page.data());
        // Outside texts are shown as plain text.
        QCOMPARE(tile->title()->text(), QStringLiteral("<i>Phone</i> A"));
    }

    void theLibraryTiles()
    {
        Rig rig(_plain);
        rig.backups = {backup("A", true), backup("B", false)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        LibraryPage* page = rig.home->libraryPage();
        QCOMPARE(page->tiles().size(), 2);
        QVERIFY(page->tiles()[0]->encryptedBadge());
        QVERIFY(!page->tiles()[1]->encryptedBadge());
        QVERIFY(!page->emptyState()->isVisible());
        // No device chosen yet: restore disabled with its tooltip, explore enabled.
        QVERIFY(!page->tiles()[0]->restoreButton()->isEnabled());
        QCOMPARE(page->tiles()[0]->restoreButton()->toolTip(), l10n::tr().homeRestoreNeedsDevice());
        QVERIFY(page->tiles()[0]->exploreButton()->isEnabled());
        rig.scans.finish(found({phone("A")}));
        QVERIFY(page->tiles()[0]->restoreButton()->isEnabled());
        QCOMPARE(page->tiles()[0]->restoreButton()->toolTip(), QString());
        QCOMPARE(rig.home->sidebar()->navItem(Page::Library)->badge(), QStringLiteral("2"));
    }

    void anEmptyFolderLeadsToTheBackupPage()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Library);
        LibraryPage* page = rig.home->libraryPage();
        QVERIFY(page->emptyState()->isVisible());
        page->findChild<QPushButton*>(QStringLiteral("backUpButton"))->click();
        QCOMPARE(rig.home->state().page(), Page::Backup);
        QVERIFY(rig.home->backupPage());
    }

    void aPlainBackupOpensWithoutTheDialog()
    {
        Rig rig(_plain);
        rig.home->explore(backup("B", false));
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(rig.reports, QStringList{QStringLiteral("/backups/backup/B")});
        QCOMPARE(rig.home->state().page(), Page::Library);
    }

    void anEncryptedBackupAsksOnceThenOpens()
    {
        Rig rig(_plain);
        const BackupListEntry b = backup("A", true);
        rig.home->explore(b);
        auto* dialog = topDialog<UnlockDialog>(rig.overlays);
        QVERIFY(dialog);
        QVERIFY(!dialog->unlockButton()->isEnabled());
        // Enter on an empty field does nothing.
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        QVERIFY(rig.unlockCalls.isEmpty());
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("secret"));
        QVERIFY(dialog->unlockButton()->isEnabled());
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        QCOMPARE(rig.unlockCalls, QStringList{b.path + QStringLiteral("|secret")});
        // While the keys are derived: Cancel, Escape and the barrier do nothing.
        QVERIFY(dialog->isWorking());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(!dialog->passwordField()->isEnabled());
        QTest::keyClick(rig.overlays->top(), Qt::Key_Escape);
        QTest::mouseClick(rig.overlays->top(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(rig.overlays->depth(), 1);
        rig.unlocks.finish(BackupKeys());
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(rig.reports, QStringList{b.path});

        rig.unlocked.insert(b.path);
        rig.home->state().go(Page::Library);
        rig.home->explore(b);
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(rig.unlockCalls.size(), 1);
        QCOMPARE(rig.reports.size(), 2);
    }

    void unlockFailuresShowTheirTextAndAllowAnotherTry_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password") << 0 << l10n::tr().homeUnlockWrongPassword();
        QTest::newRow("unsupported") << 1 << l10n::tr().homeUnlockUnsupported();
        QTest::newRow("crypto failure") << 2 << l10n::tr().homeUnlockUnsupported();
        // Told apart by its type, whatever the name it gives itself.
        QTest::newRow("wrong password of a kind of its own") << 3 << l10n::tr().homeUnlockWrongPassword();
    }

    void unlockFailuresShowTheirTextAndAllowAnotherTry()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Rig rig(_plain);
        rig.home->explore(backup("A", true));
        auto* dialog = topDialog<UnlockDialog>(rig.overlays);
        dialog->passwordField()->setText(QStringLiteral("guess"));
        dialog->unlock();
        if (kind == 0)
            rig.unlocks.fail(WrongBackupPassword());
        else if (kind == 1)
            rig.unlocks.fail(UnsupportedBackup(QStringLiteral("no keybag")));
        else if (kind == 3)
            rig.unlocks.fail(WrongLegacyPassword());
        else
            rig.unlocks.fail(std::runtime_error("bad"));
        QCOMPARE(rig.overlays->depth(), 1);
        QCOMPARE(dialog->error(), std::optional<QString>(text));
        QVERIFY(!dialog->isWorking());
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("guess"));
        QVERIFY(dialog->cancelButton()->isEnabled());
        dialog->cancelButton()->click();
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
        QVERIFY(rig.reports.isEmpty());
    }

    void aPreparedPasswordUnlocksByItselfOnce()
    {
        SnapshotSettings zq(environment({"ZQ_SNAPSHOT=/tmp/x.png", "ZQ_PASSWORD=pw", "ZQ_PAGE=report"}));
        Rig rig(zq);
        rig.backups = {backup("A", true)};
        rig.home->state().loadBackups();
        rig.home->explore(rig.backups[0]);
        Pending<int>::settle();
        QCOMPARE(rig.unlockCalls, QStringList{QStringLiteral("/backups/backup/A|pw")});
        rig.unlocks.fail(WrongBackupPassword());
        Pending<int>::settle();
        // The error shows: no second attempt by itself.
        QCOMPARE(rig.unlockCalls.size(), 1);
    }

    void keyboardFocusShowsOnEveryControl_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("dark");
        for (const char* what : {"sidebar entry", "encryption switch", "device details"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, light").arg(QLatin1String(what)))) << QString::fromLatin1(what) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, dark").arg(QLatin1String(what)))) << QString::fromLatin1(what) << true;
        }
    }
    void keyboardFocusShowsOnEveryControl()
    {
        QFETCH(QString, what);
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QWidget* target = what == QLatin1String("sidebar entry") ? static_cast<QWidget*>(rig.home->sidebar()->navItem(Page::Library))
                          : what == QLatin1String("encryption switch")
                              ? static_cast<QWidget*>(rig.home->backupPage()->optionsCard()->encryptionSwitch())
                              : rig.home->sidebar()->deviceCard()->detailsButton();
        QVERIFY(target->focusPolicy() & Qt::TabFocus);
        const QImage before = target->grab().toImage();
        // The keyboard in use, then the focus moved onto the control as Tab moves it.
        QTest::keyClick(&rig.surface, Qt::Key_Shift);
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(hasKeyboardFocus(target));
        QCoreApplication::processEvents();
        const QImage after = target->grab().toImage();
        const QColor accent = QColor::fromRgba(kAccentRgb);
        const int ring = countNear(after, accent, 40) - countNear(before, accent, 40);
        QVERIFY2(ring > 20, qPrintable(QString::number(ring)));
        // A click takes the mark away.
        QTest::mouseClick(rig.home->sidebar(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!hasKeyboardFocus(target));
    }

    void noFocusMarkAfterMouseOnlyUse()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QTest::mouseClick(rig.home->sidebar(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(rig.home->sidebar()->deviceCard()->detailsButton(), Qt::LeftButton);
        QCOMPARE(rig.overlays->depth(), 1);
        // Closed by a press outside it: the focus moves on by itself, with no mark.
        QTest::mouseClick(rig.overlays->top(), Qt::LeftButton, {}, QPoint(5, 5));
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
        for (QWidget* w : rig.surface.findChildren<QWidget*>())
            QVERIFY2(!hasKeyboardFocus(w), qPrintable(w->objectName()));
    }

    void theDetailsDialog_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("cards");
        QTest::addColumn<double>("meter"); // -1: no meter
        QTest::addColumn<bool>("green");
        QTest::newRow("20 %: a fifth, red") << QStringLiteral("20 %") << 2 << 0.2 << false;
        QTest::newRow("21 %: green") << QStringLiteral("21 %") << 2 << 0.21 << true;
        QTest::newRow("no number") << QStringLiteral("—") << 2 << -1.0 << false;
        QTest::newRow("nothing answered") << QString() << 0 << -1.0 << false;
    }

    void theDetailsDialog()
    {
        QFETCH(QString, level);
        QFETCH(int, cards);
        QFETCH(double, meter);
        QFETCH(bool, green);
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.home->sidebar()->deviceCard()->detailsButton()->click();
        auto* dialog = topDialog<DetailsDialog>(rig.overlays);
        QVERIFY(dialog);
        QCOMPARE(dialog->bodyName(), QStringLiteral("loading"));
        device::DeviceDetails details;
        if (!level.isNull()) {
            details.battery = {{QStringLiteral("Niveau"), level}, {QStringLiteral("En charge"), QStringLiteral("Oui")}};
            details.system = {{QStringLiteral("Version iOS"), QStringLiteral("<b>18.1</b>")}};
        }
        rig.details.finish(details);
        QCOMPARE(dialog->bodyName(), QStringLiteral("details"));
        QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("detailsCard")).size(), cards);
        QCOMPARE(dialog->findChildren<Notice*>().size(), cards == 0 ? 1 : 0);
        auto* bar = dialog->findChild<Meter*>(QStringLiteral("batteryMeter"));
        QCOMPARE(bar != nullptr, meter >= 0);
        if (bar) {
            QCOMPARE(bar->value(), meter);
            const AppColors& c = Theme::instance().colors();
            QCOMPARE(bar->color(), std::optional<QColor>(green ? c.success : c.danger));
        }
        const auto rows = dialog->findChildren<KeyValueRow*>();
        if (cards) {
            QCOMPARE(rows.size(), 3);
            QVERIFY(rows.last()->isLast());
            QCOMPARE(rows.last()->valueLabel()->textFormat(), Qt::PlainText);
            QVERIFY(rows.last()->valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        dialog->closeButton()->click();
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
    }

    // Opened by a click: Tab shows where the focus is, while it loads (the close button is the only
    // stop) and once loaded; the details, longer than the dialog, scroll by keyboard.
    void theDetailsScrollByKeyboard()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QTest::mouseClick(rig.home->sidebar()->deviceCard()->detailsButton(), Qt::LeftButton);
        auto* dialog = topDialog<DetailsDialog>(rig.overlays);
        QVERIFY(dialog);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && dialog->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QVERIFY(hasKeyboardFocus(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget(), dialog->closeButton());

        device::DeviceDetails details;
        for (int i = 0; i < 30; ++i)
            details.hardware.push_back({QStringLiteral("Row %1").arg(i), QStringLiteral("value %1").arg(i)});
        rig.details.finish(details);
        auto* area = qobject_cast<QScrollArea*>(dialog->body());
        QVERIFY(area);
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QScrollBar* bar = area->verticalScrollBar();
        // From the close button, End reaches the last row and Home the first.
        dialog->closeButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->closeButton(), Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(dialog->closeButton(), Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        // The details are a stop of their own, with its mark; Down and Page Down scroll them.
        const QImage unfocused = test::look(area);
        QTest::keyClick(dialog->closeButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), area);
        QVERIFY(hasKeyboardFocus(area));
        QVERIFY(test::markPixels(unfocused, test::look(area)) > 20);
        QTest::keyClick(area, Qt::Key_Down);
        const int down = bar->value();
        QVERIFY(down > 0);
        QTest::keyClick(area, Qt::Key_PageDown);
        QVERIFY(bar->value() > down);
        // Space there closes nothing.
        QTest::keyClick(area, Qt::Key_Space);
        QCOMPARE(rig.overlays->depth(), 1);
    }

    void aDetailsResultAfterClosingIsDropped()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.home->showDeviceDetails();
        QCOMPARE(rig.overlays->depth(), 1);
        rig.overlays->closeDownTo(0);
        Pending<int>::settle();
        rig.details.fail(std::runtime_error("gone"));
        QCOMPARE(rig.overlays->depth(), 0);
    }

    void theDetailsErrorLine()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.home->showDeviceDetails();
        auto* dialog = topDialog<DetailsDialog>(rig.overlays);
        rig.details.fail(std::runtime_error("tool missing"));
        QCOMPARE(dialog->bodyName(), QStringLiteral("error"));
        QCOMPARE(dialog->error(), std::optional<QString>(QStringLiteral("tool missing")));
    }

    void theFolderPickerSavesAndLists()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Settings);
        SettingsScreen* settings = rig.home->settingsScreen();
        QVERIFY(settings);
        rig.desktop.folder = std::nullopt;
        settings->folderButton()->click();
        QCOMPARE(rig.home->state().outputDir(), HomeScreenState::defaultOutputDir());
        rig.desktop.folder = QStringLiteral("/elsewhere");
        settings->folderButton()->click();
        QCOMPARE(rig.desktop.asked.first(), l10n::tr().homeChooseFolderButton() + QLatin1Char('|') + HomeScreenState::defaultOutputDir());
        QCOMPARE(rig.home->state().outputDir(), QStringLiteral("/elsewhere"));
        QCOMPARE(Preferences::read(prefs::outputDir), QStringLiteral("/elsewhere"));
        QCOMPARE(settings->folderText()->text(), QStringLiteral("/elsewhere"));
    }

    void theSettingsActions()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Settings);
        SettingsScreen* settings = rig.home->settingsScreen();
        settings->email();
        settings->share();
        QCOMPARE(rig.desktop.opened[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:") + MakerContact::email() + QStringLiteral("?subject=Contact%20Tallywick"));
        const QString shared = rig.desktop.opened[1].toString(QUrl::FullyEncoded);
        QVERIFY(shared.startsWith(QStringLiteral("mailto:?subject=Tallywick&body=Tallywick%20")));
        QVERIFY(shared.endsWith(QStringLiteral("%20https%3A%2F%2Ftallywick.app")));

        QVERIFY(settings->statsSwitch()->isChecked());
        settings->statsSwitch()->click();
        QVERIFY(!Telemetry::enabled());
        QVERIFY(!Preferences::read(tw::prefs::statsEnabled));
    }

    void anUnsavedLanguageKeepsTheRunningOne()
    {
        unwritablePreferences(_dir);
        Rig rig(_plain);
        auto* snacks = new SnackBarHost(rig.overlays, 60'000);
        rig.home->state().go(Page::Settings);
        QComboBox* picker = rig.home->settingsScreen()->languagePicker();
        QSignalSpy changes(&l10n::LocaleController::instance(), &l10n::LocaleController::valueChanged);
        const int german = picker->findData(QStringLiteral("de"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^preference not saved: ui\\.locale AccessError$")));
        picker->setCurrentIndex(german);
        emit picker->activated(german);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(l10n::LocaleController::instance().value(), QString());
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(snacks->currentText(), l10n::tr().settingsNotSaved());
    }

    // Every other writer from the page meets the failure the same way: it holds for the run, and says so.
    void anUnsavedSwitchOrFolderHoldsForTheRun()
    {
        unwritablePreferences(_dir);
        Rig rig(_plain);
        auto* snacks = new SnackBarHost(rig.overlays, 60'000);
        rig.home->state().go(Page::Settings);
        SettingsScreen* settings = rig.home->settingsScreen();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^preference not saved: stats\\.enabled")));
        settings->statsSwitch()->click();
        QVERIFY(!Telemetry::enabled());
        QVERIFY(!settings->statsSwitch()->isChecked());
        QCOMPARE(snacks->currentText(), l10n::tr().settingsNotSaved());
        snacks->dismiss();
        rig.desktop.folder = QStringLiteral("/elsewhere");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^preference not saved: outputDir")));
        settings->folderButton()->click();
        QCOMPARE(rig.home->state().outputDir(), QStringLiteral("/elsewhere"));
        QCOMPARE(snacks->currentText(), l10n::tr().settingsNotSaved());
    }

    // The page writes its settings to the preference table, and what uses each follows the table:
    // a write made there, by the page or elsewhere, reaches the language, the statistics and the
    // backup folder of the running program.
    void aSettingWrittenToTheTableReachesWhatUsesIt_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("language") << "language";
        QTest::newRow("statistics") << "statistics";
        QTest::newRow("backup folder") << "folder";
    }
    void aSettingWrittenToTheTableReachesWhatUsesIt()
    {
        QFETCH(QString, setting);
        Rig rig(_plain);
        l10n::LocaleController& locale = l10n::LocaleController::instance();
        if (setting == u"language") {
            QSignalSpy changes(&locale, &l10n::LocaleController::valueChanged);
            QVERIFY(Preferences::write(prefs::uiLocale, QStringLiteral("de")));
            QCOMPARE(locale.value(), QStringLiteral("de"));
            QCOMPARE(changes.count(), 1);
            QVERIFY(Preferences::write(prefs::uiLocale, QString()));
            QCOMPARE(locale.value(), QString());
        } else if (setting == u"statistics") {
            QVERIFY(Telemetry::enabled());
            QVERIFY(Preferences::write(prefs::statsEnabled, false));
            QVERIFY(!Telemetry::enabled());
            QVERIFY(Preferences::write(prefs::statsEnabled, true));
            QVERIFY(Telemetry::enabled());
        } else {
            QVERIFY(Preferences::write(prefs::outputDir, QStringLiteral("/elsewhere")));
            QCOMPARE(rig.home->state().outputDir(), QStringLiteral("/elsewhere"));
        }
    }

    void theLanguagePickerSavesTheChoice()
    {
        Rig rig(_plain);
        rig.home->state().go(Page::Settings);
        QComboBox* picker = rig.home->settingsScreen()->languagePicker();
        QCOMPARE(picker->currentIndex(), 0);
        emit picker->activated(1);
        QCOMPARE(Preferences::read(prefs::uiLocale), QStringLiteral("fr"));
        emit picker->activated(0);
        QVERIFY(QSettings(Preferences::filePath(), QSettings::IniFormat).contains(QStringLiteral("ui.locale")));
        QCOMPARE(Preferences::read(prefs::uiLocale), QString());
    }

    // A job outlives the screen: a fresh screen (a language change) shows its progress, keeps the
    // poll paused and the job controls disabled, then shows the outcome.
    void aRunningJobSurvivesAFreshScreen()
    {
        JobController jobs;
        auto job = std::make_unique<PreparedJob>(0);
        Job* running = job.get();
        QVERIFY(jobs.start(JobKind::Restore, QStringLiteral("A"), std::move(job)));
        emit running->progress(30);
        {
            Rig first(_plain, &jobs);
            first.scans.finish(found({phone("A")}));
            QVERIFY(first.home->sidebar()->progressPanel()->isVisible());
        }
        Rig rig(_plain, &jobs);
        QCOMPARE(rig.scanCalls, 1);
        rig.scans.finish(found({phone("A"), phone("B")}));
        rig.home->state().tick();
        rig.home->state().tick();
        QCOMPARE(rig.scanCalls, 1);
        Sidebar* side = rig.home->sidebar();
        QVERIFY(side->progressPanel()->isVisible());
        QCOMPARE(side->progressLabel()->text(), l10n::tr().homeProgressRestore());
        QCOMPARE(side->progressPercent()->text(), l10n::tr().homePercent(30));
        QVERIFY(!side->deviceCard()->devicePicker()->isEnabled());
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        QVERIFY(!rig.home->libraryPage()->tiles()[0]->restoreButton()->isEnabled());
        rig.home->state().go(Page::Settings);
        QVERIFY(!rig.home->settingsScreen()->folderButton()->isEnabled());
        // A second job cannot start beside it.
        QVERIFY(!jobs.start(JobKind::Backup, QStringLiteral("B"), std::make_unique<PreparedJob>(5)));

        emit running->failed(QStringLiteral("cable pulled"));
        QVERIFY(!side->progressPanel()->isVisible());
        QCOMPARE(rig.home->job().status, l10n::tr().homeStatusFailed(QStringLiteral("cable pulled")));
        QVERIFY(rig.home->settingsScreen()->folderButton()->isEnabled());
        rig.home->state().tick();
        QCOMPARE(rig.scanCalls, 2);
    }

    void theBackupPageStates()
    {
        Rig rig(_plain);
        BackupPage* page = rig.home->backupPage();
        QCOMPARE(page->shownName(), QStringLiteral("plug"));
        DeviceScan locked;
        locked.problemTitle = QStringLiteral("Locked");
        locked.problemDetail = QStringLiteral("Unlock it");
        locked.pairUdid = QStringLiteral("X");
        rig.scans.finish(locked);
        QCOMPARE(page->shownName(), QStringLiteral("problem"));
        QCOMPARE(page->problemState()->messageLabel()->text(), QStringLiteral("Unlock it"));
        QVERIFY(page->retryButton());
        QVERIFY(page->pairButton());
        page->retryButton()->click();
        QCOMPARE(rig.scanCalls, 2);
        DeviceScan tools;
        tools.problemTitle = QStringLiteral("Tools");
        tools.problemDetail = QStringLiteral("brew");
        tools.toolMissing = true;
        rig.scans.finish(tools);
        QCOMPARE(page->problemState()->messageLabel()->text(), l10n::tr().homeMissingFilesWindows());
        QVERIFY(!page->retryButton());

        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.home->state().refreshDevices();
        rig.scans.finish(found({phone("A")}));
        QCOMPARE(page->shownName(), QStringLiteral("device"));
        QVERIFY(page->readButton()->isVisible());
        page->readButton()->click();
        QCOMPARE(rig.reports, QStringList{QStringLiteral("/backups/backup/A")});
    }

    // Tab goes through every control of the sidebar and the page, each with its mark, and through
    // no container.
    void keyboardWalkOfTheHomePages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            QTest::newRow(dark ? "backup, dark" : "backup, light") << int(Page::Backup) << dark;
            QTest::newRow(dark ? "library, dark" : "library, light") << int(Page::Library) << dark;
            QTest::newRow(dark ? "settings, dark" : "settings, light") << int(Page::Settings) << dark;
        }
    }
    void keyboardWalkOfTheHomePages()
    {
        QFETCH(int, page);
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Rig rig(_plain);
        rig.backups = {backup("A", false), backup("B", true)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page(page));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        NavItem* first = rig.home->sidebar()->navItem(Page::Backup);
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Shift);
        const QList<QWidget*> stops = test::tabWalk();
        QList<QWidget*> expected = {rig.home->sidebar()->deviceCard()->detailsButton(), rig.home->sidebar()->navItem(Page::Library),
                                    rig.home->sidebar()->navItem(Page::Settings)};
        if (page == int(Page::Library)) {
            LibraryPage* library = rig.home->libraryPage();
            expected << library->refreshButton();
            for (BackupTile* tile : library->tiles())
                expected << tile->restoreButton() << tile->exploreButton();
        } else if (page == int(Page::Settings)) {
            SettingsScreen* settings = rig.home->settingsScreen();
            expected << settings->languagePicker() << settings->folderButton() << settings->statsSwitch();
            for (QAbstractButton* row : settings->contactRows())
                expected << row;
        } else {
            BackupPage* backupPage = rig.home->backupPage();
            expected << backupPage->backupButton() << backupPage->readButton()
                     << backupPage->optionsCard()->changeFolderButton() << backupPage->optionsCard()->encryptionSwitch();
        }
        QCOMPARE(QSet<QWidget*>(stops.begin(), stops.end()), QSet<QWidget*>(expected.begin(), expected.end()));
        for (QWidget* w : stops) {
            w->setFocus(Qt::TabFocusReason);
            const QImage focused = test::look(w);
            first->setFocus(Qt::TabFocusReason);
            QVERIFY2(test::markPixels(test::look(w), focused) > 20, qPrintable(w->objectName()));
        }
    }

    // Tab from the sidebar into a page scrolled away from its first control, and Shift+Tab back into its
    // last one from the sidebar's first: the focused control is scrolled into view.
    void theFocusedControlOfAScrolledPageShows_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab into the top") << true;
        QTest::newRow("Shift+Tab into the bottom") << false;
    }
    void theFocusedControlOfAScrolledPageShows()
    {
        QFETCH(bool, forward);
        Rig rig(_plain);
        rig.surface.resize(1000, 420);
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page::Settings);
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        SettingsScreen* settings = rig.home->settingsScreen();
        auto* area = settings->findChild<QScrollArea*>();
        QVERIFY(area);
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 200);
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(forward ? bar->maximum() : 0);
        QWidget* from = forward ? static_cast<QWidget*>(rig.home->sidebar()->navItem(Page::Settings))
                                : static_cast<QWidget*>(rig.home->sidebar()->deviceCard()->detailsButton());
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* target = forward ? static_cast<QWidget*>(settings->languagePicker()) : settings->contactRows().last();
        QCOMPARE(QApplication::focusWidget(), target);
        const QRect shown(target->mapTo(area->viewport(), QPoint(0, 0)), target->size());
        QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    }

    // Return presses a focused button of every kind, as Space does.
    void returnPressesTheFocusedControl_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("sidebar entry") << "nav";
        QTest::newRow("explore") << "explore";
        QTest::newRow("read messages") << "read";
        QTest::newRow("refresh") << "refresh";
    }
    void returnPressesTheFocusedControl()
    {
        QFETCH(QString, what);
        Rig rig(_plain);
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        if (what != u"read")
            rig.home->state().go(Page::Library);
        QWidget* target = what == u"nav"       ? static_cast<QWidget*>(rig.home->sidebar()->navItem(Page::Settings))
                          : what == u"explore" ? static_cast<QWidget*>(rig.home->libraryPage()->tiles()[0]->exploreButton())
                          : what == u"read"    ? static_cast<QWidget*>(rig.home->backupPage()->readButton())
                                               : static_cast<QWidget*>(rig.home->libraryPage()->refreshButton());
        QTRY_VERIFY(target->isVisible());
        target->setFocus(Qt::TabFocusReason);
        rig.backups.push_back(backup("B", false));
        QTest::keyClick(target, Qt::Key_Return);
        if (what == u"nav")
            QCOMPARE(rig.home->state().page(), Page::Settings);
        else if (what == u"refresh")
            QCOMPARE(rig.home->libraryPage()->tiles().size(), 2);
        else
            QCOMPARE(rig.reports, QStringList{QStringLiteral("/backups/backup/A")});
    }

    // Space twice on Restore while the Find My check runs: the button turns busy and keeps the
    // focus near it, so the second press opens nothing.
    void aSecondPressOnABusyRestoreGoesNowhere()
    {
        JobController jobs;
        Rig rig(_plain, &jobs);
        rig.backups = {backup("A", false)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page::Library);
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        BackupTile* tile = rig.home->libraryPage()->tiles()[0];
        QTRY_VERIFY(tile->restoreButton()->isVisible());
        tile->restoreButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile->restoreButton(), Qt::Key_Space);
        QVERIFY(!tile->restoreButton()->isEnabled());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == tile || tile->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(rig.reports.isEmpty());
        QCOMPARE(rig.overlays->depth(), 0);
        // Tab goes on from there to the tile's Explore.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tile->exploreButton());
    }

    // The navigator makes the explorer and the screen places it beside the sidebar; back from it, on
    // the library, the focus is on the Explore of the backup that was open, with its mark (also when
    // Read messages of the backup page opened it).
    void backFromTheExplorerTheFocusIsOnItsOpener_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tile");
        QTest::newRow("library, first tile") << int(Page::Library) << 0;
        QTest::newRow("library, second tile") << int(Page::Library) << 1;
        QTest::newRow("backup page") << int(Page::Backup) << 0;
    }
    void backFromTheExplorerTheFocusIsOnItsOpener()
    {
        QFETCH(int, page);
        QFETCH(int, tile);
        FakeNavigator nav;
        Rig rig(_plain, &nav.jobController);
        rig.explorers = HomeScreenDeps::explorersOf(nav);
        rig.home->follow(nav);
        rig.backups = {backup("A", false), backup("B", false)};
        rig.home->state().loadBackups();
        rig.scans.finish(found({phone("A")}));
        rig.home->state().go(Page(page));
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QPushButton* opener = page == int(Page::Library) ? rig.home->libraryPage()->tiles()[tile]->exploreButton()
                                                         : rig.home->backupPage()->readButton();
        QTRY_VERIFY(opener->isVisible());
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
        QCOMPARE(nav.made, QStringList{rig.backups[tile].path});
        QWidget* explorer = rig.home->framedExplorer();
        QVERIFY(explorer);
        QCOMPARE(rig.home->content(), explorer);
        QVERIFY(explorer->isVisible());
        QVERIFY(explorer->mapTo(rig.home, QPoint(0, 0)).x() > rig.home->sidebar()->geometry().right());
        explorer->findChild<QPushButton*>()->setFocus(Qt::TabFocusReason);

        emit nav.homeShown(rig.home);
        QVERIFY(!rig.home->state().openedBackup());
        QVERIFY(!rig.home->framedExplorer());
        QVERIFY(rig.home->libraryPage());
        QWidget* back = rig.home->libraryPage()->tiles()[tile]->exploreButton();
        QTRY_COMPARE(QApplication::focusWidget(), back);
        QVERIFY(hasKeyboardFocus(back));
    }

    // The second click of a double click on Explore lands on the unlock dialog's layer: the password
    // field keeps the focus and takes what is typed.
    void aDoubleClickOnExploreLeavesTheFocusInThePassword()
    {
        Rig rig(_plain);
        rig.backups = {backup("A", true)};
        rig.home->state().loadBackups();
        rig.home->state().go(Page::Library);
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        // Once the page's cross-fade is over (its picture takes the clicks while it fades), however
        // long a busy machine makes it.
        auto fading = [&] {
            const QList<QLabel*> labels = rig.home->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->graphicsEffect() != nullptr; });
        };
        QTest::qWait(HomeScreen::kCrossFadeMs + 50);
        QTRY_VERIFY(!fading());
        QPushButton* explore = rig.home->libraryPage()->tiles()[0]->exploreButton();
        const QPoint at = explore->mapTo(&rig.surface, explore->rect().center());
        QTest::mouseDClick(rig.surface.windowHandle(), Qt::LeftButton, {}, at);
        auto* dialog = topDialog<UnlockDialog>(rig.overlays);
        QVERIFY(dialog);
        QCOMPARE(rig.overlays->depth(), 1);
        QCOMPARE(QApplication::focusWidget(), dialog->passwordField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("secret"));
        // Cancelled: the focus is back on Explore.
        dialog->cancelButton()->click();
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
        QCOMPARE(QApplication::focusWidget(), explore);
    }

    void duringAJobTheBackupPageKeepsTheProgressAndLocksItsControls()
    {
        JobController jobs;
        Rig rig(_plain, &jobs);
        rig.scans.finish(found({phone("A")}));
        BackupPage* page = rig.home->backupPage();
        rig.home->state().setEncryptionRequested(true);
        QVERIFY(page->optionsCard()->passwordShown());
        QVERIFY(!page->backupButton()->isEnabled());
        rig.home->state().setEncryptionPassword(QStringLiteral("pw"));
        QVERIFY(page->backupButton()->isEnabled());
        QVERIFY(jobs.start(JobKind::Backup, QStringLiteral("A"), std::make_unique<PreparedJob>(40)));
        QVERIFY(!page->optionsCard()->changeFolderButton()->isEnabled());
        QVERIFY(!page->optionsCard()->encryptionSwitch()->isEnabled());
        QVERIFY(!page->optionsCard()->passwordField()->isEnabled());
        QVERIFY(page->heroCard()->phoneProgress()->isVisibleTo(page));
        QCOMPARE(page->heroCard()->phoneProgress()->progress(), std::optional<qreal>(0.4));
        QVERIFY(!page->backupButton()->isVisibleTo(page));
        // The device leaving does not take the progress away (the poll is off, but a scan may land).
        rig.home->state().refreshDevices();
        rig.scans.finish({});
        QCOMPARE(page->shownName(), QStringLiteral("device"));
        QCOMPARE(page->heroTitle()->text(), QStringLiteral("iPhone"));
        jobs.cancel();
        rig.home->state().refreshDevices();
        rig.scans.finish(found({phone("A")}));
        QVERIFY(page->heroCard()->resultLabel()->isVisibleTo(page));
        QVERIFY(page->heroCard()->resultLabel()->text().startsWith(l10n::tr().homeStatusFailed(QString())));
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
