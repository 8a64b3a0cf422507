/*
 * Checks how a scan for connected devices turns the answers of the command-line tools into a list
 * of readable devices, one problem text and an optional device to pair. Qt Test runs each slot
 * once for each row of the table that its _data twin fills. The scan slots script a new FakeTools,
 * build a context from it, run the scan through DeviceLink and compare the result field by field.
 * Expected texts come from the same English catalogue the context gets, so the choice of text is
 * tested, not its wording.
 */
#include "device/DeviceLink.h"
#include "device/DeviceScan.h"
#include "support/AppEnvironment.h"
#include "support/FakeTools.h"

#include <QtTest>

using namespace tw::device;
using tw::test::FakeTools;

namespace {

const l10n::AppLocalizations en = l10n::AppLocalizationsEn();

// Builds the full line a failing query prints: lockdown("(-17)") gives "ERROR: Could not connect
// to lockdownd: (-17)". The text is read as Latin-1, so keep the rows to ASCII.
QString lockdown(const char* text)
{
    return QStringLiteral("ERROR: Could not connect to lockdownd: %1").arg(QString::fromLatin1(text));
}

// Keeps the order of the scan, so comparing the result also checks the order of the devices.
QStringList udidsOf(const DeviceScan& scan)
{
    QStringList udids;
    for (const DeviceMap& d : scan.devices)
        udids << d.udid;
    return udids;
}

}

