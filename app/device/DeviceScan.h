#pragma once

#include "device/DeviceLinkContext.h"
#include "device/DeviceMap.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tw::device {

// One scan: the devices that could be read, or why none could.
struct DeviceScan {
    QList<DeviceMap> devices;
    // Set only when `devices` is empty; no title and no devices means no device is connected.
    std::optional<QString> problemTitle;
    std::optional<QString> problemDetail;
    // The device tools are missing.
    bool toolMissing = false;
    // The device tools are there but older than 1.4.0; the detail names the version found.
    bool toolTooOld = false;
    // The service through which the tools reach the phones is missing.
    bool appleMissing = false;
    // A detected but unreadable device, offered for pairing.
    std::optional<QString> pairUdid;
};

// Lists the devices and reads each one's map in turn. When devices are listed but none can be
// read, asks the first failed one why. Throws only what the listing throws besides ToolError and
// AppleServiceMissing.
DeviceScan scanDevices(const DeviceLinkContext& context);

// The problem title and detail for a lockdown error text.
std::pair<QString, QString> explainLockdown(const QString& error, const l10n::AppLocalizations& catalog = l10n::tr());

}
