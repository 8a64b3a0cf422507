#include "platform/DeviceService.h"

namespace tw::platform {

bool appleDeviceOnUsb(const QString&)
{
    return false;
}

// The tools reach the Apple Mobile Device service over TCP; when they cannot, it is missing.
DeviceServiceStatus checkDeviceService(const QProcessEnvironment&, const DeviceServicePaths&)
{
    return {true, QStringLiteral("Apple Mobile Device service unreachable")};
}

}