class TestDeviceScan : public QObject {
    Q_OBJECT
private slots:
    // The rows fix a precedence: locked beats pending, pending beats denied, and whatever matches
    // none of them is reported as unreadable.
    void explainsLockdownErrors_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("locked by name") << lockdown("Password Protected") << en.deviceLockedTitle() << en.deviceLockedDetail();
        QTest::newRow("locked by code") << lockdown("(-17)") << en.deviceLockedTitle() << en.deviceLockedDetail();
        // Here -19 stands before -17, so an explanation that took the first code it met would
        // fail.
        QTest::newRow("locked wins over pending")
            << lockdown("Pairing dialog response pending (-19) after (-17)") << en.deviceLockedTitle() << en.deviceLockedDetail();
        QTest::newRow("trust pending")
            << lockdown("Pairing dialog response pending (-19)") << en.deviceTrustPendingTitle() << en.deviceTrustPendingDetail();
        // The denied code comes first in the text, yet pending is expected: precedence counts, not
        // position.
        QTest::newRow("pending wins over denied")
            << lockdown("(-18) (-19)") << en.deviceTrustPendingTitle() << en.deviceTrustPendingDetail();
        QTest::newRow("denied") << lockdown("User denied pairing (-18)") << en.devicePairDeniedTitle() << en.devicePairDeniedDetail();
        // -21 is none of the codes with a text of their own, so the whole error is quoted. The
        // capitals in "HostID" catch a lower-cased copy, made for matching, that leaks into the
        // detail.
        QTest::newRow("other error keeps its case")
            << lockdown("Invalid HostID (-21)") << en.deviceUnreadableTitle()
            << en.deviceUnreadableDetailWithError(lockdown("Invalid HostID (-21)"));
        // With no error to quote, the detail without an error is expected, not one that ends in an
        // empty quotation.
        QTest::newRow("no error") << QString() << en.deviceUnreadableTitle() << en.deviceUnreadableDetail();
    }
    void explainsLockdownErrors()
    {
        QFETCH(QString, error);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        const auto [t, d] = explainLockdown(error, en);
        QCOMPARE(t, title);
        QCOMPARE(d, detail);
    }

    // `listed` devices; those in `readable` answer; the first unreadable one answers the
    // lockdown question with `lockdownErr` and exit code `lockdownRc`.
    void scans_data()
    {
        // Qt Test stores a plain literal as a QString, so text cells need no wrapper. The
        // lockdownErr cells must be explicit QByteArray values to match their column.
        QTest::addColumn<QString>("tools"); // "all", "no-info" (no ideviceinfo), "old" (1.3.0), "none"
        QTest::addColumn<bool>("serviceMissing");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("readable");
        QTest::addColumn<QByteArray>("lockdownErr");
        QTest::addColumn<int>("lockdownRc");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("title"); // empty: no problem
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("toolMissing");
        QTest::addColumn<bool>("toolTooOld");
        QTest::addColumn<bool>("appleMissing");
        QTest::addColumn<QString>("pairUdid");

        const QStringList none;
        QTest::newRow("no device") << "all" << false << none << none << QByteArray() << 0 << none << "" << ""
                                   << false << false << false << "";
        // One readable device is enough: A's failure leaves no problem text and no device to pair,
        // and A is not even asked the lockdown question.
        QTest::newRow("first locked, second readable")
            << "all" << false << QStringList{"A", "B"} << QStringList{"B"} << QByteArray("Password protected (-17)") << 255
            << QStringList{"B"} << "" << "" << false << false << false << "";
        QTest::newRow("both unreadable: first asked and offered")
            << "all" << false << QStringList{"A", "B"} << none << QByteArray("User denied pairing (-18)") << 255 << none
            << en.devicePairDeniedTitle() << en.devicePairDeniedDetail() << false << false << false << "A";
        // Exit code 0 makes the name query succeed after the full query failed. There is no error
        // to explain, so the general detail is expected, and A is still offered for pairing.
        QTest::newRow("readable again when asked")
            << "all" << false << QStringList{"A"} << none << QByteArray() << 0 << none << en.deviceUnreadableTitle()
            << en.deviceUnreadableDetail() << false << false << false << "A";
        // The expected detail lacks the "Could not connect to lockdownd" prefix that the full
        // query prints, so it has to come from the answer to the name query.
        QTest::newRow("unreadable with the tool's error")
            << "all" << false << QStringList{"A"} << none << QByteArray("Mux error (-8)") << 255 << none
            << en.deviceUnreadableTitle() << en.deviceUnreadableDetailWithError("Mux error (-8)") << false << false << false << "A";
        QTest::newRow("idevice_id missing")
            << "none" << false << QStringList{"A"} << QStringList{"A"} << QByteArray() << 0 << none << en.deviceToolMissingTitle()
            << en.deviceToolNotFoundLinux("idevice_id") << true << false << false << "";
        QTest::newRow("idevice_id too old")
            << "old" << false << QStringList{"A"} << QStringList{"A"} << QByteArray() << 0 << none << en.deviceToolTooOldTitle()
            << en.deviceToolTooOldLinux("1.3.0") << false << true << false << "";
        // The listing works but nothing can be read. A missing ideviceinfo does not set
        // toolMissing; its not-found text becomes the detail of an unreadable device instead.
        QTest::newRow("ideviceinfo missing")
            << "no-info" << false << QStringList{"A"} << QStringList{"A"} << QByteArray() << 0 << none
            << en.deviceUnreadableTitle() << en.deviceUnreadableDetailWithError(en.deviceToolNotFoundLinux("ideviceinfo"))
            << false << false << false << "A";
        QTest::newRow("service missing") << "all" << true << none << none << QByteArray() << 0 << none
                                         << en.deviceAppleDevicesTitle() << en.deviceAppleDevicesDetail() << false << false << true
                                         << "";
    }
    void scans()
    {
        QFETCH(QString, tools);
        QFETCH(bool, serviceMissing);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, readable);
        QFETCH(QByteArray, lockdownErr);
        QFETCH(int, lockdownRc);

        FakeTools fake;
        if (tools != u"none") {
            // "old" lowers the version of idevice_id alone; ideviceinfo stays at 1.4.0, so that
            // row can fail only on the listing tool.
            fake.installTool(fake.appDir(), QStringLiteral("idevice_id"),
                             tools == u"old" ? QStringLiteral("idevice_id 1.3.0") : QStringLiteral("idevice_id 1.4.0"));
            if (tools != u"no-info")
                fake.installTool(fake.appDir(), QStringLiteral("ideviceinfo"), QStringLiteral("ideviceinfo 1.4.0"));
        }
        if (serviceMissing) {
            // This case needs both halves: a listing that fails and an Apple device that is
            // plugged in.
            fake.setDeviceList({}, 255, "ERROR: Unable to retrieve device list!\n");
            fake.plugAppleDevice();
        } else {
            // A and B give "A\nB\n". An empty list gives a single line break, so the "no device"
            // row also checks that a blank line is not taken for a device.
            fake.setDeviceList(listed.join(u'\n').toUtf8() + '\n');
        }
        bool firstFailed = true;
        for (const QString& udid : listed) {
            if (readable.contains(udid)) {
                fake.addReadableDevice(udid, u"Phone "_qs + udid);
                continue;
            }
            fake.setInfo(udid, {}, {}, 255, "ERROR: Could not connect to lockdownd: " + lockdownErr + "\n");
            // Exit code 0 answers with a name and no error, any other code with the error and no
            // name. Later unreadable devices get no scripted answer, since the scan should not ask
            // them.
            if (firstFailed)
                fake.setKey(udid, QStringLiteral("DeviceName"), lockdownRc == 0 ? "Phone\n" : "", lockdownRc,
                            lockdownRc == 0 ? QByteArray() : lockdownErr);
            firstFailed = false;
        }
        DeviceLinkContext context = fake.context();
        context.catalog = en;

        // Through the asynchronous face, as the home screen calls it.
        const DeviceScan scan = DeviceLink(context).scanDevices().result();

        QFETCH(QStringList, devices);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, toolMissing);
        QFETCH(bool, toolTooOld);
        QFETCH(bool, appleMissing);
        QFETCH(QString, pairUdid);
        QCOMPARE(udidsOf(scan), devices);
        // value_or folds an absent value into an empty one, so these comparisons cannot tell a
        // missing text from an empty text.
        QCOMPARE(scan.problemTitle.value_or(QString()), title);
        QCOMPARE(scan.problemDetail.value_or(QString()), detail);
        QCOMPARE(scan.toolMissing, toolMissing);
        QCOMPARE(scan.toolTooOld, toolTooOld);
        QCOMPARE(scan.appleMissing, appleMissing);
        QCOMPARE(scan.pairUdid.value_or(QString()), pairUdid);

        // The lockdown question goes only to the first device that failed.
        QStringList asked;
        // The fake records a call as its arguments joined by " | ", so the ending picks out name
        // queries and the start shows which device was asked.
        for (const QString& call : fake.calls(QStringLiteral("ideviceinfo")))
            if (call.endsWith(u"-k | DeviceName"))
                asked << call;
        // The condition groups as (no device to pair, or no ideviceinfo) ? 0 : 1. In the "no-info"
        // row A is offered for pairing, but there is no program that could have recorded a call.
        QCOMPARE(asked.size(), pairUdid.isEmpty() || tools == u"no-info" ? 0 : 1);
        if (!asked.isEmpty())
            QVERIFY(asked.first().startsWith(u"-u | "_qs + pairUdid + u" | "_qs));
    }

    // A query that never answers is ended after the time-out and counts as a device that cannot
    // be read, so the scan ends and the next one can run.
    void aHungQueryFailsItsDevice_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pairUdid");
        QTest::newRow("the only device") << QStringList{"A"} << QStringList{} << en.deviceLockedTitle() << "A";
        QTest::newRow("beside a readable one") << QStringList{"A", "B"} << QStringList{"B"} << "" << "";
    }
    void aHungQueryFailsItsDevice()
    {
        QFETCH(QStringList, listed);
        FakeTools fake;
        fake.installTools();
        fake.setDeviceList(listed.join(u'\n').toUtf8() + '\n');
        for (const QString& udid : listed)
            fake.addReadableDevice(udid, u"Phone "_qs + udid);
        // Must follow the loop, because it replaces the readable answer just given to A. The name
        // query still answers, which is why the first row can expect the locked title.
        fake.setInfoHangs(QStringLiteral("A"), {});
        fake.setKey(QStringLiteral("A"), QStringLiteral("DeviceName"), {}, 255, lockdown("Password protected (-17)").toUtf8());
        DeviceLinkContext context = fake.context();
        context.catalog = en;
        // Room for a slow start of the stand-ins that answer, on a busy machine too.
        context.toolRunTimeoutMs = 1000 * tw::test::slowdown();

        const DeviceScan scan = DeviceLink(context).scanDevices().result();

        QFETCH(QStringList, devices);
        QFETCH(QString, title);
        QFETCH(QString, pairUdid);
        QCOMPARE(udidsOf(scan), devices);
        QCOMPARE(scan.problemTitle.value_or(QString()), title);
        QCOMPARE(scan.pairUdid.value_or(QString()), pairUdid);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include has to stay because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDeviceScan)
#include "tst_device_scan.moc"
