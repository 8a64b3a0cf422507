/*
 * Checks the device card and the sidebar without the home screen around them. Each test fills a
 * View by hand, passes it to refresh() and reads the child widgets back, so no scan or backup job
 * has to run. The table-driven tests keep their expected texts and colours in the data rows, which
 * rely on the light theme set once at the start. Visibility checks need the widget to be shown
 * first.
 */
#include "theme/Theme.h"
#include "screens/home/DeviceCard.h"
#include "screens/home/NavItem.h"
#include "screens/home/Sidebar.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/Meter.h"
#include "widgets/StatusDot.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace tw;
using device::DeviceMap;
using device::DeviceScan;

namespace {

// The name is derived from the identifier, so "A" becomes "Phone A", which the expected titles
// rely on. Without a storage argument the field stays empty, and the card is expected to hide its
// storage text and meter.
DeviceMap phone(const QString& udid, std::optional<device::DeviceStorage> storage = std::nullopt)
{
    DeviceMap d;
    d.name = QStringLiteral("Phone ") + udid;
    d.ios = QStringLiteral("18.1");
    d.udid = udid;
    d.storage = storage;
    return d;
}

}

// Qt Test carries table columns through QMetaType. The macro has to stand outside any namespace
// and before the first use of the list as a column type.
Q_DECLARE_METATYPE(QList<device::DeviceMap>)

