/*
 * Builds a ready-made DeviceScan from the screenshot settings, to be used in place of a real scan.
 * With the mode off it gives none; otherwise it tries the demonstration device first, then the two
 * named problems, and returns at the first match.
 */
#include "home/SnapshotScan.h"

#include "l10n/Catalog.h"
#include "platform/SnapshotSettings.h"

namespace tw {

std::optional<device::DeviceScan> snapshotScan(const SnapshotSettings& settings,
                                               const l10n::AppLocalizations& catalog)
{
    if (!settings.modeOn())
        return std::nullopt;
    device::DeviceScan scan;
    // Tested before the problem: with both set, the device is returned and the problem is ignored.
    if (settings.snapshotDevice()) {
        device::DeviceMap demo;
        demo.name = catalog.homeDemoDeviceName();
        demo.ios = QStringLiteral("26.5.1");
        demo.udid = QStringLiteral("00008150-DEMO0000000000AA");
        demo.storage = device::DeviceStorage{256'000'000'000LL, 187'000'000'000LL, std::nullopt};
        demo.encrypts = settings.snapshotEncrypts();
        scan.devices.append(demo);
        return scan;
    }
    const std::optional<QString>& problem = settings.snapshotProblem();
    if (problem == QStringLiteral("tool")) {
        scan.problemTitle = catalog.homeSnapshotToolProblem();
        scan.problemDetail = catalog.homeSnapshotToolDetail(QStringLiteral("brew install libimobiledevice"));
        scan.toolMissing = true;
        return scan;
    }
    if (problem == QStringLiteral("pair")) {
        scan.problemTitle = catalog.homeSnapshotPairProblem();
        scan.problemDetail = catalog.homeSnapshotPairDetail();
        scan.pairUdid = QStringLiteral("demo");
        return scan;
    }
    // The mode is on, but neither a device nor one of the two problems was asked for.
    return std::nullopt;
}

}
