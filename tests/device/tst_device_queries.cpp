/*
 * Checks how the text printed by device tools becomes device data: lines turn into a key and value
 * map, and from that come storage figures, device summaries and labelled detail sections. The
 * parsing tests work on plain strings, while the query tests script a FakeTools with answers per
 * UDID and domain and pass its context to the function under test. Failures follow the same path,
 * so an unreachable service, an unreadable device, an error exit and a tool that is not installed
 * each have their expected outcome.
 */
#include "device/DeviceDetails.h"
#include "device/DeviceErrors.h"
#include "device/DeviceQueries.h"
#include "support/FakeTools.h"

#include <QtTest>

using namespace tw::device;
using tw::test::FakeTools;

namespace {

// Several rows share this text and differ in exit code, plugged device or socket, since the text
// by itself does not decide the outcome.
const QByteArray kServiceError = "ERROR: Unable to retrieve device list!\n";

}

class TestDeviceQueries : public QObject {
    Q_OBJECT
private slots:
    void parsesValueLines_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<none>" when the key must be absent
        QTest::newRow("plain") << "DeviceName: Kitchen iPhone" << "DeviceName" << "Kitchen iPhone";
        // The separator is a colon followed by a blank. Without the blank the line gives no entry,
        // not even one with the whole line as its key.
        QTest::newRow("colon without blank") << "DeviceName:Kitchen" << "DeviceName:Kitchen" << "<none>";
        // The line is split at its first separator, so later ones stay part of the value.
        QTest::newRow("value with colon blank") << "TimeZone: a: b: c" << "TimeZone" << "a: b: c";
        QTest::newRow("leading blanks") << "   CycleCount: 12  " << "CycleCount" << "12";
        QTest::newRow("later key wins") << "K: 1\nK: 2" << "K" << "2";
        // A separator at the very start would give an empty key, and such a line is dropped.
        QTest::newRow("separator starts line") << ": orphan" << "" << "<none>";
        QTest::newRow("carriage return trimmed") << "K: v\r\n" << "K" << "v";
    }
    void parsesValueLines()
    {
        QFETCH(QString, output);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const DeviceValues values = parseDeviceValues(output);
        // Absence is checked with contains, because comparing values could not tell a missing key
        // from an empty value.
        if (value == u"<none>")
            QVERIFY(!values.contains(key));
        else
            QCOMPARE(values.value(key), value);
    }

    void storageFromDiskUsage_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("free");
        // The used size is not printed by the tool but worked out: 900 - 300 = 600.
        QTest::newRow("available") << "TotalDataCapacity: 900\nTotalDataAvailable: 300" << true << 900ll << 600ll << 300ll;
        QTest::newRow("amount fallback") << "TotalDataCapacity: 900\nAmountDataAvailable: 300" << true << 900ll << 600ll << 300ll;
        QTest::newRow("available wins over amount")
            << "TotalDataCapacity: 900\nTotalDataAvailable: 300\nAmountDataAvailable: 100" << true << 900ll << 600ll << 300ll;
        // The presence of TotalDataAvailable settles which key is read. If its value is not a
        // number there is no storage at all, although the other key holds a usable 100.
        QTest::newRow("unparsable available, no fallback")
            << "TotalDataCapacity: 900\nTotalDataAvailable: x\nAmountDataAvailable: 100" << false << 0ll << 0ll << 0ll;
        // Free space is limited to the total, so 1000 becomes 900 and the used size is 0 instead
        // of -100.
        QTest::newRow("free above total") << "TotalDataCapacity: 900\nTotalDataAvailable: 1000" << true << 900ll << 0ll << 900ll;
        QTest::newRow("no capacity") << "TotalDataAvailable: 300" << false << 0ll << 0ll << 0ll;
    }
    void storageFromDiskUsage()
    {
        QFETCH(QString, output);
        QFETCH(bool, present);
        const std::optional<DeviceStorage> storage = storageFromValues(parseDeviceValues(output));
        QCOMPARE(storage.has_value(), present);
        // The zeros in the rows without storage are fillers and must not be compared, and the
        // optional must not be read.
        if (!present)
            return;
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(qint64, free);
        QCOMPARE(storage->total, total);
        QCOMPARE(storage->used, used);
        QCOMPARE(storage->free, std::optional<qint64>(free));
    }

    // What `idevice_id -l` answered, what the platform check finds, and the outcome.
    void listsDevices_data()
    {
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<bool>("applePlugged");
        QTest::addColumn<bool>("customSocket");
        QTest::addColumn<QStringList>("udids"); // {"missing"} for AppleServiceMissing
        QTest::newRow("two udids, blank line, trailing break")
            << QByteArray("AAA\n\n  BBB  \n") << 0 << QByteArray() << false << false << QStringList{"AAA", "BBB"};
        // An error exit with some other message does not discard the printed list.
        QTest::newRow("other failure still parsed")
            << QByteArray("AAA\n") << 1 << QByteArray("ERROR: something else\n") << false << false << QStringList{"AAA"};
        // Having no service is an error when there is a reason to expect one: an Apple device on
        // USB or a chosen socket. With neither, as here, the answer is an empty list.
        QTest::newRow("no service and no device: nothing connected")
            << QByteArray() << 255 << kServiceError << false << false << QStringList{};
        QTest::newRow("no service with an iPhone on USB")
            << QByteArray() << 255 << kServiceError << true << false << QStringList{"missing"};
        QTest::newRow("chosen muxer unreachable")
            << QByteArray() << 255 << kServiceError << false << true << QStringList{"missing"};
        // With exit code 0 the error text is ignored, even though a device is plugged in.
        QTest::newRow("service text but exit 0")
            << QByteArray("AAA\n") << 0 << kServiceError << true << false << QStringList{"AAA"};
    }
    void listsDevices()
    {
        QFETCH(QByteArray, out);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        QFETCH(bool, applePlugged);
        QFETCH(bool, customSocket);
        QFETCH(QStringList, udids);
        FakeTools fake;
        fake.installTools();
        fake.setDeviceList(out, exitCode, err);
        if (applePlugged)
            fake.plugAppleDevice();
        DeviceLinkContext context = fake.context();
        if (customSocket)
            context.environment.insert(QStringLiteral("USBMUXD_SOCKET_ADDRESS"), QStringLiteral("127.0.0.1:27015"));
        // The marker stands for an exception, so these rows are handled before the ordinary
        // comparison of lists.
        if (udids == QStringList{"missing"}) {
            QVERIFY_THROWS_EXCEPTION(AppleServiceMissing, listDevices(context));
            return;
        }
        QCOMPARE(listDevices(context), udids);
    }

    void bothPrinterStylesGiveTheSameDeviceMap()
    {
        const QString udid = QStringLiteral("00008110-000A1B2C3D4E5F60");
        // The apostrophe is not ASCII, so the name also shows whether both output styles are
        // decoded to the same text.
        const QString name = QStringLiteral("Anna\u2019s iPhone");
        DeviceMap expected;
        expected.name = name;
        expected.ios = QStringLiteral("18.5");
        expected.udid = udid;
        expected.storage = DeviceStorage{900, 600, 300};
        expected.encrypts = true;
        for (FakeTools::Style style : {FakeTools::Style::v130, FakeTools::Style::v140}) {
            // A new fake for each style keeps answers of the first from reaching the second.
            FakeTools fake;
            fake.installTools();
            fake.addReadableDevice(udid, name, true);
            // Replaces the answer for the empty domain alone; storage and encryption still come
            // from what addReadableDevice set up.
            fake.setInfo(udid, {}, FakeTools::recordedValues(style, udid, name));
            QCOMPARE(listDevice(fake.context(), udid), expected);
        }
    }

    void deviceMapDefaultsAndEmptyUdid()
    {
        FakeTools fake;
        fake.installTools();
        fake.setInfo({}, {}, "ActivationState: Activated\n");
        // Belongs to the default device and must not turn up in the map of U1, which has no
        // storage answer of its own.
        fake.setInfo({}, QStringLiteral("com.apple.disk_usage"), "TotalDataCapacity: 10\nTotalDataAvailable: 4\n");
        // Without a UDID the values come from the tool's default device.
        DeviceLinkContext context = fake.context();
        const DeviceValues values = queryDomain(context, std::nullopt);
        QCOMPARE(values.value(QStringLiteral("ActivationState")), QStringLiteral("Activated"));

        fake.setInfo(QStringLiteral("U1"), {}, "ActivationState: Activated\n");
        // The capital T is deliberate: this value is compared exactly, unlike the charging state,
        // where "TRUE" counts as yes.
        fake.setInfo(QStringLiteral("U1"), QStringLiteral("com.apple.mobile.backup"), "WillEncrypt: True\n");
        const DeviceMap map = listDevice(context, QStringLiteral("U1"));
        QCOMPARE(map.name, QStringLiteral("iPhone"));
        QCOMPARE(map.ios, QStringLiteral("?"));
        // The UDID in the map is the one the device reports, not the one asked for, so it stays
        // empty here.
        QCOMPARE(map.udid, QString());
        QVERIFY(!map.storage);
        // Only exactly "true" counts.
        QCOMPARE(map.encrypts, std::optional<bool>(false));
    }

    void unreadableDeviceFailsItsMap()
    {
        FakeTools fake;
        fake.installTools();
        fake.setInfo(QStringLiteral("U1"), {}, {}, 255, "ERROR: Could not connect to lockdownd: Password protected (-17)\n");
        try {
            listDevice(fake.context(), QStringLiteral("U1"));
            QFAIL("no error");
        } catch (const ToolError& e) {
            // The caller gets the catalog's general text; the tool's own line about the password
            // is not the message.
            QCOMPARE(e.message(), fake.context().catalog.deviceReadFailed());
        }
    }

    void findMyIsThreeValued()
    {
        FakeTools fake;
        fake.installTools();
        const DeviceLinkContext context = fake.context();
        fake.setInfo(QStringLiteral("U1"), QStringLiteral("com.apple.fmip"), "IsAssociated: true\n");
        QCOMPARE(findMyEnabled(context, QStringLiteral("U1")), std::optional<bool>(true));
        // The answer can be read but lacks the key, so the state is unknown, which must not be
        // confused with off.
        fake.setInfo(QStringLiteral("U1"), QStringLiteral("com.apple.fmip"), "Other: 1\n");
        QCOMPARE(findMyEnabled(context, QStringLiteral("U1")), std::nullopt);
        // The error exit outweighs the output: a printed "true" is not believed when the tool
        // reports failure.
        fake.setInfo(QStringLiteral("U1"), QStringLiteral("com.apple.fmip"), "IsAssociated: true\n", 1);
        QCOMPARE(findMyEnabled(context, QStringLiteral("U1")), std::nullopt);
    }

    void lockdownErrorTexts()
    {
        FakeTools fake;
        fake.installTools();
        DeviceLinkContext context = fake.context();
        // Standard error comes first, followed directly by standard output, and just the ends are
        // trimmed. One blank from the first and two from the second give the three blanks inside
        // the expected text.
        fake.setKey(QStringLiteral("U1"), QStringLiteral("DeviceName"), "  tail out\n", 255, "ERROR: head err ");
        QCOMPARE(lockdownError(context, QStringLiteral("U1")), QStringLiteral("ERROR: head err   tail out"));
        // Exit code 0 means no error, so the warning is not returned.
        fake.setKey(QStringLiteral("U1"), QStringLiteral("DeviceName"), "iPhone\n", 0, "warning\n");
        QCOMPARE(lockdownError(context, QStringLiteral("U1")), QString());

        // No tools are installed in this fake, so the text has to name the missing program instead
        // of quoting its output.
        FakeTools none;
        QCOMPARE(lockdownError(none.context(), QStringLiteral("U1")),
                 none.context().catalog.deviceToolNotFoundLinux(QStringLiteral("ideviceinfo")));
    }

    void detailsSections()
    {
        FakeTools fake;
        fake.installTools();
        const QString udid = QStringLiteral("U1");
        fake.addReadableDevice(udid, QStringLiteral("Anna\u2019s iPhone"));
        // The used size is 255.8 - 68.4 = 187.4 and keeps its decimal although it is above ten,
        // while the total is rounded to 256.
        fake.setInfo(udid, QStringLiteral("com.apple.disk_usage"),
                     "TotalDataCapacity: 255800000000\nTotalDataAvailable: 68400000000\n");
        // CycleCount has no value and so gets no row; the other three appear in the order expected
        // below.
        fake.setInfo(udid, QStringLiteral("com.apple.mobile.battery"),
                     "BatteryCurrentCapacity: 20\nBatteryIsCharging: TRUE\nCycleCount: \nBatteryHealth: Normal\n");
        DeviceLinkContext context = fake.context();
        // The French catalog supplies the words for yes and for the units, while the decimal comma
        // shows in the numbers.
        context.catalog = l10n::AppLocalizationsFr();
        const DeviceDetails details = deviceDetails(context, udid);

        const DetailSection battery = {{"Niveau", "20 %"}, {"En charge", context.catalog.deviceYes()}, {"État", "Normal"}};
        QCOMPARE(details.battery, battery);
        const DetailSection storage = {{"Utilisé", context.catalog.fmtGigabytes("187,4")},
                                       {"Libre", context.catalog.fmtGigabytes("68,4")},
                                       {"Total", context.catalog.fmtGigabytes("256")}};
        QCOMPARE(details.storage, storage);
        QCOMPARE(details.hardware.first(), (DetailRow{"Nom", "Anna\u2019s iPhone"}));
        QCOMPARE(details.hardware.size(), 8);
        // Comparing whole lists checks the order of the rows as well as their presence.
        const QStringList systemLabels = {"Version iOS", "Build", "Numéro de téléphone", "Région", "Fuseau horaire", "Baseband"};
        QStringList labels;
        for (const DetailRow& row : details.system)
            labels << row.label;
        QCOMPARE(labels, systemLabels);
    }

    void chargingWords_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shown"); // empty: no row
        QTest::newRow("upper case") << QByteArray("TRUE") << "yes";
        QTest::newRow("one") << QByteArray("1") << "yes";
        QTest::newRow("zero") << QByteArray("0") << "no";
        QTest::newRow("false") << QByteArray("false") << "no";
        // An empty value is not the same as "no": the row is left out.
        QTest::newRow("empty") << QByteArray("") << "";
    }
    void chargingWords()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        FakeTools fake;
        fake.installTools();
        // The charging state is the one battery value given, so the section has a single row or,
        // when that is left out, none.
        fake.setInfo(QStringLiteral("U1"), QStringLiteral("com.apple.mobile.battery"), "BatteryIsCharging: " + value + "\n");
        const DeviceLinkContext context = fake.context();
        const DeviceDetails details = deviceDetails(context, QStringLiteral("U1"));
        if (shown.isEmpty()) {
            QVERIFY(details.battery.isEmpty());
            return;
        }
        const QString word = shown == u"yes" ? context.catalog.deviceYes() : context.catalog.deviceNo();
        QCOMPARE(details.battery, (DetailSection{{"En charge", word}}));
    }

    void silentDeviceGivesFourEmptySections()
    {
        FakeTools fake;
        fake.installTools();
        // Nothing was set up for this UDID. Details then come back empty without an exception,
        // whereas listDevice throws for a device it cannot read.
        const DeviceDetails details = deviceDetails(fake.context(), QStringLiteral("GONE"));
        const auto sections = details.sections();
        QCOMPARE(sections.size(), 4);
        // The first and last names pin the order in which sections are handed out.
        QCOMPARE(sections[0].first, QStringLiteral("battery"));
        QCOMPARE(sections[3].first, QStringLiteral("system"));
        for (const auto& section : sections)
            QVERIFY(section.second->isEmpty());
    }

    void fieldLabels()
    {
        const l10n::AppLocalizations en = l10n::AppLocalizationsEn();
        // The French labels of the detail rows serve as keys here, and the catalog gives the
        // wording to show. Changing such a label in the rows alone would lose its translation.
        QCOMPARE(deviceFieldLabel(QStringLiteral("N° de série"), en), en.deviceFieldSerial());
        QCOMPARE(deviceFieldLabel(QStringLiteral("Capacité max"), en), en.deviceFieldMaxCapacity());
        // A label without a translation is returned unchanged, so a new row still shows some text.
        QCOMPARE(deviceFieldLabel(QStringLiteral("Unknown"), en), QStringLiteral("Unknown"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceQueries)
#include "tst_device_queries.moc"
