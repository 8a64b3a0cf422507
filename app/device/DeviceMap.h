#pragma once

#include <QString>

#include <optional>

namespace tw::device {

// Storage of a device in bytes. The service always fills `free`; maps made elsewhere may not.
struct DeviceStorage {
    qint64 total = 0;
    qint64 used = 0;
    std::optional<qint64> free;

    bool operator==(const DeviceStorage&) const = default;
};

// One connected device as the home screen shows it.
struct DeviceMap {
    QString name = QStringLiteral("iPhone");
    QString ios = QStringLiteral("?");
    QString udid;
    std::optional<DeviceStorage> storage;
    // The device's backup-encryption setting; none when the device does not tell.
    std::optional<bool> encrypts;

    bool operator==(const DeviceMap&) const = default;
};

}
