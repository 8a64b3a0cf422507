/*
 * Checks how the program finds a plugged-in device and explains why the usbmuxd service cannot be
 * reached. Most cases build a small imitation of the system in a temporary directory, with USB id
 * files, a daemon file and a listening socket, then pass those paths and a made-up environment to
 * the checked functions, so the result does not depend on the machine. The last case runs the real
 * idevice_id tool and is skipped where it is absent or the service's socket exists.
 */
#include "platform/ChildProcess.h"
#include "platform/DeviceService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw::platform;

namespace {

// Creates the parent directories first, so callers can name nested paths directly. A failed open
// marks the test as failed but leaves only this helper; the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

}

class TestDeviceService : public QObject {
    Q_OBJECT
private slots:
    void recognisesAppleMobileDevices_data()
    {
        QTest::addColumn<QByteArray>("vendor");
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<bool>("found");
        // The ids come with and without a line end, as sysfs files end in one, so both forms must
        // be understood. Vendor and product count together: 05ac with 024f is refused, and so is
        // 12a8 under another vendor.
        QTest::newRow("iPhone") << QByteArray("05ac\n") << QByteArray("12a8\n") << true;
        QTest::newRow("older iPhone") << QByteArray("05ac") << QByteArray("1290") << true;
        QTest::newRow("recovery") << QByteArray("05ac") << QByteArray("8600") << true;
        QTest::newRow("Apple keyboard") << QByteArray("05ac") << QByteArray("024f") << false;
        QTest::newRow("other vendor") << QByteArray("1d6b") << QByteArray("12a8") << false;
    }
    void recognisesAppleMobileDevices()
    {
        QFETCH(QByteArray, vendor);
        QFETCH(QByteArray, product);
        QFETCH(bool, found);
        QTemporaryDir dir;
        // A second device that never matches is present in every row, so the search has to look at
        // more than one directory and the result rests on the 1-1 entry.
        writeFile(dir.filePath("usb1/idVendor"), "1d6b\n");
        writeFile(dir.filePath("usb1/idProduct"), "0002\n");
        writeFile(dir.filePath("1-1/idVendor"), vendor);
        writeFile(dir.filePath("1-1/idProduct"), product);
        QCOMPARE(appleDeviceOnUsb(dir.path()), found);
    }

    void judgesTheMissingService_data()
    {
        QTest::addColumn<bool>("plugged");
        QTest::addColumn<bool>("daemon");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("customSocket");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("reason");
        // With nothing plugged in, the absent daemon is no problem and no reason is given.
        QTest::newRow("nothing plugged") << false << false << false << false << false << "";
        QTest::newRow("plugged, no daemon") << true << false << false << false << true << "usbmuxd not installed";
        QTest::newRow("plugged, daemon stopped") << true << true << false << false << true << "usbmuxd not running";
        // A listening service still counts as missing when a device is plugged in, with a reason
        // of its own.
        QTest::newRow("plugged, daemon listening") << true << true << true << false << true << "usbmuxd did not list the devices";
        // A socket address set in the environment decides the result even with no device plugged
        // in and no daemon file.
        QTest::newRow("chosen muxer") << false << false << false << true << true << "USBMUXD_SOCKET_ADDRESS unreachable";
    }
    void judgesTheMissingService()
    {
        QFETCH(bool, plugged);
        QFETCH(bool, daemon);
        QFETCH(bool, listening);
        QFETCH(bool, customSocket);
        QFETCH(bool, missing);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        DeviceServicePaths paths;
        paths.usbDevicesDir = dir.filePath("usb");
        paths.socketPath = dir.filePath("usbmuxd");
        paths.daemonDirs = {dir.filePath("sbin")};
        // The directory exists even when nothing is plugged in, so that row tests an empty device
        // list and not a missing path.
        QDir().mkpath(paths.usbDevicesDir);
        if (plugged) {
            writeFile(dir.filePath("usb/1-1/idVendor"), "05ac");
            writeFile(dir.filePath("usb/1-1/idProduct"), "12a8");
        }
        if (daemon)
            writeFile(dir.filePath("sbin/usbmuxd"), "#!/bin/sh\n", true);
        // Declared outside the condition so that it is still listening when the status is checked
        // below; its destructor closes the socket at the end of the test.
        QLocalServer server;
        if (listening)
            QVERIFY(server.listen(paths.socketPath));
        // Starts empty, so a USBMUXD_SOCKET_ADDRESS set on the test machine cannot leak in. PATH
        // names a directory that is never created, which keeps an installed usbmuxd from being
        // found there.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), dir.filePath("bin"));
        if (customSocket)
            env.insert(QStringLiteral("USBMUXD_SOCKET_ADDRESS"), QStringLiteral("UNIX:/nowhere"));
        const DeviceServiceStatus status = checkDeviceService(env, paths);
        QCOMPARE(status.missing, missing);
        QCOMPARE(status.reason, reason);
    }

    // The Debian tool without a running usbmuxd prints the text the device list looks for.
    void realToolWithoutService()
    {
        if (!QFileInfo(QStringLiteral("/usr/bin/idevice_id")).isExecutable())
            QSKIP("libimobiledevice-utils not installed");
        if (QFileInfo::exists(QStringLiteral("/var/run/usbmuxd")))
            QSKIP("usbmuxd is running here");
        ProcessRequest request;
        request.program = QStringLiteral("/usr/bin/idevice_id");
        request.arguments = {QStringLiteral("-l")};
        request.timeoutMs = 10000;
        const ProcessResult run = runProcess(request);
        QVERIFY(run.started);
        // An exit status keeps only 8 bits, so a tool that returns -1 is seen as 255.
        QCOMPARE(run.exitCode, 255);
        QVERIFY(run.err.contains("Unable to retrieve device list"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceService)
#include "tst_device_service.moc"
