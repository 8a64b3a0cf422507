#pragma once

#include "platform/ChildProcess.h"
#include "device/DeviceLinkContext.h"

namespace tw::device {

// Runs a located tool to its end with the context's environment and captures its output; a run
// past the context's time-out is killed and fails (exit code -1).
platform::ProcessResult runTool(const DeviceLinkContext& context, const QString& path, const QStringList& arguments);

// Throws ToolStartError when the run did not start.
void requireStarted(const platform::ProcessResult& run, const QString& path);

}
