/*
 * Runs the idevice command-line tools and turns what they print into UDIDs, key-value tables and
 * device maps. A query locates its tool, runs it, decodes the bytes and parses the lines; typed
 * readers then pick single values and keep an absent key apart from a false one. A failed run
 * gives queryDomain's empty table, which deviceInfo turns into an error but the storage and flag
 * readers pass on as none. In listDevice an unreadable general query therefore throws, while a
 * missing storage or encryption answer just leaves that field unset.
 */
#include "device/DeviceQueries.h"

#include "platform/Log.h"
#include "errors/Failure.h"
#include "device/DeviceErrors.h"
#include "device/ToolLocator.h"
#include "device/ToolRun.h"

namespace tw::device {

namespace {

// Present text other than the exact "true", such as "True" or "1", gives false; none is kept for a
// missing key.
std::optional<bool> exactTrue(const DeviceValues& values, const QString& key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    return *it == u"true";
}

std::optional<qint64> integer(const DeviceValues& values, const QString& key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    bool ok = false;
    // Text that is not wholly a number, such as "12 GB", or that overflows 64 bits clears ok and
    // gives none instead of a misleading 0.
    const qint64 value = it->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}

QStringList listDevices(const DeviceLinkContext& context)
{
    const QString path = tool(context, QStringLiteral("idevice_id"));
    const platform::ProcessResult run = runTool(context, path, {QStringLiteral("-l")});
    // A copy that was found but will not start counts as no devices; a copy that cannot be found
    // has already thrown in tool().
    if (!run.started)
        return {};
    // The service check needs both a non-zero exit and this message. Other failing runs go on to
    // the parsing below and keep whatever UDIDs were printed.
    if (run.exitCode != 0 && decodeToolOutput(run.err).contains(u"Unable to retrieve device list")) {
        const platform::DeviceServiceStatus service =
            platform::checkDeviceService(context.environment, context.deviceService);
        if (service.missing)
            throw AppleServiceMissing(service.reason, context.catalog);
        return {};
    }
    QStringList udids;
    for (const QString& line : decodeToolOutput(run.out).split(u'\n')) {
        const QString udid = line.trimmed();
        if (!udid.isEmpty())
            udids << udid;
    }
    return udids;
}

DeviceValues parseDeviceValues(const QString& output)
{
    DeviceValues values;
    for (const QString& line : output.split(u'\n')) {
        const qsizetype at = line.indexOf(QStringLiteral(": "));
        // Skips lines without a separator (-1) and lines with nothing before it (0). "Name: a: b"
        // splits at 4 into "Name" and "a: b".
        if (at <= 0)
            continue;
        values.insert(line.left(at).trimmed(), line.mid(at + 2).trimmed());
    }
    return values;
}

DeviceValues queryDomain(const DeviceLinkContext& context, const std::optional<QString>& udid,
                         const std::optional<QString>& domain)
{
    const QString path = tool(context, QStringLiteral("ideviceinfo"));
    QStringList arguments;
    if (udid)
        arguments << QStringLiteral("-u") << *udid;
    if (domain)
        arguments << QStringLiteral("-q") << *domain;
    const platform::ProcessResult run = runTool(context, path, arguments);
    if (!run.started || run.exitCode != 0)
        return {};
    return parseDeviceValues(decodeToolOutput(run.out));
}

DeviceValues deviceInfo(const DeviceLinkContext& context, const QString& udid)
{
    DeviceValues values = queryDomain(context, udid);
    if (values.isEmpty())
        throw ToolError(context.catalog.deviceReadFailed());
    return values;
}

std::optional<DeviceStorage> storageFromValues(const DeviceValues& values)
{
    const std::optional<qint64> total = integer(values, QStringLiteral("TotalDataCapacity"));
    // An unparsable TotalDataAvailable does not fall back to AmountDataAvailable.
    std::optional<qint64> free = values.contains(QStringLiteral("TotalDataAvailable"))
                                     ? integer(values, QStringLiteral("TotalDataAvailable"))
                                     : integer(values, QStringLiteral("AmountDataAvailable"));
    if (!total || !free)
        return std::nullopt;
    // Capping free at total keeps used from going negative: total 100 and free 120 give used 0 and
    // free 100, while free 30 gives used 70.
    const qint64 available = qMin(*free, *total);
    return DeviceStorage{*total, *total - available, available};
}

std::optional<DeviceStorage> diskUsage(const DeviceLinkContext& context, const std::optional<QString>& udid)
{
    return storageFromValues(queryDomain(context, udid, QStringLiteral("com.apple.disk_usage")));
}

std::optional<bool> willEncryptBackups(const DeviceLinkContext& context, const QString& udid)
{
    return exactTrue(queryDomain(context, udid, QStringLiteral("com.apple.mobile.backup")), QStringLiteral("WillEncrypt"));
}

std::optional<bool> findMyEnabled(const DeviceLinkContext& context, const QString& udid)
{
    return exactTrue(queryDomain(context, udid, QStringLiteral("com.apple.fmip")), QStringLiteral("IsAssociated"));
}

QString lockdownError(const DeviceLinkContext& context, const QString& udid)
{
    // The lookup is inside the try as well, so a missing tool comes back as text like a failed
    // run.
    try {
        const QString path = tool(context, QStringLiteral("ideviceinfo"));
        const platform::ProcessResult run =
            runTool(context, path, {QStringLiteral("-u"), udid, QStringLiteral("-k"), QStringLiteral("DeviceName")});
        requireStarted(run, path);
        if (run.exitCode == 0)
            return {};
        return decodeToolOutput(run.err + run.out).trimmed();
    } catch (...) {
        return Failure::caught(lcDevice(), "asking an unreadable device why").text;
    }
}

DeviceMap listDevice(const DeviceLinkContext& context, const QString& udid)
{
    const DeviceValues values = deviceInfo(context, udid);
    DeviceMap map;
    auto text = [&](const char* key, const QString& fallback) {
        const QString value = values.value(QString::fromLatin1(key));
        return value.isEmpty() ? fallback : value;
    };
    map.name = text("DeviceName", QStringLiteral("iPhone"));
    map.ios = text("ProductVersion", QStringLiteral("?"));
    map.udid = text("UniqueDeviceID", QString());
    if (udid.isEmpty()) {
        map.storage = diskUsage(context, std::nullopt);
    } else {
        map.storage = diskUsage(context, udid);
        map.encrypts = willEncryptBackups(context, udid);
    }
    return map;
}

}
