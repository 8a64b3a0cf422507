#pragma once

#include "l10n/Catalog.h"
#include "platform/DeviceService.h"

#include <QProcessEnvironment>
#include <QString>

namespace tw::device {

// Everything a device operation reads from its surroundings, taken once on the calling thread and
// copied into the worker that runs the operation. Tests replace the parts they fake.
struct DeviceLinkContext {
    // The folder of the running executable, first of the tool search folders.
    QString appDir;
    // The environment read by the tool search and inherited by every tool.
    QProcessEnvironment environment;
    // The catalog whose texts the errors and details carry.
    l10n::AppLocalizations catalog = l10n::tr();
    // How long a tool's `-v` probe may take before it counts as unreadable.
    int versionProbeTimeoutMs = 5000;
    // How long a query or a pairing run may take before the tool is killed and the run fails.
    int toolRunTimeoutMs = 30000;
    // How long turning backup encryption off may take before the tool is killed.
    int encryptionOffTimeoutMs = 180000;
    platform::DeviceServicePaths deviceService;

    // The executable's folder, the system environment and the current catalog.
    static DeviceLinkContext current();
};

}
