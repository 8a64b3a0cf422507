/*
 * Builds the home screen inside the test process, with fake device tools standing behind a real
 * device link, and opens the details dialog by clicking the device card's button. The order
 * matters: the scan must first yield a current device, then the device's data may be removed, and
 * only then is the button clicked. Once the dialog has left its loading state, its content is
 * checked and the whole surface is rendered to a PNG in the build folder.
 */
#include "SnapshotMode.h"
#include "theme/Theme.h"
#include "platform/SnapshotSettings.h"
#include "screens/home/DetailsDialog.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/Sidebar.h"
#include "device/DeviceLink.h"
#include "support/FakeTools.h"
#include "widgets/OverlayHost.h"
#include "widgets/SystemDesktop.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;

// The device details dialog over the home screen, fed by the device link over fake device tools.
class TestDetailsCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    void capturesTheDetailsDialog_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("vanished");
        QTest::newRow("light en") << false << QStringLiteral("en") << false;
        QTest::newRow("dark fr") << true << QStringLiteral("fr") << false;
        QTest::newRow("light de, device gone") << false << QStringLiteral("de") << true;
    }

    void capturesTheDetailsDialog()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(bool, vanished);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(language)));
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        // Declared before the link and the surface, so the fake tools are destroyed after the
        // widgets that query them.
        test::FakeTools tools;
        tools.installTools();
        const QString udid = QStringLiteral("00008120-0011223344556677");
        tools.setDeviceList(udid.toUtf8() + '\n');
        tools.addReadableDevice(udid, QStringLiteral("Anna's <iPhone>"));
        tools.setInfo(udid, QStringLiteral("com.apple.mobile.battery"),
                      "BatteryCurrentCapacity: 18\nBatteryIsCharging: true\nExternalConnected: true\n");
        const device::DeviceLink link(tools.context());

        // The empty environment keeps variables of the machine running the test out of the
        // settings.
        SnapshotSettings settings{QProcessEnvironment()};
        HomeScreenDeps deps;
        deps.state.desktop = &SystemDesktop::instance();
        // The callbacks capture the link by value, so each holds its own copy rather than a
        // reference to the local one.
        deps.state.scan = [link] { return link.scanDevices(); };
        deps.state.listBackups = [](const QString&) { return std::vector<BackupListEntry>{}; };
        deps.details = [link](const QString& id) { return link.deviceDetails(id); };
        QWidget surface;
        surface.setAutoFillBackground(true);
        surface.setPalette(Theme::instance().current().palette);
        surface.resize(1280, 800);
        auto* overlays = new OverlayHost(&surface);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* home = new HomeScreen(std::move(deps), settings, &surface);
        layout->addWidget(home);
        // The home screen was created after the overlay host and would be stacked above it;
        // lowering it lets the dialog show on top.
        home->lower();
        surface.show();
        QTRY_VERIFY_WITH_TIMEOUT(home->state().currentDevice(), 20000);
        // Removed after the scan has found the device and before the details are asked for, as if
        // it were unplugged in between.
        if (vanished)
            QDir(tools.stateDir() + QStringLiteral("/info/") + udid).removeRecursively();
        home->sidebar()->deviceCard()->detailsButton()->click();
        auto* dialog = qobject_cast<DetailsDialog*>(overlays->top()->content());
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->bodyName() != QLatin1String("loading"), 20000);
        QCOMPARE(dialog->bodyName(), QStringLiteral("details"));
        // A vanished device must still reach the details body, with an empty battery part; in the
        // other rows the battery must be filled.
        QCOMPARE(dialog->details()->battery.isEmpty(), vanished);
        QTest::qWait(50);
        const QImage image = renderAtPixelRatio2(&surface);
        QCOMPARE(image.size(), QSize(2560, 1600));
        // Each run of characters other than a to z becomes one underscore: "light de, device gone"
        // gives details-light_de_device_gone.png.
        QVERIFY(image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(
            QStringLiteral("tests/details-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("_"))))));
    }
};

QTEST_MAIN(TestDetailsCapture)
#include "tst_details_capture.moc"