class TestDeviceCard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed style keeps the widgets independent of the platform's default one.
        QApplication::setStyle(QStringLiteral("Fusion"));
        // The data rows take their colours from AppColors::light(), so the active theme must
        // match.
        Theme::instance().apply(Brightness::Light);
    }

    void showsTheChosenDeviceOrWhyThereIsNone_data()
    {
        const l10n::AppLocalizations& t = l10n::tr();
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QList<DeviceMap>>("devices");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<int>("pickerEntries"); // -1: no drop-down
        QTest::addColumn<bool>("pickerEnabled");
        const QColor faint = AppColors::light().textTertiary;
        const QColor green = AppColors::light().success;
        const QColor orange = QColor::fromRgba(kWarnOrangeRgb);
        // Total first, then used, with the free amount unknown: 187 GB of 256 GB, which the meter
        // must show as 187 / 256, about 0.73.
        const device::DeviceStorage noFree{256'000'000'000LL, 187'000'000'000LL, std::nullopt};

        QTest::newRow("before the first scan") << false << QString() << QList<DeviceMap>{} << false << t.homeNoDevice()
                                               << t.homePlugInUsb() << faint << QString() << -1
                                               << true;
        // Differs from the row above only in having a scan to point to; the card must look the
        // same in both cases.
        QTest::newRow("a scan without device or problem")
            << true << QString() << QList<DeviceMap>{} << false << t.homeNoDevice() << t.homePlugInUsb() << faint
            << QString() << -1 << true;
        // The problem text replaces the hint to plug in a device, and its tags must reach the
        // subtitle unaltered.
        QTest::newRow("a problem") << true << QStringLiteral("<b>Locked</b>") << QList<DeviceMap>{} << false
                                   << t.homeNoDevice() << QStringLiteral("<b>Locked</b>") << orange
                                   << QString() << -1 << true;
        QTest::newRow("storage without free") << true << QString() << QList<DeviceMap>{phone("A", noFree)} << false
                                              << QStringLiteral("Phone A") << QStringLiteral("iOS 18.1") << green
                                              << t.homeStorageUsed(fmtGb(187000000000LL), fmtGb(256000000000LL))
                                              << -1 << true;
        QTest::newRow("two devices") << true << QString() << QList<DeviceMap>{phone("A"), phone("B")} << false
                                     << QStringLiteral("Phone A") << QStringLiteral("iOS 18.1") << green
                                     << QString() << 2 << true;
        // A running job leaves the drop-down visible with both entries but disables it, so the
        // device can't be switched midway.
        QTest::newRow("two devices during a job") << true << QString() << QList<DeviceMap>{phone("A"), phone("B")}
                                                  << true << QStringLiteral("Phone A") << QStringLiteral("iOS 18.1")
                                                  << green << QString() << 2 << false;
    }

    void showsTheChosenDeviceOrWhyThereIsNone()
    {
        QFETCH(bool, scanned);
        QFETCH(QString, problem);
        QFETCH(QList<DeviceMap>, devices);
        QFETCH(bool, busy);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QColor, dot);
        QFETCH(QString, storage);
        QFETCH(int, pickerEntries);
        QFETCH(bool, pickerEnabled);

        DeviceScan scan;
        scan.devices = devices;
        if (!problem.isEmpty())
            scan.problemTitle = problem;
        DeviceCard card;
        DeviceCard::View view;
        // The view holds pointers to the local scan and into the local device list, so both have
        // to outlive its use.
        view.lastScan = scanned ? &scan : nullptr;
        view.devices = devices;
        // first() must not be called on an empty list, hence the check here and on the next line.
        view.device = devices.isEmpty() ? nullptr : &devices.first();
        view.selectedUdid = devices.isEmpty() ? std::nullopt : std::optional<QString>(devices.first().udid);
        view.busy = busy;
        card.refresh(view);
        // isVisible() is false for children of a hidden parent, so without this call the checks
        // for visible parts would fail.
        card.show();

        QCOMPARE(card.title()->text(), title);
        QCOMPARE(card.subtitle()->text(), subtitle);
        QCOMPARE(card.status()->color(), dot);
        QCOMPARE(card.storageText()->isVisible(), !storage.isEmpty());
        QCOMPARE(card.storageMeter()->isVisible(), !storage.isEmpty());
        if (!storage.isEmpty()) {
            QCOMPARE(card.storageText()->text(), storage);
            QCOMPARE(card.storageMeter()->value(), 187.0 / 256.0);
        }
        QCOMPARE(card.devicePicker()->isVisible(), pickerEntries > 0);
        if (pickerEntries > 0) {
            QCOMPARE(card.devicePicker()->count(), pickerEntries);
            // Index 1 is the second device; its entry joins name and iOS version.
            QCOMPARE(card.devicePicker()->itemText(1), QStringLiteral("Phone B · iOS 18.1"));
            // The entry's data carries the identifier rather than the name, which is what a choice
            // has to report.
            QCOMPARE(card.devicePicker()->currentData().toString(), QStringLiteral("A"));
            // Compared only when a drop-down is expected; in the other rows the column's value has
            // no effect.
            QCOMPARE(card.devicePicker()->isEnabled(), pickerEnabled);
        }
        QCOMPARE(card.detailsButton()->isVisible(), view.device != nullptr);
    }

    void choosingAnEntryReportsItsUdid()
    {
        DeviceCard card;
        QList<DeviceMap> devices{phone("A"), phone("B")};
        DeviceCard::View view;
        view.devices = devices;
        view.device = &devices[0];
        view.selectedUdid = QStringLiteral("A");
        card.refresh(view);
        // The spy starts after refresh(), so it counts only what the choice below triggers, not
        // signals from filling the list.
        QSignalSpy chosen(&card, &DeviceCard::deviceChosen);
        // QComboBox emits activated() for a user's choice, not for a change made in code, so the
        // test emits it directly. Index 1 must come out as "B".
        emit card.devicePicker()->activated(1);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("B"));
    }

    void theSidebarBadgeAndProgressPanel_data()
    {
        QTest::addColumn<int>("backups");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("restoring");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("progress");
        // No backups means an empty badge, not a "0".
        QTest::newRow("no backups, idle") << 0 << false << false << QString() << QString();
        QTest::newRow("12 backups, backing up") << 12 << true << false << QStringLiteral("12") << l10n::tr().homeProgressBackup();
        // A restore sets both busy and restoring: the first shows the panel, the second selects
        // its text.
        QTest::newRow("restoring") << 1 << true << true << QStringLiteral("1") << l10n::tr().homeProgressRestore();
    }

    void theSidebarBadgeAndProgressPanel()
    {
        QFETCH(int, backups);
        QFETCH(bool, busy);
        QFETCH(bool, restoring);
        QFETCH(QString, badge);
        QFETCH(QString, progress);
        Sidebar sidebar;
        Sidebar::View view;
        view.page = Page::Library;
        view.backupCount = backups;
        view.job.busy = busy;
        view.job.restoring = restoring;
        // Set in every row, even the idle one, where the panel must stay hidden despite a
        // percentage.
        view.job.pct = 40;
        sidebar.refresh(view);
        sidebar.show();
        QCOMPARE(sidebar.navItem(Page::Library)->badge(), badge);
        QVERIFY(sidebar.navItem(Page::Library)->isSelected());
        // Guards against a sidebar that marks more than the current page.
        QVERIFY(!sidebar.navItem(Page::Backup)->isSelected());
        QCOMPARE(sidebar.progressPanel()->isVisible(), busy);
        if (busy) {
            QCOMPARE(sidebar.progressLabel()->text(), progress);
            QCOMPARE(sidebar.progressPercent()->text(), l10n::tr().homePercent(40));
        }
    }
};

// QTEST_MAIN supplies main() with the application object that the widgets need before they can be
// created.
QTEST_MAIN(TestDeviceCard)
#include "tst_device_card.moc"
