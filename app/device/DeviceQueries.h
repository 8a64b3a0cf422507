#pragma once

#include "device/DeviceLinkContext.h"
#include "device/DeviceMap.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw::device {

// Lockdown values as `ideviceinfo` prints them: key to value text.
using DeviceValues = QHash<QString, QString>;

// These run their tool to its end on the calling thread (a worker; see DeviceLink.h for the
// asynchronous forms). Each finds its tool afresh and lets its ToolError through unless said
// otherwise.

// The UDIDs of the connected devices, in the tool's order. Throws AppleServiceMissing when the
// device list cannot be retrieved and the platform check finds the service missing.
QStringList listDevices(const DeviceLinkContext& context);

// "Key: value" lines; the first ": " splits, a later key replaces an earlier one.
DeviceValues parseDeviceValues(const QString& output);

// The device's values, all or of one domain; empty when the tool fails to start or exits non-zero.
// `-u` is passed whenever a UDID is given.
DeviceValues queryDomain(const DeviceLinkContext& context, const std::optional<QString>& udid,
                         const std::optional<QString>& domain = std::nullopt);

// All values of the device; throws ToolError with `deviceReadFailed` when it tells nothing.
DeviceValues deviceInfo(const DeviceLinkContext& context, const QString& udid);

// Storage from the disk-usage domain; none unless capacity and free space are integers.
std::optional<DeviceStorage> storageFromValues(const DeviceValues& values);
std::optional<DeviceStorage> diskUsage(const DeviceLinkContext& context, const std::optional<QString>& udid);

// Exactly "true" counts as true; none when the key is absent.
std::optional<bool> willEncryptBackups(const DeviceLinkContext& context, const QString& udid);
std::optional<bool> findMyEnabled(const DeviceLinkContext& context, const QString& udid);

// Why the device cannot be read, from the tool's own error text; empty when it can. Never throws:
// a failure gives its error's text.
QString lockdownError(const DeviceLinkContext& context, const QString& udid);

// The device map; an empty UDID reads storage without `-u` and leaves `encrypts` unset.
DeviceMap listDevice(const DeviceLinkContext& context, const QString& udid);

}
