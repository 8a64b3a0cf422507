#pragma once

#include "device/DeviceLinkContext.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tw::device {

using ToolVersion = QList<int>;

// The oldest tool release that recent iOS accepts.
inline const ToolVersion kMinimumToolVersion = {1, 4, 0};

// The command that updates the tools, shown in the "too old" message on Windows.
inline constexpr const char* kToolUpdateHint = "brew upgrade libimobiledevice";

// The file name of a tool: "idevice_id.exe" on Windows, the bare name elsewhere.
QString exeName(const QString& name);

// The folders searched for a tool, best first: the executable's folder, its `imdtools`
// subfolder, the libimobiledevice and Apple Mobile Device Support folders under the program-files
// folders, and on Linux then the absolute folders of PATH.
QStringList searchDirs(const DeviceLinkContext& context);

// The first "major.minor[.patch]" in a text; [0] when there is none.
ToolVersion parseVersion(const QString& text);

// The version a copy reports for `-v`; [0] when it cannot be run, says nothing readable or takes
// longer than the context's probe time-out.
ToolVersion versionOf(const DeviceLinkContext& context, const QString& path);

// Negative, zero or positive as a is older than, equal to or newer than b; missing parts count as 0.
int cmpVersion(const ToolVersion& a, const ToolVersion& b);

// The path of the best copy of a tool ("idevice_id", "ideviceinfo", "idevicepair",
// "idevicebackup2"). Searches every folder and probes every copy again at each call.
// Throws ToolError when no copy exists or the best one is older than 1.4.0.
QString tool(const DeviceLinkContext& context, const QString& name);

// Tool output as text: UTF-8, or the local 8-bit encoding when the bytes are not valid UTF-8.
QString decodeToolOutput(const QByteArray& bytes);

}
