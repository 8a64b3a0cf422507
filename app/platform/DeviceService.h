#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tw::platform {

// Where the check looks; tests point these at a temporary tree.
struct DeviceServicePaths {
    // One folder per USB device, each with idVendor and idProduct files.
    QString usbDevicesDir = QStringLiteral("/sys/bus/usb/devices");
    // The socket on which the usbmuxd daemon lists devices.
    QString socketPath = QStringLiteral("/var/run/usbmuxd");
    // Folders searched for the daemon besides those of PATH.
    QStringList daemonDirs = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
};

// What the check found once the device list could not be retrieved.
struct DeviceServiceStatus {
    // The service the tools talk to is missing or unreachable; false means no Apple device is
    // plugged in, which is not a problem.
    bool missing = false;
    // A short diagnostic of why it counts as missing; empty otherwise.
    QString reason;
};

// Asked when the tools report that the device list cannot be retrieved: on Windows the Apple Mobile
// Device service is missing; on Linux usbmuxd runs only while an Apple device is plugged in, so
// without such a device the failure just means that none is connected.
DeviceServiceStatus checkDeviceService(const QProcessEnvironment& environment,
                                       const DeviceServicePaths& paths = {});

// True when a USB device with Apple's vendor id and a mobile device product id is listed.
bool appleDeviceOnUsb(const QString& usbDevicesDir);

}
