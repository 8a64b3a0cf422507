/*
 * Turns a listing and the reads of single devices into one result for a screen, with the expected
 * failures as problem texts instead of exceptions. The listing comes first and ends the scan if
 * the tools or the Apple service are missing; then each device is read on its own, so one failure
 * does not hide the others. A failed device is asked for its reason only when none was readable,
 * and explainLockdown turns the answer into a title and detail.
 */
#include "device/DeviceScan.h"

#include "platform/Log.h"
#include "errors/Failure.h"
#include "device/DeviceErrors.h"
#include "device/DeviceQueries.h"

namespace tw::device {

DeviceScan scanDevices(const DeviceLinkContext& context)
{
    const l10n::AppLocalizations& catalog = context.catalog;
    DeviceScan scan;
    QStringList udids;
    try {
        udids = listDevices(context);
    } catch (const ToolError& e) {
        scan.problemTitle = e.tooOld() ? catalog.deviceToolTooOldTitle() : catalog.deviceToolMissingTitle();
        scan.problemDetail = e.message();
        scan.toolMissing = !e.tooOld();
        scan.toolTooOld = e.tooOld();
        return scan;
    } catch (const AppleServiceMissing&) {
        scan.problemTitle = catalog.deviceAppleDevicesTitle();
        scan.problemDetail = catalog.deviceAppleDevicesDetail();
        scan.appleMissing = true;
        return scan;
    }

    std::optional<QString> firstFailed;
    for (const QString& udid : udids) {
        try {
            scan.devices.append(listDevice(context, udid));
        } catch (...) {
            Failure::caught(lcDevice(), "reading a device");
            if (!firstFailed)
                firstFailed = udid;
        }
    }
    // An empty listing also returns here, with the titles unset; a single readable device is
    // enough to drop the failures of the rest.
    if (!scan.devices.isEmpty() || !firstFailed)
        return scan;

    const auto [title, detail] = explainLockdown(lockdownError(context, *firstFailed), catalog);
    scan.problemTitle = title;
    scan.problemDetail = detail;
    scan.pairUdid = firstFailed;
    return scan;
}

std::pair<QString, QString> explainLockdown(const QString& error, const l10n::AppLocalizations& c)
{
    const QString lower = error.toLower();
    if (lower.contains(u"password protected") || lower.contains(u"(-17)"))
        return {c.deviceLockedTitle(), c.deviceLockedDetail()};
    if (lower.contains(u"pairing dialog response pending") || lower.contains(u"(-19)"))
        return {c.deviceTrustPendingTitle(), c.deviceTrustPendingDetail()};
    if (lower.contains(u"user denied") || lower.contains(u"(-18)"))
        return {c.devicePairDeniedTitle(), c.devicePairDeniedDetail()};
    // The detail quotes the error in its original case; the lowered copy serves only for matching.
    if (!error.isEmpty())
        return {c.deviceUnreadableTitle(), c.deviceUnreadableDetailWithError(error)};
    return {c.deviceUnreadableTitle(), c.deviceUnreadableDetail()};
}

}
