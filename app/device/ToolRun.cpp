/*
 * Starts a located tool with the context's settings and lets callers insist that it really
 * started.
 */
#include "device/ToolRun.h"

#include "device/DeviceErrors.h"

#include <QFileInfo>

namespace tw::device {

platform::ProcessResult runTool(const DeviceLinkContext& context, const QString& path, const QStringList& arguments)
{
    platform::ProcessRequest request;
    request.program = path;
    request.arguments = arguments;
    request.environment = context.environment;
    request.timeoutMs = context.toolRunTimeoutMs;
    return platform::runProcess(request);
}

void requireStarted(const platform::ProcessResult& run, const QString& path)
{
    // The message carries just the file name, such as "ideviceinfo: ", and the start error; the
    // full path goes along separately.
    if (!run.started)
        throw ToolStartError(QFileInfo(path).fileName() + QStringLiteral(": ") + run.startError, path);
}

}
